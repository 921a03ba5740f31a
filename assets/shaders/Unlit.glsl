// Unlit colour, optionally times a texture.
// default _BaseColor 1 1 1 1
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
out vec2 vUv;
void main() {
  vUv = aUv;
  gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
}
#endif
#ifdef FRAGMENT
uniform vec4 _BaseColor;
uniform sampler2D _MainTex;
in vec2 vUv;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = _BaseColor * texture(_MainTex, vUv); }
#endif
