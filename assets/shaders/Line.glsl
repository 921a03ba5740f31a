// Lines: camera-facing ribbons built on the CPU, coloured per vertex.
// queue transparent
// default _Color 1 1 1 1
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform vec4 uTint;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor * _Color * uTint; }
#endif
