// The sea: shallow turquoise along the road's line fading to deep blue further out,
// crossed by moving swells whose slopes bend the normal, so the light ripples and the
// crests glint. At a grazing look it mirrors the sky's horizon, and far off it melts
// into it: the lighter band where the sea meets the sky. Laid out in world space, so
// the waves stay put while the plane follows the camera.
// default _ShallowColor 0.18 0.62 0.72 1
// default _DeepColor 0.04 0.22 0.45 1
// default _WaveScale 1 0 0 0
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
out vec3 vWorld;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  gl_Position = uViewProjection * world;
}
#endif
#ifdef FRAGMENT
uniform vec4 _ShallowColor;
uniform vec4 _DeepColor;
uniform float _WaveScale;
uniform float uTime;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;  // the way the light travels
uniform vec3 uLightColor;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
in vec3 vWorld;
layout(location = 0) out vec4 fragColor;
void main() {
  vec2 p = vWorld.xz;
  // Three swells at different angles, lengths and speeds; their slopes tilt the normal.
  const vec2 d1 = vec2(0.8, 0.6), d2 = vec2(-0.55, 0.835), d3 = vec2(0.2, -0.98);
  vec2 slope = d1 * (0.13 * cos(dot(p, d1) * 0.55 + uTime * 1.1)) +
               d2 * (0.09 * cos(dot(p, d2) * 1.2 + uTime * 1.7)) +
               d3 * (0.05 * cos(dot(p, d3) * 2.9 + uTime * 2.6));
  vec3 toEye = uCameraPosition - vWorld;
  float dist = length(toEye);
  vec3 v = toEye / dist;
  // Far off the swells are finer than a pixel: calm them there, or they sparkle.
  float calm = 1.0 - 0.85 * smoothstep(30.0, 120.0, dist);
  vec3 n = normalize(vec3(-slope.x * _WaveScale * calm, 1.0, -slope.y * _WaveScale * calm));

  // Deeper away from the road, whose line runs along x = 0.
  float deep = smoothstep(4.0, 22.0, abs(vWorld.x));
  vec3 water = mix(_ShallowColor.rgb, _DeepColor.rgb, deep);
  water *= 0.75 + 0.4 * max(dot(n, -uLightDirection), 0.0);
  // The sky mirrored at a grazing look.
  float f = 1.0 - max(dot(n, v), 0.0);
  float fresnel = f * f * f * f * f;
  vec3 color = mix(water, mix(uSkyHorizon, uSkyTop, 0.6), fresnel * 0.7);
  // Glints where a crest turns the sun toward the eye (the sun mirrored ahead, low).
  vec3 sunAhead = normalize(vec3(-uLightDirection.x, 0.3, 1.0));
  float glint = smoothstep(0.994, 0.999, dot(reflect(-v, n), sunAhead));
  color += uLightColor * (1.2 * glint * (1.0 - smoothstep(25.0, 70.0, dist)));
  // Far off, the sea melts into the sky's band.
  color = mix(color, uSkyHorizon, smoothstep(70.0, 230.0, dist));
  fragColor = vec4(color, 1.0);
}
#endif
