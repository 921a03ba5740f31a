// A soft dark disc on the ground under a figure, built by the renderer: uv spans the
// disc, aColor.a its strength (fainter as the figure rises off the ground).
// queue transparent
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out float vStrength;
void main() {
  vUv = aUv * 2.0 - 1.0;
  vStrength = aColor.a;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 vUv;
in float vStrength;
layout(location = 0) out vec4 fragColor;
void main() {
  float r2 = dot(vUv, vUv);
  if (r2 >= 1.0) discard;
  float shade = 1.0 - smoothstep(0.15, 1.0, r2);
  fragColor = vec4(0.05, 0.05, 0.08, shade * vStrength);
}
#endif
