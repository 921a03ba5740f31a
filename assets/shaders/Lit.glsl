// Lit colour: one directional light and ambient, plus emission.
// default _BaseColor 1 1 1 1
// default _EmissionColor 0 0 0 0
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vNormal;
void main() {
  vNormal = mat3(uNormalMatrix) * aNormal;
  gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
}
#endif
#ifdef FRAGMENT
uniform vec4 _BaseColor;
uniform vec4 _EmissionColor;
in vec3 vNormal;
layout(location = 0) out vec4 fragColor;
#include "Lighting.glslh"
void main() {
  vec3 n = normalize(vNormal);
  vec3 lit = _BaseColor.rgb * Received(n) + _EmissionColor.rgb;
  fragColor = vec4(lit, _BaseColor.a);
}
#endif
