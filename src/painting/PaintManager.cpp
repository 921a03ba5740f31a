#include "painting/PaintManager.h"

#include <algorithm>
#include <cmath>

#include "painting/ExtendIslandsKernel.h"
#include "painting/PaintKernel.h"
#include "painting/Paintable.h"
#include "platform/base/Hasher.h"
#include "platform/core/World.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Renderer.h"
#include "support/SingleInstance.h"

namespace hue {

PaintManager::PaintManager()
    : prepareUVID(Shader::PropertyToID("_PrepareUV")),
      positionID(Shader::PropertyToID("_PainterPosition")),
      hardnessID(Shader::PropertyToID("_Hardness")),
      strengthID(Shader::PropertyToID("_Strength")),
      radiusID(Shader::PropertyToID("_Radius")),
      colorID(Shader::PropertyToID("_PainterColor")),
      textureID(Shader::PropertyToID("_MainTex")),
      uvOffsetID(Shader::PropertyToID("_OffsetUV")),
      uvIslandsID(Shader::PropertyToID("_UVIslands")),
      splatID(Shader::PropertyToID("_Splat")) {
  auto paint = std::make_shared<PaintKernel>();
  paintKernel_ = paint.get();
  device_.RegisterKernel(PaintKernel::kShaderName, std::move(paint));
  device_.RegisterKernel(ExtendIslandsKernel::kShaderName, std::make_shared<ExtendIslandsKernel>());
}

void PaintManager::Reflect(TypeBuilder<PaintManager>& t) {
  t.Field("texturePaint", &PaintManager::texturePaint)
      .Field("extendIslands", &PaintManager::extendIslands)
      .Method("Restart", &PaintManager::Restart);
}

void PaintManager::Awake() {
  if (!ClaimSingle(*this, instance)) return;  // the scene keeps its first manager
  // Tiles for a level's worth of paint, set aside once: strokes on fresh road then take
  // them from the pool instead of the heap, and each level hands them on to the next.
  RenderTexture::ReservePool(kReservedPaintBytes);
  paintMaterial = std::make_shared<Material>(texturePaint ? texturePaint->name : std::string(PaintKernel::kShaderName));
  paintMaterial->name = "Paint";
  extendMaterial =
      std::make_shared<Material>(extendIslands ? extendIslands->name : std::string(ExtendIslandsKernel::kShaderName));
  extendMaterial->name = "ExtendIslands";
  command = CommandBuffer("CommmandBuffer - " + gameObject().name);
  Initialized = true;
  StartSequence(RefreshRoads());
}

namespace {

// What the island pass reads of a mesh: the UVs and the triangles of submesh 0.
struct IslandSource {
  const std::vector<Vec2>* uvs = nullptr;
  const uint32_t* indices = nullptr;
  size_t count = 0;
};

bool IslandSourceOf(const Renderer& r, IslandSource& out) {
  const Mesh* mesh = r.drawnMesh();
  if (!mesh || mesh->uvs.size() != mesh->positions.size()) return false;
  size_t start = 0, count = mesh->indices.size();
  if (!mesh->submeshes.empty()) {
    const SubMesh& sm = mesh->submeshes[0];
    start = static_cast<size_t>(std::max(sm.indexStart, 0));
    count = static_cast<size_t>(std::max(sm.indexCount, 0));
    if (start > mesh->indices.size() || count > mesh->indices.size() - start) return false;
  }
  out.uvs = &mesh->uvs;
  out.indices = mesh->indices.data() + start;
  out.count = count;
  return true;
}

}  // namespace

std::shared_ptr<RenderTexture> PaintManager::CachedIslands(const Renderer& r, int width, int height, uint64_t& key) {
  IslandSource src;
  key = 0;
  // Only the game's own island pass is known to depend on nothing but the mesh.
  if (!IslandSourceOf(r, src) || device_.FindKernel(paintMaterial->shader()) != paintKernel_) return nullptr;
  Hasher h;
  h.Add(width);
  h.Add(height);
  h.Add(static_cast<uint64_t>(src.uvs->size()));
  h.Bytes(src.uvs->data(), src.uvs->size() * sizeof(Vec2));
  h.Add(static_cast<uint64_t>(src.count));
  h.Bytes(src.indices, src.count * sizeof(uint32_t));
  key = h.value() | 1;  // 0 stands for "not cacheable"
  std::erase_if(islands_, [](const IslandMap& m) { return !m.texture->IsCreated(); });
  for (const IslandMap& m : islands_) {
    if (m.key != key || m.width != width || m.height != height || m.uvs != *src.uvs ||
        !std::equal(m.indices.begin(), m.indices.end(), src.indices, src.indices + src.count))
      continue;
    return m.texture;
  }
  return nullptr;
}

void PaintManager::initTextures(Paintable* paintable) {
  if (!paintable || !paintMaterial || !paintable->texturesReady()) return;
  RenderTexture* islands = paintable->uvIslandsRenderTexture.get();
  Renderer* r = paintable->getRenderer();
  uint64_t key = 0;
  // The island map depends only on the mesh: surfaces of one mesh share one, made once.
  if (r) {
    if (auto shared = CachedIslands(*r, islands->width(), islands->height(), key)) {
      paintable->uvIslandsRenderTexture = std::move(shared);
      return;
    }
  }
  command.SetRenderTarget(paintable->maskRenderTexture.get());
  command.SetRenderTarget(paintable->extendIslandsRenderTexture.get());
  command.SetRenderTarget(paintable->supportTexture.get());
  paintMaterial->SetFloat(prepareUVID, 1.0f);
  command.SetRenderTarget(islands);
  if (r) command.DrawRenderer(r, paintMaterial.get(), 0, 0);
  const bool ok = device_.Execute(command);
  command.Clear();
  // The map is only read from now on: runs of island or gutter need no texels each.
  islands->Compact();
  if (!ok || !key) return;
  IslandSource src;
  IslandSourceOf(*r, src);
  islands_.push_back({key, islands->width(), islands->height(), *src.uvs,
                      std::vector<uint32_t>(src.indices, src.indices + src.count), paintable->uvIslandsRenderTexture});
}

void PaintManager::paint(Paintable* paintable, Vec3 pos, float radius, float hardness, float strength,
                         std::optional<Color> color) {
  Stroke(paintable, pos, radius, hardness, strength, color ? *color : Color(1, 0, 0, 1), 0);
}

void PaintManager::splat(Paintable* paintable, Vec3 pos, float radius, float hardness, float strength, Color color,
                         float seed) {
  // Outside (0, 1] there is no layout to draw from: the middle one stands in.
  if (!(seed > 0 && seed <= 1)) seed = 0.5f;
  Stroke(paintable, pos, radius, hardness, strength, color, seed);
}

void PaintManager::Stroke(Paintable* paintable, Vec3 pos, float radius, float hardness, float strength, Color color,
                          float splatSeed) {
  if (!paintable || !paintMaterial || !extendMaterial || !paintable->texturesReady()) return;
  Renderer* r = paintable->getRenderer();
  if (!r) return;

  paintMaterial->SetFloat(prepareUVID, 0.0f);
  paintMaterial->SetVector(positionID, Vec4(pos.x, pos.y, pos.z, 0));
  paintMaterial->SetFloat(hardnessID, hardness);
  paintMaterial->SetFloat(strengthID, strength);
  paintMaterial->SetFloat(radiusID, radius);
  paintMaterial->SetTexture(textureID, paintable->supportTexture);
  paintMaterial->SetColor(colorID, color);
  paintMaterial->SetFloat(splatID, splatSeed);
  extendMaterial->SetFloat(uvOffsetID, paintable->extendsIslandOffset);
  extendMaterial->SetTexture(uvIslandsID, paintable->uvIslandsRenderTexture);

  RenderTexture* mask = paintable->maskRenderTexture.get();
  RenderTexture* support = paintable->supportTexture.get();
  RenderTexture* shown = paintable->extendIslandsRenderTexture.get();

  // Only texels near the brush can change, in the mask and so in what the extension
  // makes of it; the rest keep what the last stroke left. A full 1024 x 1024 pass per
  // stroke would cost tens of milliseconds, and strokes come several a frame. Regions
  // may overlap: the brush reads the support and the extension the mask, so a texel
  // shaded twice comes out the same.
  StrokeRects(*r, pos, splatSeed > 0 ? radius * PaintKernel::kSplatReach : radius, mask->width(), mask->height());
  const int reach = ExtendIslandsKernel::Reach(paintable->extendsIslandOffset) + 1;
  extendRects_.clear();
  for (const RectInt& b : brushRects_) {
    const int x0 = std::max(0, b.x - reach), y0 = std::max(0, b.y - reach);
    const int x1 = std::min(shown->width(), b.x + b.width + reach);
    const int y1 = std::min(shown->height(), b.y + b.height + reach);
    extendRects_.push_back({x0, y0, x1 - x0, y1 - y0});
  }
  if (brushRects_.empty()) return;  // the brush reaches no texel of this surface

  command.SetRenderTarget(mask);
  for (const RectInt& b : brushRects_) {
    command.EnableScissorRect(b);
    command.DrawRenderer(r, paintMaterial.get(), 0, 0);
  }
  command.DisableScissorRect();
  // The support was the mask's copy before this stroke: the brush's regions make it one again.
  command.SetRenderTarget(support);
  for (const RectInt& b : brushRects_) command.CopyTexture(mask, support, b);
  command.SetRenderTarget(shown);
  for (const RectInt& e : extendRects_) {
    command.EnableScissorRect(e);
    command.Blit(mask, shown, extendMaterial.get(), 0);
  }
  command.DisableScissorRect();
  device_.Execute(command);
  command.Clear();
}

namespace {

RectInt Union(const RectInt& a, const RectInt& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}
int64_t Area(const RectInt& r) { return static_cast<int64_t>(r.width) * r.height; }
// Joining costs no more texels than keeping both (with some slack for the extra pass).
bool WorthJoining(const RectInt& a, const RectInt& b) { return Area(Union(a, b)) <= Area(a) + Area(b) + 4096; }

}  // namespace

void PaintManager::StrokeRects(const Renderer& r, Vec3 centre, float radius, int width, int height) {
  brushRects_.clear();
  const Mesh* mesh = r.drawnMesh();
  if (!mesh || !(radius > 0) || !std::isfinite(radius) || !std::isfinite(centre.x) || !std::isfinite(centre.y) ||
      !std::isfinite(centre.z))
    return;
  const size_t n = mesh->positions.size();
  if (mesh->uvs.size() != n) return;
  size_t start = 0, count = mesh->indices.size();
  if (!mesh->submeshes.empty()) {
    const SubMesh& sm = mesh->submeshes[0];
    start = static_cast<size_t>(std::max(sm.indexStart, 0));
    count = static_cast<size_t>(std::max(sm.indexCount, 0));
    if (start > mesh->indices.size() || count > mesh->indices.size() - start) return;
  }

  // World positions as the device places them.
  r.GetDrawnPositions(local_);
  const Transform& t = r.transform();
  const Vec3 wp = t.position(), ws = t.lossyScale();
  const Quat wr = t.rotation();
  world_.resize(n);
  for (size_t i = 0; i < n && i < local_.size(); ++i) world_[i] = wp + wr * Scale(ws, local_[i]);

  const double W = width, H = height, rr = static_cast<double>(radius) * radius;
  for (size_t k = start; k + 3 <= start + count; k += 3) {
    const uint32_t ia = mesh->indices[k], ib = mesh->indices[k + 1], ic = mesh->indices[k + 2];
    if (ia >= n || ib >= n || ic >= n) continue;
    const Vec3 A = world_[ia], B = world_[ib], C = world_[ic];
    {
      // The device skips triangles whose world box the brush misses.
      const Vec3 lo = Min(Min(A, B), C), hi = Max(Max(A, B), C);
      const Vec3 d = centre - Max(lo, Min(centre, hi));
      if (d.SqrLength() > radius * radius) continue;
    }
    // Texel-space corners.
    const double ux[3] = {mesh->uvs[ia].x * W, mesh->uvs[ib].x * W, mesh->uvs[ic].x * W};
    const double uy[3] = {mesh->uvs[ia].y * H, mesh->uvs[ib].y * H, mesh->uvs[ic].y * H};
    const double e1x = ux[1] - ux[0], e1y = uy[1] - uy[0], e2x = ux[2] - ux[0], e2y = uy[2] - uy[0];
    const double det = e1x * e2y - e2x * e1y;
    if (!(std::fabs(det) > 1e-12)) continue;  // covers no texel
    // A conservative texel box of the triangle: the device shades texels it only touches.
    double lox = std::min({ux[0], ux[1], ux[2]}) - 1, hix = std::max({ux[0], ux[1], ux[2]}) + 1;
    double loy = std::min({uy[0], uy[1], uy[2]}) - 1, hiy = std::max({uy[0], uy[1], uy[2]}) + 1;

    // World position is affine in texel space over the triangle's plane:
    // P(p) = A + Mu * (p.x - ux0) + Mv * (p.y - uy0). The texels within the brush form
    // an ellipse: the sphere cut by the plane, mapped into texel space.
    const double d1[3] = {B.x - A.x, B.y - A.y, B.z - A.z}, d2[3] = {C.x - A.x, C.y - A.y, C.z - A.z};
    double mu[3], mv[3];
    for (int i = 0; i < 3; ++i) {
      mu[i] = (d1[i] * e2y - d2[i] * e1y) / det;
      mv[i] = (d2[i] * e1x - d1[i] * e2x) / det;
    }
    const double g11 = mu[0] * mu[0] + mu[1] * mu[1] + mu[2] * mu[2];
    const double g12 = mu[0] * mv[0] + mu[1] * mv[1] + mu[2] * mv[2];
    const double g22 = mv[0] * mv[0] + mv[1] * mv[1] + mv[2] * mv[2];
    const double detG = g11 * g22 - g12 * g12;
    if (detG > 1e-18 * std::max(1.0, g11 * g22)) {
      const double dc[3] = {A.x - centre.x, A.y - centre.y, A.z - centre.z};
      const double b1 = mu[0] * dc[0] + mu[1] * dc[1] + mu[2] * dc[2];
      const double b2 = mv[0] * dc[0] + mv[1] * dc[1] + mv[2] * dc[2];
      // The point of the plane nearest the brush centre, and the squared distance to it.
      const double sx = -(g22 * b1 - g12 * b2) / detG, sy = -(g11 * b2 - g12 * b1) / detG;
      const double plane2 = dc[0] * dc[0] + dc[1] * dc[1] + dc[2] * dc[2] + b1 * sx + b2 * sy;
      const double s = rr - plane2;
      if (s <= 0) continue;  // the brush does not reach the plane
      const double hx = std::sqrt(s * g22 / detG), hy = std::sqrt(s * g11 / detG);
      const double cx = ux[0] + sx, cy = uy[0] + sy;
      lox = std::max(lox, cx - hx);
      hix = std::min(hix, cx + hx);
      loy = std::max(loy, cy - hy);
      hiy = std::min(hiy, cy + hy);
      if (lox > hix || loy > hiy) continue;
    }
    // else: flat in world space (a sliver); keep its whole box.
    const int bx0 = std::max(0, static_cast<int>(std::floor(lox)) - 1);
    const int by0 = std::max(0, static_cast<int>(std::floor(loy)) - 1);
    const int bx1 = std::min(width - 1, static_cast<int>(std::floor(hix)) + 1);
    const int by1 = std::min(height - 1, static_cast<int>(std::floor(hiy)) + 1);
    if (bx0 > bx1 || by0 > by1) continue;
    brushRects_.push_back({bx0, by0, bx1 - bx0 + 1, by1 - by0 + 1});
  }

  // The triangles of one island give neighbouring boxes: join them, so each cluster
  // of texels is shaded in one region and far-apart islands are not spanned by one.
  bool joined = true;
  while (joined) {
    joined = false;
    for (size_t i = 0; i < brushRects_.size(); ++i)
      for (size_t j = i + 1; j < brushRects_.size();) {
        if (WorthJoining(brushRects_[i], brushRects_[j])) {
          brushRects_[i] = Union(brushRects_[i], brushRects_[j]);
          brushRects_.erase(brushRects_.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
          j = i + 1;  // the grown region may now take ones it passed
        } else {
          ++j;
        }
      }
  }
  // Each region walks the mesh again; a brush over many islands gets one region.
  constexpr size_t kMaxRegions = 8;
  if (brushRects_.size() > kMaxRegions) {
    RectInt all = brushRects_[0];
    for (const RectInt& b : brushRects_) all = Union(all, b);
    brushRects_.assign(1, all);
  }
}

void PaintManager::Restart() { StartSequence(RefreshRoads()); }

Sequence PaintManager::RefreshRoads() {
  co_await WaitSeconds(0.2f);
  co_await WaitUntil([this] { return Initialized; });
  for (Paintable* p : world().FindObjectsOfType<Paintable>()) p->Refresh();
}

}  // namespace hue
