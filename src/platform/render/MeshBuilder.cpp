#include "platform/render/MeshBuilder.h"

#include <cmath>
#include <initializer_list>

#include "platform/core/Reflection.h"

namespace hue {

namespace {

struct UvRect {
  float x0, y0, x1, y1;
  Vec2 Map(Vec2 uv) const { return {x0 + (x1 - x0) * uv.x, y0 + (y1 - y0) * uv.y}; }
  UvRect Inset(float d) const { return {x0 + d, y0 + d, x1 - d, y1 - d}; }
};
constexpr UvRect kWhole{0, 0, 1, 1};

void Finish(Mesh& m) {
  m.submeshes = {SubMesh{0, static_cast<int>(m.indices.size())}};
  m.MarkChanged();
}

// Adds triangle (a, b, c) so that it faces along the vertices' normals; skips triangles
// without area (the collapsed rows at a sphere's poles).
void AddTriangle(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
  const Vec3 n = Cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
  if (n.SqrLength() < 1e-14f) return;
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
      const uint32_t b = a + 1, c = a + stride + 1, d = a + stride;
      AddTriangle(m, a, b, c);
      AddTriangle(m, a, c, d);
    }
}

// A flat rectangle centred at `c`, spanning ±t along u and ±b along v.
void AddQuad(Mesh& m, Vec3 c, Vec3 t, Vec3 b, Vec3 n, UvRect rect, int segU = 1, int segV = 1) {
  AddGrid(m, segU, segV, rect, [&](int i, int j, Vec3& p, Vec3& nn, Vec2& uv) {
    uv = {static_cast<float>(i) / static_cast<float>(segU), static_cast<float>(j) / static_cast<float>(segV)};
    p = c + t * (uv.x * 2 - 1) + b * (uv.y * 2 - 1);
    nn = n;
  });
}

// A disc of radius r at height y facing `up` (+1 or -1), its uv filling `rect`.
void AddDisc(Mesh& m, float r, float y, float up, int segments, UvRect rect) {
  const Vec3 n{0, up, 0};
  const uint32_t centre = AddVertex(m, {0, y, 0}, n, rect.Map({0.5f, 0.5f}));
  const uint32_t first = static_cast<uint32_t>(m.positions.size());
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
  AddGrid(m, segments, static_cast<int>(rows.size()) - 1, rect, [&](int i, int j, Vec3& p, Vec3& n, Vec2& uv) {
    const ProfileRow& row = rows[static_cast<size_t>(j)];
    const float u = static_cast<float>(i) / static_cast<float>(segments);
    const float a = 2 * kPi * u;
    // -sin along x keeps the surface's pictures unmirrored seen from outside.
    const float sx = -portable::Sin(a), cz = portable::Cos(a);
    p = {row.ring * sx, row.y, row.ring * cz};
    const float ce = portable::Cos(row.elevation);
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
    const float cx = static_cast<float>(f % 3) / 3.0f, cy = static_cast<float>(f / 3) / 2.0f;
    const UvRect cell = UvRect{cx, cy, cx + 1.0f / 3.0f, cy + 0.5f}.Inset(kIslandInset);
    const Face& fc = faces[f];
    AddQuad(m, fc.n * fc.dn, fc.t * fc.dt, fc.b * fc.db, fc.n, cell);
  }
  Finish(m);
  return m;
}

Mesh MeshBuilder::Plane(Vec2 size, int segmentsX, int segmentsZ) {
  Mesh m;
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
    const float e = -kPi / 2 + kPi * v;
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
  const std::vector<ProfileRow> rows = {{-h, radius, 0, 0}, {h, radius, 0, 1}};
  AddRevolution(m, rows, segments, UvRect{0, 0, 1, 0.5f}.Inset(kIslandInset));
  AddDisc(m, radius, h, 1, segments, UvRect{0, 0.5f, 0.5f, 1}.Inset(kIslandInset));
  AddDisc(m, radius, -h, -1, segments, UvRect{0.5f, 0.5f, 1, 1}.Inset(kIslandInset));
  Finish(m);
  return m;
}

Mesh MeshBuilder::Capsule(float radius, float height, int segments, int rings) {
  Mesh m;
  segments = std::max(segments, 3);
  rings = std::max(rings, 1);
  const float half = std::max(height * 0.5f - radius, 0.0f);  // half the straight part
  const float cap = radius * kPi * 0.5f;
  const float total = 2 * cap + 2 * half;
  std::vector<ProfileRow> rows;
  // v follows arc length along the profile, so texels keep one size from pole to pole.
  for (int k = 0; k <= rings; ++k) {
    const float e = -kPi / 2 + (kPi / 2) * static_cast<float>(k) / static_cast<float>(rings);
    const float arc = cap * static_cast<float>(k) / static_cast<float>(rings);
    rows.push_back({-half + radius * portable::Sin(e), k == 0 ? 0.0f : radius * portable::Cos(e), e, arc / total});
  }
  for (int k = 0; k <= rings; ++k) {
    const float e = (kPi / 2) * static_cast<float>(k) / static_cast<float>(rings);
    const float arc = cap + 2 * half + cap * static_cast<float>(k) / static_cast<float>(rings);
    rows.push_back({half + radius * portable::Sin(e), k == rings ? 0.0f : radius * portable::Cos(e), e, arc / total});
  }
  rows.back().v = 1;
  AddRevolution(m, rows, segments, kWhole);
  Finish(m);
  return m;
}

Mesh MeshBuilder::Combine(const std::vector<Part>& parts, std::vector<int>* vertexPart) {
  Mesh m;
  if (vertexPart) vertexPart->clear();
  const int count = static_cast<int>(parts.size());
  const int cols = count > 0 ? static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count)) - 1e-4f)) : 1;
  const int rows = count > 0 ? (count + cols - 1) / cols : 1;
  int submeshCount = 0;
  for (const Part& p : parts) submeshCount = std::max(submeshCount, std::max(p.submesh, 0) + 1);
  std::vector<std::vector<uint32_t>> bySubmesh(static_cast<size_t>(submeshCount));

  for (int pi = 0; pi < count; ++pi) {
    const Part& part = parts[static_cast<size_t>(pi)];
    const float cx = static_cast<float>(pi % cols) / static_cast<float>(cols);
    const float cy = static_cast<float>(pi / cols) / static_cast<float>(rows);
    const UvRect cell =
        UvRect{cx, cy, cx + 1.0f / static_cast<float>(cols), cy + 1.0f / static_cast<float>(rows)}.Inset(kIslandInset);
    const uint32_t base = static_cast<uint32_t>(m.positions.size());
    auto inv = [](float s) { return std::fabs(s) > 1e-20f ? 1.0f / s : 0.0f; };
    const Vec3 invScale{inv(part.scale.x), inv(part.scale.y), inv(part.scale.z)};
    const Mesh& src = part.mesh;
    for (size_t i = 0; i < src.positions.size(); ++i) {
      const Vec3 n = i < src.normals.size() ? src.normals[i] : Vec3{};
      const Vec2 uv = i < src.uvs.size() ? src.uvs[i] : Vec2{};
      AddVertex(m, part.position + part.rotation * Scale(part.scale, src.positions[i]),
                (part.rotation * Scale(invScale, n)).Normalized(), cell.Map(uv));
      if (vertexPart) vertexPart->push_back(pi);
    }
    // A mirroring scale turns the triangles inside out; turn them back.
    const bool mirrored = part.scale.x * part.scale.y * part.scale.z < 0;
    std::vector<uint32_t>& out = bySubmesh[static_cast<size_t>(std::max(part.submesh, 0))];
    for (size_t k = 0; k + 3 <= src.indices.size(); k += 3) {
      uint32_t a = src.indices[k], b = src.indices[k + 1], c = src.indices[k + 2];
      if (mirrored) std::swap(b, c);
      out.insert(out.end(), {base + a, base + b, base + c});
    }
  }
  for (auto& list : bySubmesh) {
    m.submeshes.push_back({static_cast<int>(m.indices.size()), static_cast<int>(list.size())});
    m.indices.insert(m.indices.end(), list.begin(), list.end());
  }
  if (m.submeshes.empty()) m.submeshes.push_back({});
  m.MarkChanged();
  return m;
}

// ---------------------------------------------------------------------------------------
// Mesh assets.

namespace {

struct Reader {
  const Json& j;
  std::string& error;

  bool Keys(std::initializer_list<const char*> allowed) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool ok = false;
      for (const char* a : allowed) ok = ok || it.key() == a;
      if (!ok) return Fail("unknown member \"" + it.key() + "\"");
    }
    return true;
  }
  bool Fail(std::string what) {
    error = std::move(what);
    return false;
  }
  bool Number(const char* key, float& out, float lo, float hi) {
    if (!j.contains(key)) return true;
    const Json& v = j[key];
    if (!v.is_number()) return Fail(std::string(key) + ": expected a number, found " + JsonTypeName(v));
    const float f = v.get<float>();
    if (!(f >= lo && f <= hi))
      return Fail(std::string(key) + ": " + std::to_string(f) + " outside " + std::to_string(lo) + " to " +
                  std::to_string(hi));
    out = f;
    return true;
  }
  bool Integer(const Json& v, const std::string& what, int& out, int lo, int hi) {
    if (!v.is_number_integer()) return Fail(what + ": expected an integer, found " + JsonTypeName(v));
    const int64_t i = v.get<int64_t>();
    if (i < lo || i > hi)
      return Fail(what + ": " + std::to_string(i) + " outside " + std::to_string(lo) + " to " + std::to_string(hi));
    out = static_cast<int>(i);
    return true;
  }
  bool Integer(const char* key, int& out, int lo, int hi) {
    return !j.contains(key) || Integer(j[key], key, out, lo, hi);
  }
  bool Floats(const char* key, float* out, size_t n, float lo, float hi) {
    if (!j.contains(key)) return true;
    const Json& v = j[key];
    if (!v.is_array() || v.size() != n)
      return Fail(std::string(key) + ": expected a list of " + std::to_string(n) + " numbers, found " +
                  JsonTypeName(v));
    for (size_t i = 0; i < n; ++i) {
      if (!v[i].is_number()) return Fail(std::string(key) + ": expected numbers");
      const float f = v[i].get<float>();
      if (!(f >= lo && f <= hi))
        return Fail(std::string(key) + ": " + std::to_string(f) + " outside " + std::to_string(lo) + " to " +
                    std::to_string(hi));
      out[i] = f;
    }
    return true;
  }
};

constexpr float kMaxExtent = 10000.0f;
constexpr float kMinExtent = 1e-4f;

// One primitive (not a composite) from its members, besides those in `extra`.
bool ReadPrimitive(const Json& j, Mesh& out, std::string& error, std::initializer_list<const char*> extra) {
  Reader r{j, error};
  if (!j.contains("shape") || !j["shape"].is_string())
    return r.Fail("missing \"shape\" (box, plane, sphere, cylinder, capsule or composite)");
  const std::string shape = j["shape"].get<std::string>();
  auto keys = [&](std::initializer_list<const char*> own) {
    std::vector<const char*> all(own);
    all.insert(all.end(), extra.begin(), extra.end());
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool ok = false;
      for (const char* a : all) ok = ok || it.key() == a;
      if (!ok) return r.Fail("unknown member \"" + it.key() + "\" for a " + shape);
    }
    return true;
  };
  if (shape == "box") {
    float s[3] = {1, 1, 1};
    if (!keys({"shape", "size"}) || !r.Floats("size", s, 3, kMinExtent, kMaxExtent)) return false;
    out = MeshBuilder::Box({s[0], s[1], s[2]});
  } else if (shape == "plane") {
    float s[2] = {1, 1};
    int seg[2] = {1, 1};
    if (!keys({"shape", "size", "segments"}) || !r.Floats("size", s, 2, kMinExtent, kMaxExtent)) return false;
    if (j.contains("segments")) {
      const Json& v = j["segments"];
      if (!v.is_array() || v.size() != 2) return r.Fail("segments: expected [x, z], found " + JsonTypeName(v));
      if (!r.Integer(v[0], "segments", seg[0], 1, 256) || !r.Integer(v[1], "segments", seg[1], 1, 256)) return false;
    }
    out = MeshBuilder::Plane({s[0], s[1]}, seg[0], seg[1]);
  } else if (shape == "sphere") {
    float radius = 0.5f;
    int segments = 24, rings = 12;
    if (!keys({"shape", "radius", "segments", "rings"}) || !r.Number("radius", radius, kMinExtent, kMaxExtent) ||
        !r.Integer("segments", segments, 3, 256) || !r.Integer("rings", rings, 2, 256))
      return false;
    out = MeshBuilder::Sphere(radius, segments, rings);
  } else if (shape == "cylinder") {
    float radius = 0.5f, height = 2;
    int segments = 24;
    if (!keys({"shape", "radius", "height", "segments"}) || !r.Number("radius", radius, kMinExtent, kMaxExtent) ||
        !r.Number("height", height, kMinExtent, kMaxExtent) || !r.Integer("segments", segments, 3, 256))
      return false;
    out = MeshBuilder::Cylinder(radius, height, segments);
  } else if (shape == "capsule") {
    float radius = 0.5f, height = 2;
    int segments = 24, rings = 8;
    if (!keys({"shape", "radius", "height", "segments", "rings"}) ||
        !r.Number("radius", radius, kMinExtent, kMaxExtent) || !r.Number("height", height, kMinExtent, kMaxExtent) ||
        !r.Integer("segments", segments, 3, 256) || !r.Integer("rings", rings, 1, 128))
      return false;
    if (height < 2 * radius) return r.Fail("height: a capsule is at least 2 x radius high");
    out = MeshBuilder::Capsule(radius, height, segments, rings);
  } else if (shape == "composite") {
    return r.Fail("a composite cannot be a part of a composite");
  } else {
    return r.Fail("unknown shape \"" + shape + "\" (box, plane, sphere, cylinder, capsule or composite)");
  }
  return true;
}

bool ReadBlendShapes(const Json& list, Mesh& m, const std::vector<int>& vertexPart,
                     const std::vector<MeshBuilder::Part>* parts, std::string& error) {
  if (!list.is_array()) {
    error = "blendShapes: expected a list, found " + JsonTypeName(list);
    return false;
  }
  for (size_t s = 0; s < list.size(); ++s) {
    const Json& js = list[s];
    const std::string where = "blendShapes[" + std::to_string(s) + "]: ";
    std::string e;
    Reader r{js, e};
    if (!js.is_object()) {
      error = where + "expected an object, found " + JsonTypeName(js);
      return false;
    }
    float offset[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
    bool ok = r.Keys({"name", "offset", "scale", "parts"}) && r.Floats("offset", offset, 3, -kMaxExtent, kMaxExtent) &&
              r.Floats("scale", scale, 3, -kMaxExtent, kMaxExtent);
    BlendShape shape;
    if (ok) {
      if (!js.contains("name") || !js["name"].is_string() || js["name"].get<std::string>().empty())
        ok = r.Fail("missing \"name\"");
      else
        shape.name = js["name"].get<std::string>();
    }
    std::vector<char> chosen(parts ? parts->size() : 1, 1);
    if (ok && js.contains("parts")) {
      const Json& jp = js["parts"];
      if (!parts) {
        ok = r.Fail("\"parts\" needs a composite");
      } else if (!jp.is_array()) {
        ok = r.Fail("parts: expected a list of part indices, found " + JsonTypeName(jp));
      } else {
        std::fill(chosen.begin(), chosen.end(), 0);
        for (size_t i = 0; ok && i < jp.size(); ++i) {
          int pi = 0;
          ok = r.Integer(jp[i], "parts[" + std::to_string(i) + "]", pi, 0, static_cast<int>(parts->size()) - 1);
          if (ok) chosen[static_cast<size_t>(pi)] = 1;
        }
      }
    }
    if (!ok) {
      error = where + e;
      return false;
    }
    if (m.GetBlendShapeIndex(shape.name) >= 0) {
      error = where + "a second shape named \"" + shape.name + "\"";
      return false;
    }
    shape.deltas.resize(m.positions.size());
    for (size_t v = 0; v < m.positions.size(); ++v) {
      const size_t pi = vertexPart.empty() ? 0 : static_cast<size_t>(vertexPart[v]);
      if (!chosen[pi]) continue;
      const Vec3 origin = parts ? (*parts)[pi].position : Vec3{};
      const Vec3 p = m.positions[v];
      shape.deltas[v] =
          origin + Scale({scale[0], scale[1], scale[2]}, p - origin) - p + Vec3{offset[0], offset[1], offset[2]};
    }
    m.blendShapes.push_back(std::move(shape));
  }
  return true;
}

}  // namespace

std::shared_ptr<Mesh> MeshFromJson(const Json& j, std::string& error) {
  error.clear();
  if (!j.is_object()) {
    error = "a mesh must be an object, found " + JsonTypeName(j);
    return nullptr;
  }
  auto mesh = std::make_shared<Mesh>();
  std::vector<int> vertexPart;
  std::vector<MeshBuilder::Part> parts;
  const bool composite = j.contains("shape") && j["shape"] == "composite";
  if (composite) {
    Reader r{j, error};
    if (!r.Keys({"shape", "name", "parts", "blendShapes"})) return nullptr;
    if (!j.contains("parts") || !j["parts"].is_array() || j["parts"].empty()) {
      error = "parts: a composite needs a list of at least one part";
      return nullptr;
    }
    const Json& jp = j["parts"];
    for (size_t i = 0; i < jp.size(); ++i) {
      const std::string where = "parts[" + std::to_string(i) + "]: ";
      const Json& pj = jp[i];
      if (!pj.is_object()) {
        error = where + "expected an object, found " + JsonTypeName(pj);
        return nullptr;
      }
      MeshBuilder::Part part;
      std::string e;
      Reader pr{pj, e};
      float pos[3] = {0, 0, 0}, rot[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
      bool ok = ReadPrimitive(pj, part.mesh, e, {"position", "rotation", "scale", "submesh"}) &&
                pr.Floats("position", pos, 3, -kMaxExtent, kMaxExtent) &&
                pr.Floats("rotation", rot, 3, -36000, 36000) && pr.Floats("scale", scale, 3, -kMaxExtent, kMaxExtent) &&
                pr.Integer("submesh", part.submesh, 0, 63);
      if (ok && (scale[0] == 0 || scale[1] == 0 || scale[2] == 0)) ok = pr.Fail("scale: no axis may be 0");
      if (!ok) {
        error = where + e;
        return nullptr;
      }
      part.position = {pos[0], pos[1], pos[2]};
      part.rotation = Quat::Euler({rot[0], rot[1], rot[2]});
      part.scale = {scale[0], scale[1], scale[2]};
      parts.push_back(std::move(part));
    }
    *mesh = MeshBuilder::Combine(parts, &vertexPart);
  } else {
    if (!ReadPrimitive(j, *mesh, error, {"name", "blendShapes"})) return nullptr;
  }
  if (j.contains("name")) {
    if (!j["name"].is_string()) {
      error = "name: expected a string, found " + JsonTypeName(j["name"]);
      return nullptr;
    }
    mesh->name = j["name"].get<std::string>();
  }
  if (j.contains("blendShapes") &&
      !ReadBlendShapes(j["blendShapes"], *mesh, vertexPart, composite ? &parts : nullptr, error))
    return nullptr;
  mesh->MarkChanged();
  return mesh;
}

}  // namespace hue
