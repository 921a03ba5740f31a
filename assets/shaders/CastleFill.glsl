// The castle's colour rising from its foot: below _FillPos of _FillHeight (object space)
// it shows _FillColor, above it _BaseColor; lit like Lit.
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
out float vHeight;
void main() {
  vNormal = mat3(uNormalMatrix) * aNormal;
  vHeight = aPosition.y;
  gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
}
#endif
#ifdef FRAGMENT
uniform vec4 _BaseColor;
uniform vec4 _FillColor;
uniform vec4 _EmissionColor;
uniform float _FillPos;
uniform float _FillHeight;
uniform vec3 uLightDirection;  // the way the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbient;
in vec3 vNormal;
in float vHeight;
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -uLightDirection), 0.0);
  float filled = step(vHeight, _FillPos * _FillHeight);
  vec4 base = mix(_BaseColor, _FillColor, filled);
  vec3 lit = base.rgb * (uAmbient + uLightColor * diffuse) + _EmissionColor.rgb;
  fragColor = vec4(lit, base.a);
}
#endif
