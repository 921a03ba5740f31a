// Lit colour: one directional light and ambient, plus emission, and a rim of light
// along the silhouette where asked (the painter's, so he stands out of his crowd).
// default _BaseColor 1 1 1 1
// default _EmissionColor 0 0 0 0
// default _RimColor 0 0 0 0
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec3 vWorld;
void main() {
  vNormal = mat3(uNormalMatrix) * aNormal;
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  gl_Position = uViewProjection * world;
}
#endif
#ifdef FRAGMENT
uniform vec4 _BaseColor;
uniform vec4 _EmissionColor;
uniform vec4 _RimColor;
uniform vec3 uCameraPosition;
in vec3 vNormal;
in vec3 vWorld;
layout(location = 0) out vec4 fragColor;
#include "Lighting.glslh"
void main() {
  vec3 n = normalize(vNormal);
  vec3 lit = _BaseColor.rgb * Received(n) + _EmissionColor.rgb;
  if (_RimColor.a > 0.0) {
    float edge = 1.0 - max(dot(n, normalize(uCameraPosition - vWorld)), 0.0);
    lit += _RimColor.rgb * (_RimColor.a * edge * edge * edge);
  }
  fragColor = vec4(lit, _BaseColor.a);
}
#endif
