/*
 * Generates primitive meshes, merges them into composites and reads both from JSON. The shapes are
 * made from grids and discs, whose vertices carry normals that AddTriangle uses to settle the
 * winding. Every shape is laid out inside the unit UV square, and Combine shrinks each part's
 * layout into a cell of its own so that parts do not share texels. MeshFromJson reads the geometry
 * first, then the blend shapes, because their deltas are computed from the finished vertex
 * positions.
 */
#include "platform/render/MeshBuilder.h"

#include <cmath>
#include <initializer_list>

#include "platform/content/ContentReader.h"

namespace hue {

namespace {

// A rectangle in UV space. Map places a unit-square uv in it: in {0.5, 0, 1, 0.5}, the uv (0.5,
// 0.5) becomes (0.75, 0.25). Inset trims every side, so two neighbours inset by d end up 2d apart.
struct UvRect {
  float x0, y0, x1, y1;
  Vec2 Map(Vec2 uv) const { return {x0 + (x1 - x0) * uv.x, y0 + (y1 - y0) * uv.y}; }
  UvRect Inset(float d) const { return {x0 + d, y0 + d, x1 - d, y1 - d}; }
};
constexpr UvRect kWhole{0, 0, 1, 1};

// Call this after the last triangle is added, since the single submesh takes its length from the
// index count at that moment.
void Finish(Mesh& m) {
  m.submeshes = {SubMesh{0, static_cast<int>(m.indices.size())}};
  m.MarkChanged();
}

// Adds triangle (a, b, c) so that it faces along the vertices' normals; skips triangles
// without area (the collapsed rows at a sphere's poles).
void AddTriangle(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
  const Vec3 n = Cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
  // The cross product is twice the area long, so this drops triangles smaller than about 5e-8
  // square units.
  if (n.SqrLength() < 1e-14f) return;
  // Swapping two corners reverses the winding. Callers can therefore pass corners in either order,
  // as long as the vertex normals point outward.
  if (Dot(n, m.normals[a] + m.normals[b] + m.normals[c]) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

uint32_t AddVertex(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
  return static_cast<uint32_t>(m.positions.size() - 1);
}

// A (cols + 1) x (rows + 1) grid of vertices from at(i, j, pos, normal, uv) with the
// unit-square uv mapped into `rect`, two triangles per cell.
template <class F>
void AddGrid(Mesh& m, int cols, int rows, UvRect rect, F at) {
  // The mesh may already hold other faces, so the grid's indices count from here.
  const uint32_t base = static_cast<uint32_t>(m.positions.size());
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= cols; ++i) {
      Vec3 p, n;
      Vec2 uv;
      at(i, j, p, n, uv);
      AddVertex(m, p, n, rect.Map(uv));
    }
  const uint32_t stride = static_cast<uint32_t>(cols + 1);
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      const uint32_t a = base + static_cast<uint32_t>(j) * stride + static_cast<uint32_t>(i);
      // Corners run around the cell, and both triangles share the diagonal a-c. In an empty mesh
      // with 2 columns, the second cell of the first row has a = 1, b = 2, c = 5 and d = 4.
      const uint32_t b = a + 1, c = a + stride + 1, d = a + stride;
      AddTriangle(m, a, b, c);
      AddTriangle(m, a, c, d);
    }
}

// A flat rectangle centred at `c`, spanning ±t along u and ±b along v.
void AddQuad(Mesh& m, Vec3 c, Vec3 t, Vec3 b, Vec3 n, UvRect rect, int segU = 1, int segV = 1) {
  AddGrid(m, segU, segV, rect, [&](int i, int j, Vec3& p, Vec3& nn, Vec2& uv) {
    uv = {static_cast<float>(i) / static_cast<float>(segU), static_cast<float>(j) / static_cast<float>(segV)};
    // Turns uv 0..1 into -1..1, so t and b are half extents and the rectangle reaches equally far
    // on both sides of c.
    p = c + t * (uv.x * 2 - 1) + b * (uv.y * 2 - 1);
    nn = n;
  });
}

// A disc of radius r at height y facing `up` (+1 or -1), its uv filling `rect`.
void AddDisc(Mesh& m, float r, float y, float up, int segments, UvRect rect) {
  const Vec3 n{0, up, 0};
  const uint32_t centre = AddVertex(m, {0, y, 0}, n, rect.Map({0.5f, 0.5f}));
  const uint32_t first = static_cast<uint32_t>(m.positions.size());
  // One more vertex than there are segments: the last repeats the first position, so the fan below
  // needs no wrap-around index.
  for (int i = 0; i <= segments; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float cx = portable::Cos(a), cz = portable::Sin(a);
    // Seen from outside, u runs along +x and v along +z on top, along -z below.
    AddVertex(m, {r * cx, y, r * cz}, n, rect.Map({0.5f + 0.5f * cx, 0.5f + 0.5f * cz * up}));
  }
  for (int i = 0; i < segments; ++i)
    AddTriangle(m, centre, first + static_cast<uint32_t>(i), first + static_cast<uint32_t>(i) + 1);
}

// A surface of revolution about y: profile rows (height, ring radius, normal angle
// above the horizon, v), `segments` around, seam at u = 0 and 1.
struct ProfileRow {
  float y, ring, elevation, v;
};
void AddRevolution(Mesh& m, const std::vector<ProfileRow>& rows, int segments, UvRect rect) {
  // Each pair of neighbouring rows makes one band of cells, hence one grid row fewer than there
  // are profile rows.
  AddGrid(m, segments, static_cast<int>(rows.size()) - 1, rect, [&](int i, int j, Vec3& p, Vec3& n, Vec2& uv) {
    const ProfileRow& row = rows[static_cast<size_t>(j)];
    // The first and last columns share positions but have u 0 and 1. Merging them would squeeze
    // the whole texture backwards into the last segment.
    const float u = static_cast<float>(i) / static_cast<float>(segments);
    const float a = 2 * kPi * u;
    // -sin along x keeps the surface's pictures unmirrored seen from outside.
    const float sx = -portable::Sin(a), cz = portable::Cos(a);
    p = {row.ring * sx, row.y, row.ring * cz};
    const float ce = portable::Cos(row.elevation);
    // elevation splits the normal between up and outward: 0 is horizontal, and a quarter turn
    // points straight up whatever the angle around the axis.
    n = Vec3{ce * sx, portable::Sin(row.elevation), ce * cz}.Normalized();
    uv = {u, row.v};
  });
}

}  // namespace

Mesh MeshBuilder::Box(Vec3 size) {
  Mesh m;
  const Vec3 h = size * 0.5f;
  struct Face {
    Vec3 n, t, b;
    float dn, dt, db;
  };
  // Tangents chosen so that each face's picture reads upright and unmirrored from outside.
  const Face faces[6] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, h.x, h.z, h.y},    // +x
      {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, h.x, h.z, h.y},  // -x
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, h.y, h.x, h.z},    // +y
      {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}, h.y, h.x, h.z},  // -y
      {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, h.z, h.x, h.y},   // +z
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, h.z, h.x, h.y},   // -z
  };
  for (int f = 0; f < 6; ++f) {
    // The six faces fill a sheet of 3 columns by 2 rows. Face 4 (+z) goes to column 1, row 1, so
    // its cell starts at (1/3, 0.5).
    const float cx = static_cast<float>(f % 3) / 3.0f, cy = static_cast<float>(f / 3) / 2.0f;
    const UvRect cell = UvRect{cx, cy, cx + 1.0f / 3.0f, cy + 0.5f}.Inset(kIslandInset);
    const Face& fc = faces[f];
    // Each face has its own four vertices, so normals stay flat and the edges sharp. The face
    // centre lies half the box's size out along the normal.
    AddQuad(m, fc.n * fc.dn, fc.t * fc.dt, fc.b * fc.db, fc.n, cell);
  }
  Finish(m);
  return m;
}

Mesh MeshBuilder::Plane(Vec2 size, int segmentsX, int segmentsZ) {
  Mesh m;
  // size.y is the extent along z. Segment counts below 1 are raised to 1, as AddQuad divides by
  // them.
  AddQuad(m, {}, {size.x * 0.5f, 0, 0}, {0, 0, size.y * 0.5f}, {0, 1, 0}, kWhole, std::max(segmentsX, 1),
          std::max(segmentsZ, 1));
  Finish(m);
  return m;
}

Mesh MeshBuilder::Sphere(float radius, int segments, int rings) {
  Mesh m;
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  std::vector<ProfileRow> rows;
  for (int j = 0; j <= rings; ++j) {
    const float v = static_cast<float>(j) / static_cast<float>(rings);
    // Latitude runs from the south pole to the north pole in equal steps; with 2 rings the rows
    // are at -90, 0 and 90 degrees.
    const float e = -kPi / 2 + kPi * v;
    // The pole rings are set to exactly 0 because the computed cosine may be slightly off. The
    // points of a pole row then coincide, and AddTriangle can discard the empty triangles between
    // them.
    rows.push_back({radius * portable::Sin(e), j == 0 || j == rings ? 0.0f : radius * portable::Cos(e), e, v});
  }
  AddRevolution(m, rows, segments, kWhole);
  Finish(m);
  return m;
}

Mesh MeshBuilder::Cylinder(float radius, float height, int segments) {
  Mesh m;
  segments = std::max(segments, 3);
  const float h = height * 0.5f;
  // Elevation 0 in both rows gives the side horizontal normals. The caps add rim vertices of their
  // own, which keeps the edge between side and cap sharp.
  const std::vector<ProfileRow> rows = {{-h, radius, 0, 0}, {h, radius, 0, 1}};
  // The side takes the lower half of the UV square, and the two caps share the upper half, top cap
  // on the left.
  AddRevolution(m, rows, segments, UvRect{0, 0, 1, 0.5f}.Inset(kIslandInset));
  AddDisc(m, radius, h, 1, segments, UvRect{0, 0.5f, 0.5f, 1}.Inset(kIslandInset));
  AddDisc(m, radius, -h, -1, segments, UvRect{0.5f, 0.5f, 1, 1}.Inset(kIslandInset));
  Finish(m);
  return m;
}

Mesh MeshBuilder::Cone(float radius, float height, int segments) {
  Mesh m;
  segments = std::max(segments, 3);
  const float h = height * 0.5f;
  // The side's normal leans up by the angle whose tangent is radius over height.
  const float lean = height > 0 ? portable::Atan(radius / height) : kPi / 2;
  // Both rows use the same lean because the side is straight in profile; radius 1 and height 1
  // give 45 degrees. The tip is a whole row of vertices at one point, each with the normal of its
  // own direction.
  const std::vector<ProfileRow> rows = {{-h, radius, lean, 0}, {h, 0, lean, 1}};
  AddRevolution(m, rows, segments, UvRect{0, 0, 1, 0.5f}.Inset(kIslandInset));
  AddDisc(m, radius, -h, -1, segments, UvRect{0, 0.5f, 0.5f, 1}.Inset(kIslandInset));
  Finish(m);
  return m;
}

Mesh MeshBuilder::Capsule(float radius, float height, int segments, int rings) {
  Mesh m;
  segments = std::max(segments, 3);
  rings = std::max(rings, 1);
  // Never negative: a height below twice the radius gives a sphere of that radius, taller than was
  // asked for.
  const float half = std::max(height * 0.5f - radius, 0.0f);  // half the straight part
  const float cap = radius * kPi * 0.5f;
  // Profile length from pole to pole: two quarter circles and the straight side. Radius 0.5 and
  // height 2 give about 0.785 * 2 + 1 = 2.571, so the lower cap ends at v of about 0.305.
  const float total = 2 * cap + 2 * half;
  std::vector<ProfileRow> rows;
  // v follows arc length along the profile, so texels keep one size from pole to pole.
  for (int k = 0; k <= rings; ++k) {
    const float e = -kPi / 2 + (kPi / 2) * static_cast<float>(k) / static_cast<float>(rings);
    const float arc = cap * static_cast<float>(k) / static_cast<float>(rings);
    rows.push_back({-half + radius * portable::Sin(e), k == 0 ? 0.0f : radius * portable::Cos(e), e, arc / total});
  }
  // Starts again at the equator instead of reusing the last row: the two equator rows bound the
  // straight side. With no straight part they coincide, and AddTriangle drops the band between
  // them.
  for (int k = 0; k <= rings; ++k) {
    const float e = (kPi / 2) * static_cast<float>(k) / static_cast<float>(rings);
    const float arc = cap + 2 * half + cap * static_cast<float>(k) / static_cast<float>(rings);
    rows.push_back({half + radius * portable::Sin(e), k == rings ? 0.0f : radius * portable::Cos(e), e, arc / total});
  }
  // Removes the rounding left by the sums, so the top pole sits exactly on the edge of the
  // texture.
  rows.back().v = 1;
  AddRevolution(m, rows, segments, kWhole);
  Finish(m);
  return m;
}

Mesh MeshBuilder::Combine(const std::vector<Part>& parts, std::vector<int>* vertexPart) {
  Mesh m;
  if (vertexPart) vertexPart->clear();
  const int count = static_cast<int>(parts.size());
  // The nearest to a square grid that holds every part: 5 parts give 3 columns and 2 rows. The
  // small subtraction stops a root that rounds just above a whole number from adding a column.
  const int cols = count > 0 ? static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count)) - 1e-4f)) : 1;
  const int rows = count > 0 ? (count + cols - 1) / cols : 1;
  int submeshCount = 0;
  // Sized by the highest submesh number in use. Numbers no part uses still get an empty submesh,
  // so material indices keep their meaning.
  for (const Part& p : parts) submeshCount = std::max(submeshCount, std::max(p.submesh, 0) + 1);
  std::vector<std::vector<uint32_t>> bySubmesh(static_cast<size_t>(submeshCount));

  for (int pi = 0; pi < count; ++pi) {
    const Part& part = parts[static_cast<size_t>(pi)];
    const float cx = static_cast<float>(pi % cols) / static_cast<float>(cols);
    const float cy = static_cast<float>(pi / cols) / static_cast<float>(rows);
    const UvRect cell =
        UvRect{cx, cy, cx + 1.0f / static_cast<float>(cols), cy + 1.0f / static_cast<float>(rows)}.Inset(kIslandInset);
    const uint32_t base = static_cast<uint32_t>(m.positions.size());
    // Normals scale by the inverse of the position scale to stay perpendicular to a stretched
    // surface. An axis scaled to 0 gives 0 here instead of infinity.
    auto inv = [](float s) { return std::fabs(s) > 1e-20f ? 1.0f / s : 0.0f; };
    const Vec3 invScale{inv(part.scale.x), inv(part.scale.y), inv(part.scale.z)};
    const Mesh& src = part.mesh;
    for (size_t i = 0; i < src.positions.size(); ++i) {
      // Missing normals or uvs become zeros, so the output arrays stay as long as the positions.
      const Vec3 n = i < src.normals.size() ? src.normals[i] : Vec3{};
      const Vec2 uv = i < src.uvs.size() ? src.uvs[i] : Vec2{};
      AddVertex(m, part.position + part.rotation * Scale(part.scale, src.positions[i]),
                (part.rotation * Scale(invScale, n)).Normalized(), cell.Map(uv));
      // Records which part each output vertex came from, so blend shapes can later pick out whole
      // parts.
      if (vertexPart) vertexPart->push_back(pi);
    }
    // A mirroring scale turns the triangles inside out; turn them back.
    const bool mirrored = part.scale.x * part.scale.y * part.scale.z < 0;
    std::vector<uint32_t>& out = bySubmesh[static_cast<size_t>(std::max(part.submesh, 0))];
    for (size_t k = 0; k + 3 <= src.indices.size(); k += 3) {
      uint32_t a = src.indices[k], b = src.indices[k + 1], c = src.indices[k + 2];
      // An odd number of negative axes mirrors the part; two negative axes amount to a rotation
      // and need no swap.
      if (mirrored) std::swap(b, c);
      out.insert(out.end(), {base + a, base + b, base + c});
    }
  }
  // A submesh is one contiguous index range, so triangles are gathered per submesh first and
  // joined here, even when parts of different submeshes alternate.
  for (auto& list : bySubmesh) {
    m.submeshes.push_back({static_cast<int>(m.indices.size()), static_cast<int>(list.size())});
    m.indices.insert(m.indices.end(), list.begin(), list.end());
  }
  // An empty part list still yields one submesh, of zero length.
  if (m.submeshes.empty()) m.submeshes.push_back({});
  m.MarkChanged();
  return m;
}

// ---------------------------------------------------------------------------------------
// Mesh assets.

namespace {

using Need = ContentReader::Need;
using Range = ContentReader::Range;

constexpr float kMaxExtent = 10000.0f;
constexpr float kMinExtent = 1e-4f;
const Range kExtent = Range::From(kMinExtent, kMaxExtent);
// Also used as the range for scales, where negative values mirror. It lets 0 through, so a reader
// that cannot take 0 must reject it itself.
const Range kOffset = Range::From(-kMaxExtent, kMaxExtent);
constexpr const char* kShapes = "box, plane, sphere, cylinder, cone, capsule or composite";

// Every member of `o` must be in `own` or `extra`.
bool Members(ContentReader::Object& o, std::initializer_list<std::string_view> own,
             std::initializer_list<std::string_view> extra) {
  for (auto it = o.json().begin(); it != o.json().end() && o.ok(); ++it) {
    bool known = false;
    for (std::string_view k : own) known = known || it.key() == k;
    for (std::string_view k : extra) known = known || it.key() == k;
    // Stops at the first unknown name, so a misspelt member is reported instead of quietly leaving
    // its default in force.
    if (!known) return o.reader().UnknownMember(o.path(), it.key());
  }
  return o.ok();
}

// One primitive (not a composite) from its members, besides those in `extra`.
bool ReadPrimitive(ContentReader::Object& o, Mesh& out, std::initializer_list<std::string_view> extra) {
  std::string shape;
  // In each branch below, the local values set before reading are the defaults for members the
  // file omits. `out` is assigned only after all checks pass, so a failure leaves it untouched.
  if (!o.String("shape", shape, Need::Required)) return false;
  if (shape == "box") {
    float s[3] = {1, 1, 1};
    if (!Members(o, {"shape", "size"}, extra) || !o.Floats("size", s, 3, kExtent)) return false;
    out = MeshBuilder::Box({s[0], s[1], s[2]});
  } else if (shape == "plane") {
    float s[2] = {1, 1};
    int seg[2] = {1, 1};
    if (!Members(o, {"shape", "size", "segments"}, extra) || !o.Floats("size", s, 2, kExtent)) return false;
    if (const Json* v = o.Find("segments")) {
      if (!v->is_array() || v->size() != 2) return o.WrongType("segments", "[x, z]", *v);
      for (size_t i = 0; i < 2; ++i) {
        const Json& n = (*v)[i];
        if (!n.is_number_integer()) return o.WrongType("segments", "[x, z] whole numbers", *v);
        // Checked at 64 bits before narrowing, so a huge number cannot wrap into the valid range.
        if (n.get<int64_t>() < 1 || n.get<int64_t>() > 256)
          return o.BadValue("segments", *v, "each must be from 1 to 256");
        seg[i] = static_cast<int>(n.get<int64_t>());
      }
    }
    out = MeshBuilder::Plane({s[0], s[1]}, seg[0], seg[1]);
  } else if (shape == "sphere") {
    float radius = 0.5f;
    int segments = 24, rings = 12;
    if (!Members(o, {"shape", "radius", "segments", "rings"}, extra) || !o.Number("radius", radius, kExtent) ||
        !o.Integer("segments", segments, 3, 256) || !o.Integer("rings", rings, 2, 256))
      return false;
    out = MeshBuilder::Sphere(radius, segments, rings);
  } else if (shape == "cylinder") {
    float radius = 0.5f, height = 2;
    int segments = 24;
    if (!Members(o, {"shape", "radius", "height", "segments"}, extra) || !o.Number("radius", radius, kExtent) ||
        !o.Number("height", height, kExtent) || !o.Integer("segments", segments, 3, 256))
      return false;
    out = MeshBuilder::Cylinder(radius, height, segments);
  } else if (shape == "cone") {
    float radius = 0.5f, height = 2;
    int segments = 24;
    if (!Members(o, {"shape", "radius", "height", "segments"}, extra) || !o.Number("radius", radius, kExtent) ||
        !o.Number("height", height, kExtent) || !o.Integer("segments", segments, 3, 256))
      return false;
    out = MeshBuilder::Cone(radius, height, segments);
  } else if (shape == "capsule") {
    float radius = 0.5f, height = 2;
    int segments = 24, rings = 8;
    if (!Members(o, {"shape", "radius", "height", "segments", "rings"}, extra) ||
        !o.Number("radius", radius, kExtent) || !o.Number("height", height, kExtent) ||
        !o.Integer("segments", segments, 3, 256) || !o.Integer("rings", rings, 1, 128))
      return false;
    // Without this, MeshBuilder::Capsule would return something taller than the file says: radius
    // 1 with height 1 comes out 2 high.
    if (height < 2 * radius) return o.BadValue("height", height, "a capsule is at least 2 x radius high");
    out = MeshBuilder::Capsule(radius, height, segments, rings);
  } else if (shape == "composite") {
    // Has its own message because composite is a valid shape at the top level, where MeshFromJson
    // handles it.
    return o.BadValue("shape", shape, "a composite cannot be a part of a composite");
  } else {
    return o.BadValue("shape", shape, std::string("not one of ") + kShapes);
  }
  return true;
}

// Adds the listed shapes to `m`, whose positions must already be final. For a composite,
// `vertexPart` names the part of each vertex and `parts` is set; for a primitive they are empty
// and null.
bool ReadBlendShapes(ContentReader::Object& o, Mesh& m, const std::vector<int>& vertexPart,
                     const std::vector<MeshBuilder::Part>* parts) {
  const Json* list = o.List("blendShapes");
  // The list is optional: its absence succeeds unless reading it recorded an error.
  if (!list) return o.ok();
  for (size_t s = 0; s < list->size(); ++s) {
    ContentReader::Object js = o.Item("blendShapes", *list, s);
    float offset[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
    BlendShape shape;
    if (!js.Members({"name", "offset", "scale", "parts"}) || !js.Floats("offset", offset, 3, kOffset) ||
        !js.Floats("scale", scale, 3, kOffset) || !js.String("name", shape.name, Need::Required, true))
      return false;
    // One flag per part, all set, so a shape without "parts" moves the whole mesh. A primitive
    // counts as a single part.
    std::vector<char> chosen(parts ? parts->size() : 1, 1);
    if (const Json* jp = js.Find("parts")) {
      if (!parts) return js.BadValue("parts", *jp, "needs a composite");
      if (!jp->is_array()) return js.WrongType("parts", "a list of part indices", *jp);
      // An explicit list starts from nothing chosen; an empty one gives a shape that moves no
      // vertex.
      std::fill(chosen.begin(), chosen.end(), 0);
      for (size_t i = 0; i < jp->size(); ++i) {
        const Json& n = (*jp)[i];
        if (!n.is_number_integer()) return js.WrongType("parts", "a list of part indices", *jp);
        const int64_t pi = n.get<int64_t>();
        if (pi < 0 || pi >= static_cast<int64_t>(parts->size()))
          return js.BadValue("parts", *jp, "each must be from 0 to " + std::to_string(parts->size() - 1));
        chosen[static_cast<size_t>(pi)] = 1;
      }
    }
    // GetBlendShapeIndex returns the first match, so a second shape of the same name could not be
    // found by name.
    if (m.GetBlendShapeIndex(shape.name) >= 0) return js.BadValue("name", shape.name, "a second shape of that name");
    shape.deltas.resize(m.positions.size());
    for (size_t v = 0; v < m.positions.size(); ++v) {
      const size_t pi = vertexPart.empty() ? 0 : static_cast<size_t>(vertexPart[v]);
      // Vertices of other parts keep the zero delta from resize, as every shape needs one delta
      // per vertex.
      if (!chosen[pi]) continue;
      const Vec3 origin = parts ? (*parts)[pi].position : Vec3{};
      const Vec3 p = m.positions[v];
      // Scales about the part's position, then adds the offset, and stores only the difference
      // from p. Along one axis, origin 1, p 3, scale 2 and offset 0.5 give 1 + 4 - 3 + 0.5 = 2.5.
      // The axes are those of the mesh, not of the rotated part.
      shape.deltas[v] =
          origin + Scale({scale[0], scale[1], scale[2]}, p - origin) - p + Vec3{offset[0], offset[1], offset[2]};
    }
    m.blendShapes.push_back(std::move(shape));
  }
  return true;
}

}  // namespace

Result<std::shared_ptr<Mesh>> MeshFromJson(const Json& j, const std::string& file) {
  ContentReader reader(file);
  ContentReader::Object r = reader.Root(j);
  auto mesh = std::make_shared<Mesh>();
  std::vector<int> vertexPart;
  std::vector<MeshBuilder::Part> parts;
  const bool composite = r.ok() && j.contains("shape") && j["shape"] == "composite";
  if (composite) {
    const Json* jp = nullptr;
    if (r.Members({"shape", "name", "parts", "blendShapes"})) jp = r.List("parts", Need::Required, 1);
    // jp stays null when the member check or the list fails, and the loop is then skipped.
    for (size_t i = 0; jp && i < jp->size() && reader.ok(); ++i) {
      ContentReader::Object po = r.Item("parts", *jp, i);
      MeshBuilder::Part part;
      float pos[3] = {0, 0, 0}, rot[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
      if (!po.ok() || !ReadPrimitive(po, part.mesh, {"position", "rotation", "scale", "submesh"}) ||
          !po.Floats("position", pos, 3, kOffset) || !po.Floats("rotation", rot, 3, Range::From(-36000, 36000)) ||
          !po.Floats("scale", scale, 3, kOffset) || !po.Integer("submesh", part.submesh, 0, 63))
        break;
      // A zero axis would flatten the part. The default scale is 1, so a 0 must come from the file
      // and Find has a member to return.
      if (scale[0] == 0 || scale[1] == 0 || scale[2] == 0) {
        po.BadValue("scale", *po.Find("scale"), "no axis may be 0");
        break;
      }
      part.position = {pos[0], pos[1], pos[2]};
      part.rotation = Quat::Euler({rot[0], rot[1], rot[2]});
      part.scale = {scale[0], scale[1], scale[2]};
      parts.push_back(std::move(part));
    }
    // Skipped after any error, since `parts` would then hold only those read before it.
    if (reader.ok()) *mesh = MeshBuilder::Combine(parts, &vertexPart);
  } else if (r.ok()) {
    // The result can be ignored: a failure is recorded in the reader, which skips the blend shapes
    // and is checked before returning.
    ReadPrimitive(r, *mesh, {"name", "blendShapes"});
  }
  r.String("name", mesh->name);
  if (r.ok()) ReadBlendShapes(r, *mesh, vertexPart, composite ? &parts : nullptr);
  if (Status s = reader.status(); !s) return s.error();
  // The builders marked their mesh before the blend shapes were added, so the version moves on
  // once more to cover them.
  mesh->MarkChanged();
  return mesh;
}

}  // namespace hue
