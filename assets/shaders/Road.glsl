// A paintable road piece: its own look (_BaseColor in tiles with seams, mottled by a
// faint splash pattern), with the paint of _MaskTexture over it, read through the
// mesh's UVs. The look is laid out in the piece's own frame, across x and along z, and
// repeats _MainTexTiling.xy times over the piece (offset by .zw); the splash pattern
// repeats _SplashTiling times. The mask holds paint premultiplied by its coverage.
// default _BaseColor 1 1 1 1
// default _SeamColor 0 0 0 1
// default _MainTexTiling 1 1 0 0
// default _SplashTiling 1 1 0 0
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vUv;
out vec2 vLocal;  // along the piece (z), across it (x); 0..1 over the unit piece
void main() {
  vNormal = mat3(uNormalMatrix) * aNormal;
  vUv = aUv;
  vLocal = vec2(aPosition.z, aPosition.x) + 0.5;
  gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
}
#endif
#ifdef FRAGMENT
uniform vec4 _BaseColor;
uniform vec4 _SeamColor;
uniform vec4 _MainTexTiling;
uniform vec4 _SplashTiling;
uniform sampler2D _MaskTexture;
in vec3 vNormal;
in vec2 vUv;
in vec2 vLocal;
layout(location = 0) out vec4 fragColor;
#include "Lighting.glslh"

float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), u.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), u.x),
             u.y);
}

void main() {
  vec2 tile = vLocal * _MainTexTiling.xy + _MainTexTiling.zw;
  // Seams between the tiles across the road, a thin one down its middle.
  vec2 edge = min(fract(tile), 1.0 - fract(tile));
  float seam = 1.0 - smoothstep(0.0, 0.03, edge.x);
  seam = max(seam, 1.0 - smoothstep(0.0, 0.006, abs(vLocal.y - 0.5)));
  vec2 splash = vLocal * _SplashTiling.xy * vec2(6.0, 3.0) + _SplashTiling.zw;
  float mottle = 0.92 + 0.08 * Noise(splash);
  vec3 base = mix(_BaseColor.rgb * mottle, _SeamColor.rgb, seam * _SeamColor.a);

  // A stroke's soft rim shows lighter; where strokes overlap the paint is solid.
  vec4 paint = texture(_MaskTexture, vUv);
  float cover = clamp(paint.a * 2.5, 0.0, 1.0);
  vec3 paintColor = paint.rgb / max(paint.a, 1e-3);
  vec3 surface = mix(base, paintColor, cover);

  vec3 n = normalize(vNormal);
  fragColor = vec4(surface * Received(n), 1.0);
}
#endif
