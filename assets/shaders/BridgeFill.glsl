// A bridge plank taking paint: the paint rises from the plank's underside and, as the
// fill goes on, spreads along it from both ends to the middle, so a plank is wholly
// painted at _FillPos 1. Unpainted it is a ghost: a pale see-through plank with a bright
// rim, the bridge that is not there yet; painted it is a solid plank of _FillColor with
// the wood's grain, with a bright wavy front where the paint is arriving. Lit like Lit.
// queue transparent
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
void main() {
  vNormal = mat3(uNormalMatrix) * aNormal;
  vLocal = aPosition;  // the unit plank: -0.5..0.5 on each axis
  gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
}
#endif
#ifdef FRAGMENT
uniform vec4 _BaseColor;
uniform vec4 _FillColor;
uniform vec4 _EmissionColor;
uniform float _FillPos;
in vec3 vNormal;
in vec3 vLocal;
layout(location = 0) out vec4 fragColor;
#include "Lighting.glslh"
void main() {
  // 0 at the plank's ends and underside, 1 at the middle of its top.
  float along = 1.0 - 2.0 * abs(vLocal.x);
  float up = vLocal.y + 0.5;
  float wave = 0.04 * sin(vLocal.x * 40.0 + vLocal.z * 9.0);
  float reach = along * 0.85 + up * 0.15 + wave;
  float fill = clamp(_FillPos, 0.0, 1.0) * 1.05;
  float filled = step(reach, fill - 0.02);
  float front = (1.0 - filled) * step(reach, fill + 0.03);
  // Streaks across the wood.
  float grain = 0.9 + 0.1 * sin(vLocal.x * 60.0 + sin(vLocal.z * 13.0) * 2.0);
  // The ghost's rim: near the plank's edges on its top and sides.
  float rim = step(0.44, max(abs(vLocal.x), abs(vLocal.z)));
  vec3 ghost = mix(vec3(0.86, 0.93, 1.0), vec3(1.0), rim);
  vec3 base = mix(ghost, _FillColor.rgb * grain, filled);
  base = mix(base, vec3(1.0), 0.6 * front);
  vec3 n = normalize(vNormal);
  float alpha = mix(mix(0.22, 0.85, rim), 1.0, max(filled, front));
  fragColor = vec4(base * Received(n) + _EmissionColor.rgb * filled, alpha);
}
#endif
