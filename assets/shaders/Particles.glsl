// Particles: camera-facing quads built on the CPU, a soft round dot in each.
// queue transparent
// default _Color 1 1 1 1
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
in vec2 vUv;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
  float r = length(vUv * 2.0 - 1.0);
  float alpha = 1.0 - smoothstep(0.8, 1.0, r);
  if (alpha <= 0.0) discard;
  fragColor = vec4(vColor.rgb * _Color.rgb, vColor.a * _Color.a * alpha);
}
#endif
