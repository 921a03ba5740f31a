// A figure filling with paint from its feet: below _FillPos of _FillHeight (world height
// above _FillBase, where its feet stand, so every part of the figure fills as one) it
// wears _BottomColor with the _FluidEmission glow, strongest at the rising surface; above
// it stays the grey _BaseColor. _Rainbow 1 turns the paint into bands of colour that drift
// up the body. Buckets and gears fill with it too.
// default _BaseColor 0.62 0.63 0.66 1
// default _BottomColor 1 1 1 1
// default _FluidEmission 0 0 0 0
// default _FillHeight 1.8 0 0 0
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vNormal;
uniform float _FillBase;
out float vHeight;
void main() {
  vNormal = mat3(uNormalMatrix) * aNormal;
  vec4 world = uModel * vec4(aPosition, 1.0);
  vHeight = world.y - _FillBase;
  gl_Position = uViewProjection * world;
}
#endif
#ifdef FRAGMENT
uniform vec4 _BaseColor;
uniform vec4 _BottomColor;
uniform vec4 _FluidEmission;
uniform float _FillPos;
uniform float _FillHeight;
uniform float _Rainbow;
uniform float uTime;
in vec3 vNormal;
in float vHeight;
layout(location = 0) out vec4 fragColor;
#include "Lighting.glslh"
vec3 hue(float h) {
  vec3 k = clamp(abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
  return k;
}
void main() {
  vec3 n = normalize(vNormal);
  // Full means all of it, whatever a dance lifts above the figure's standing height.
  float level = _FillPos >= 0.999 ? 1e4 : _FillPos * _FillHeight;
  // A soft edge a few centimetres deep, so the rising paint reads as liquid.
  float filled = 1.0 - smoothstep(level - 0.03, level + 0.03, vHeight);
  vec3 paint = mix(_BottomColor.rgb, hue(vHeight * 0.6 - uTime * 0.4), clamp(_Rainbow, 0.0, 1.0));
  vec3 base = mix(_BaseColor.rgb, paint, filled);
  float surface = filled * (1.0 - smoothstep(0.0, 0.25, level - vHeight));
  vec3 glow = _FluidEmission.rgb * filled * (0.6 + 0.8 * surface) + paint * 0.35 * _Rainbow * filled;
  fragColor = vec4(base * Received(n) + glow, 1.0);
}
#endif
