// The sky behind everything: a deep blue overhead fading to a light, warm band at the
// horizon, with a faint glow around the sun. Drawn by the renderer on a camera whose
// clear flags ask for it, at the far plane, so it only costs the pixels nothing covers.
// aNormal carries the view ray through each corner of the screen.
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
out vec3 vRay;
void main() {
  vRay = aNormal;
  gl_Position = vec4(aPosition.xy, 1.0, 1.0);
}
#endif
#ifdef FRAGMENT
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uLightDirection;  // the way the light travels
uniform vec3 uLightColor;
in vec3 vRay;
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 ray = normalize(vRay);
  float up = clamp(ray.y, 0.0, 1.0);
  vec3 sky = mix(uSkyHorizon, uSkyTop, sqrt(up));
  // Below the horizon (past the sea's far edge) the haze stays.
  sky = mix(sky, uSkyHorizon * 0.94, clamp(-ray.y * 8.0, 0.0, 1.0));
  float sun = max(dot(ray, -uLightDirection), 0.0);
  sun *= sun;
  sun *= sun;
  sky += uLightColor * (0.25 * sun * sun);
  fragColor = vec4(sky, 1.0);
}
#endif
