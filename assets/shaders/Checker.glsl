// Unlit squares of two colours over the mesh's uv: the finish line's checks on the road.
// default _BaseColor 1 1 1 1
// default _SecondColor 0 0 0 1
// default _Squares 12 2 0 0
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
out vec2 vUv;
void main() {
  vUv = aUv;
  gl_Position = uViewProjection * (uModel * vec4(aPosition, 1.0));
}
#endif
#ifdef FRAGMENT
uniform vec4 _BaseColor;
uniform vec4 _SecondColor;
uniform vec4 _Squares;
in vec2 vUv;
layout(location = 0) out vec4 fragColor;
void main() {
  vec2 cell = floor(vUv * _Squares.xy);
  float odd = mod(cell.x + cell.y, 2.0);
  fragColor = mix(_BaseColor, _SecondColor, odd);
}
#endif
