// The castle's colour rising from its foot: below _FillPos of _FillHeight (object space)
// it shows _FillColor, above it _BaseColor, with a bright rim at the rising edge. Both
// are laid in courses of stone blocks (object space, so they stay on the walls); lit
// like Lit.
// default _BaseColor 1 1 1 1
// default _FillColor 1 1 1 1
// default _EmissionColor 0 0 0 0
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec3 vLocal;
out vec3 vLocalNormal;
void main() {
  vNormal = mat3(uNormalMatrix) * aNormal;
  vLocal = aPosition;
  vLocalNormal = aNormal;
  gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
}
#endif
#ifdef FRAGMENT
uniform vec4 _BaseColor;
uniform vec4 _FillColor;
uniform vec4 _EmissionColor;
uniform float _FillPos;
uniform float _FillHeight;
in vec3 vNormal;
in vec3 vLocal;
in vec3 vLocalNormal;
layout(location = 0) out vec4 fragColor;
#include "Lighting.glslh"
float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
void main() {
  vec3 n = normalize(vNormal);
  float height = vLocal.y;
  // Courses 0.5 high; along them blocks 1 long, every other course shifted by half.
  // Walls facing x run their blocks along z, the rest along x; tops show plain stone.
  vec3 an = abs(vLocalNormal);
  float along = an.x > an.z ? vLocal.z : vLocal.x;
  float course = floor(height * 2.0);
  float block = floor(along + 0.5 * mod(course, 2.0));
  vec2 inBlock = vec2(fract(along + 0.5 * mod(course, 2.0)), fract(height * 2.0));
  vec2 edge = min(inBlock, 1.0 - inBlock) * vec2(1.0, 0.5);
  float mortar = (1.0 - smoothstep(0.0, 0.025, min(edge.x, edge.y))) * (1.0 - step(0.7, an.y));
  float stone = (0.93 + 0.07 * Hash(vec2(block, course))) * (1.0 - 0.18 * mortar);
  float level = _FillPos * _FillHeight;
  float filled = step(height, level);
  float rim = filled * (1.0 - smoothstep(0.0, 0.12, level - height));
  vec4 base = mix(_BaseColor, _FillColor, filled);
  vec3 lit = base.rgb * stone * Received(n) + _EmissionColor.rgb + _FillColor.rgb * 0.35 * rim;
  fragColor = vec4(lit, base.a);
}
#endif
