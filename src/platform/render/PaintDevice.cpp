/*
 * Runs a CommandBuffer on the CPU, writing render texture texels with the colours that shader
 * kernels return. Execute walks the commands in order and carries the current target and scissor
 * from one to the next. Draw prepares world-space vertices and hands each triangle to Rasterize,
 * which shades it in UV space; BlitMaterial and Copy work on whole textures or regions. A failing
 * command does not stop the ones after it, and the first error message is kept. Vertex arrays,
 * scratch texture and scissor are members shared by these steps, so a device can run only one
 * buffer at a time.
 */
#include "platform/render/PaintDevice.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "platform/render/Mesh.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Renderer.h"

namespace hue {

PaintDevice::PaintDevice() = default;
PaintDevice::~PaintDevice() = default;

void PaintDevice::RegisterKernel(std::string shaderName, std::shared_ptr<ShaderKernel> kernel) {
  // Registering a name again replaces its kernel.
  kernels_[std::move(shaderName)] = std::move(kernel);
}

void PaintDevice::RegisterKernel(std::string shaderName, FunctionKernel::Fn fn) {
  RegisterKernel(std::move(shaderName), std::make_shared<FunctionKernel>(std::move(fn)));
}

ShaderKernel* PaintDevice::FindKernel(std::string_view shaderName) const {
  auto it = kernels_.find(shaderName);
  // The pointer is borrowed from the map's shared_ptr, so hold it no longer than the current
  // command. A null kernel registered under the name looks the same as a missing one.
  return it == kernels_.end() ? nullptr : it->second.get();
}

// Always returns false so callers can return it directly. Only the first failure since Execute
// began sets the message, for example: command 2: no kernel for shader "Name". Command numbers
// count from 0.
bool PaintDevice::Fail(size_t command, const char* what, std::string_view detail) {
  if (error_.empty()) {
    error_ = "command " + std::to_string(command) + ": " + what;
    if (!detail.empty()) error_ += " \"" + std::string(detail) + "\"";
  }
  return false;
}

bool PaintDevice::Execute(const CommandBuffer& buffer) {
  error_.clear();
  texelsShaded_ = 0;
  bool ok = true;
  RenderTexture* target = nullptr;
  // Target and scissor start unset for each buffer, so nothing leaks in from the previous one.
  scissorOn_ = false;
  const auto& cmds = buffer.commands();
  for (size_t i = 0; i < cmds.size(); ++i) {
    const CommandBuffer::Command& c = cmds[i];
    switch (c.op) {
      case CommandBuffer::Op::SetRenderTarget:
        target = c.target;
        break;
      case CommandBuffer::Op::ClearRenderTarget:
        if (!target || !target->IsCreated())
          ok = Fail(i, target ? "clear of a released render texture" : "clear with no render target");
        else
          target->Fill(c.color);
        break;
      case CommandBuffer::Op::DrawRenderer:
        // The call stands before && ok, so it still runs after an earlier command has failed.
        ok = Draw(i, c, target) && ok;
        break;
      case CommandBuffer::Op::Blit:
        // Set before copying, so dst becomes the target even when the copy fails.
        target = c.target;
        ok = Copy(i, c, false) && ok;
        break;
      case CommandBuffer::Op::BlitMaterial:
        target = c.target;
        ok = BlitMaterial(i, c) && ok;
        break;
      case CommandBuffer::Op::CopyTexture:
        // Unlike the blits, an exact copy leaves the current target alone.
        ok = Copy(i, c, true) && ok;
        break;
      case CommandBuffer::Op::SetScissor:
        scissorOn_ = c.on;
        scissor_ = c.rect;
        break;
    }
  }
  return ok;
}

bool PaintDevice::Draw(size_t index, const CommandBuffer::Command& c, RenderTexture* target) {
  if (!target) return Fail(index, "draw with no render target");
  if (!target->IsCreated()) return Fail(index, "draw into a released render texture", target->name);
  if (!c.renderer) return Fail(index, "draw of no renderer");
  if (!c.material) return Fail(index, "draw with no material");
  const Mesh* mesh = c.renderer->drawnMesh();
  const std::string& who = c.renderer->gameObject().name;
  if (!mesh) return Fail(index, "renderer without a mesh on", who);
  const size_t n = mesh->positions.size();
  // UVs decide which texels a triangle covers, so a vertex without one cannot be drawn.
  if (mesh->uvs.size() != n) return Fail(index, "mesh without a UV per vertex", mesh->name);
  size_t start = 0, count = mesh->indices.size();
  // A mesh with no submesh list draws its whole index list as submesh 0; any other number fails
  // below.
  if (!mesh->submeshes.empty() || c.submesh != 0) {
    if (c.submesh < 0 || c.submesh >= mesh->subMeshCount()) return Fail(index, "no such submesh in mesh", mesh->name);
    const SubMesh& sm = mesh->submeshes[static_cast<size_t>(c.submesh)];
    start = static_cast<size_t>(std::max(sm.indexStart, 0));
    count = static_cast<size_t>(std::max(sm.indexCount, 0));
    // Compares with the room left instead of adding start and count, so the sum cannot overflow.
    // With 36 indices, start 30 and count 12, only 6 are left and the draw fails.
    if (start > mesh->indices.size() || count > mesh->indices.size() - start)
      return Fail(index, "submesh outside the index list of mesh", mesh->name);
  }
  ShaderKernel* kernel = FindKernel(c.material->shader());
  if (!kernel) return Fail(index, "no kernel for shader", c.material->shader());

  // World-space vertices, blend shapes applied.
  c.renderer->GetDrawnPositions(local_);
  const Transform& t = c.renderer->transform();
  const Vec3 wp = t.position(), ws = t.lossyScale();
  const Quat wr = t.rotation();
  // Normals take the inverse scale to stay perpendicular to a stretched surface: under scale (2,
  // 1, 1) the normal (0.71, 0.71, 0) becomes about (0.45, 0.89, 0). A flattened axis gives 0
  // instead of infinity.
  auto inv = [](float s) { return std::fabs(s) > 1e-20f ? 1.0f / s : 0.0f; };
  const Vec3 invScale{inv(ws.x), inv(ws.y), inv(ws.z)};
  world_.resize(n);
  normal_.resize(n);
  const bool haveNormals = mesh->normals.size() == n;
  for (size_t i = 0; i < n; ++i) {
    world_[i] = wp + wr * Scale(ws, local_[i]);
    // Without one normal per vertex, kernels receive a zero normal.
    normal_[i] = haveNormals ? (wr * Scale(invScale, mesh->normals[i])).Normalized() : Vec3{};
  }

  ShaderContext ctx;
  ctx.target = target;
  ctx.material = c.material;
  ctx.renderer = c.renderer;
  ctx.submesh = c.submesh;
  ctx.pass = c.pass;
  // Begin comes before WorldBounds, so a kernel can work out its sphere from this draw's context.
  kernel->Begin(ctx);

  Vec3 cullCentre;
  float cullRadius = 0;
  const bool cull = kernel->WorldBounds(cullCentre, cullRadius);

  RectInt touched;
  bool badIndex = false;
  // One or two indices left over at the end are ignored: a count of 8 draws two triangles.
  for (size_t k = start; k + 3 <= start + count; k += 3) {
    const uint32_t a = mesh->indices[k], b = mesh->indices[k + 1], cc = mesh->indices[k + 2];
    if (a >= n || b >= n || cc >= n) {
      // The bad triangle is skipped and the others are still drawn; the failure is reported after
      // the loop.
      badIndex = true;
      continue;
    }
    if (cull) {
      // Distance from the sphere's centre to the triangle's world box.
      const Vec3 lo = Min(Min(world_[a], world_[b]), world_[cc]), hi = Max(Max(world_[a], world_[b]), world_[cc]);
      // Clamping the centre into the box gives the box's nearest point. For a box spanning 0 to 1
      // in x and a centre at x = 3, level with it, the distance is 2, so a radius of 1.5 skips the
      // triangle. The box encloses the triangle, so this can keep one that is out of reach but
      // does not drop one the sphere touches.
      const Vec3 d = cullCentre - Max(lo, Min(cullCentre, hi));
      if (d.SqrLength() > cullRadius * cullRadius) continue;
    }
    Rasterize(a, b, cc, *mesh, *kernel, ctx, *target, touched);
  }
  // Runs before the bad index check, so texels written by the valid triangles are marked in either
  // case.
  target->MarkDirty(touched);
  if (badIndex) return Fail(index, "triangles with vertex indices out of range skipped in mesh", mesh->name);
  return true;
}

// Shades each texel the triangle overlaps, not just those whose centre is inside, so paint leaves
// no gaps along UV edges. Two triangles sharing an edge therefore both shade the texels it
// crosses, and the kernel may run more than once on a texel in one draw.
void PaintDevice::Rasterize(uint32_t i0, uint32_t i1, uint32_t i2, const Mesh& mesh, ShaderKernel& kernel,
                            const ShaderContext& ctx, RenderTexture& target, RectInt& touched) {
  const int W = target.width(), H = target.height();
  const float fw = static_cast<float>(W), fh = static_cast<float>(H);
  float px[3] = {mesh.uvs[i0].x * fw, mesh.uvs[i1].x * fw, mesh.uvs[i2].x * fw};
  float py[3] = {mesh.uvs[i0].y * fh, mesh.uvs[i1].y * fh, mesh.uvs[i2].y * fh};
  uint32_t vi[3] = {i0, i1, i2};
  float area = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
  if (!(std::fabs(area) > 1e-12f)) return;  // degenerate in UV (or NaN): covers nothing
  // Turns the triangle so its area is positive and the inside test has one sign for both windings.
  // The vertex indices swap too, so positions, normals and UVs stay with their corners.
  if (area < 0) {
    std::swap(px[1], px[2]);
    std::swap(py[1], py[2]);
    std::swap(vi[1], vi[2]);
    area = -area;
  }
  const float minx = std::min({px[0], px[1], px[2]}), maxx = std::max({px[0], px[1], px[2]});
  const float miny = std::min({py[0], py[1], py[2]}), maxy = std::max({py[0], py[1], py[2]});
  // Bounds are inclusive texel indices: a span from 2.0 to 5.0 covers texels 2 to 4, and 2.3 to
  // 5.1 covers 2 to 5. UVs outside the texture are cut off here, not wrapped.
  int x0 = std::max(0, static_cast<int>(std::floor(minx)));
  int x1 = std::min(W - 1, static_cast<int>(std::ceil(maxx)) - 1);
  int y0 = std::max(0, static_cast<int>(std::floor(miny)));
  int y1 = std::min(H - 1, static_cast<int>(std::ceil(maxy)) - 1);
  if (scissorOn_) {
    x0 = std::max(x0, scissor_.x);
    y0 = std::max(y0, scissor_.y);
    x1 = std::min(x1, scissor_.x + scissor_.width - 1);
    y1 = std::min(y1, scissor_.y + scissor_.height - 1);
  }
  if (x0 > x1 || y0 > y1) return;

  // Edge k runs from vertex k+1 to vertex k+2 and is positive on the inside; its value
  // over the area is vertex k's barycentric weight. Evaluated relative to its start
  // vertex so that small triangles far from the origin keep their precision.
  float ea[3], eb[3], ox[3], oy[3], corner[3];
  // For corners (0, 0), (4, 0), (0, 4) the area is 16 and edge 0 is 16 - 4x - 4y. Its corner term
  // is 0, so texel (3, 0) gives 4 and passes, while texel (2, 2) gives 0 and is left out because
  // the edge only touches its corner.
  for (int k = 0; k < 3; ++k) {
    const int s = (k + 1) % 3, e = (k + 2) % 3;
    ea[k] = -(py[e] - py[s]);
    eb[k] = px[e] - px[s];
    ox[k] = px[s];
    oy[k] = py[s];
    // The texel corner where the edge function is largest: a texel overlaps the
    // triangle when that corner is strictly inside every edge (and the boxes overlap).
    corner[k] = std::max(ea[k], 0.0f) + std::max(eb[k], 0.0f);
  }
  const float invArea = 1.0f / area;
  // The three weights add up to 1, so each attribute is vertex 0's value plus two weighted
  // differences, and weight 0 is never computed.
  const Vec3 w0 = world_[vi[0]], dw1 = world_[vi[1]] - w0, dw2 = world_[vi[2]] - w0;
  const Vec3 n0 = normal_[vi[0]], dn1 = normal_[vi[1]] - n0, dn2 = normal_[vi[2]] - n0;
  const Vec2 u0 = mesh.uvs[vi[0]], du1 = mesh.uvs[vi[1]] - u0, du2 = mesh.uvs[vi[2]] - u0;

  Fragment f;
  Color out;
  uint64_t shaded = 0;
  for (int y = y0; y <= y1; ++y) {
    const float fy = static_cast<float>(y);
    float rowE[3];
    for (int k = 0; k < 3; ++k) rowE[k] = eb[k] * (fy - oy[k]);
    // Narrow the row to the run the edges allow (a texel wider each side for rounding);
    // the exact test below decides each texel.
    float lo = static_cast<float>(x0), hi = static_cast<float>(x1);
    // Solves the edge test for x: a rising edge limits the row from the left, a falling one from
    // the right.
    for (int k = 0; k < 3; ++k) {
      const float r = rowE[k] + corner[k];
      if (ea[k] > 0) {
        lo = std::max(lo, std::floor(ox[k] - r / ea[k]) - 1);
      } else if (ea[k] < 0) {
        hi = std::min(hi, std::ceil(ox[k] - r / ea[k]) + 1);
      } else if (!(r > 0)) {
        // This edge does not change along x, so the whole row is outside. Later edges only raise
        // lo or lower hi, so the row stays empty.
        hi = lo - 1;
      }
    }
    // Written negated so that a NaN bound skips the row as well.
    if (!(lo <= hi)) continue;
    const int xs = static_cast<int>(lo), xe = static_cast<int>(hi);
    for (int x = xs; x <= xe; ++x) {
      const float fx = static_cast<float>(x);
      const float e0 = rowE[0] + ea[0] * (fx - ox[0]);
      const float e1 = rowE[1] + ea[1] * (fx - ox[1]);
      const float e2 = rowE[2] + ea[2] * (fx - ox[2]);
      if (!(e0 + corner[0] > 0 && e1 + corner[1] > 0 && e2 + corner[2] > 0)) continue;
      // Barycentric weights at the texel centre.
      const float l1 = (e1 + 0.5f * (ea[1] + eb[1])) * invArea;
      const float l2 = (e2 + 0.5f * (ea[2] + eb[2])) * invArea;
      f.x = x;
      f.y = y;
      f.worldPosition = {w0.x + dw1.x * l1 + dw2.x * l2, w0.y + dw1.y * l1 + dw2.y * l2,
                         w0.z + dw1.z * l1 + dw2.z * l2};
      // Not normalized again, so between differing vertex normals it is shorter than unit length.
      f.normal = {n0.x + dn1.x * l1 + dn2.x * l2, n0.y + dn1.y * l1 + dn2.y * l2, n0.z + dn1.z * l1 + dn2.z * l2};
      f.uv = {u0.x + du1.x * l1 + du2.x * l2, u0.y + du1.y * l1 + du2.y * l2};
      ++shaded;
      // When Shade returns false the texel keeps its old value, though it still counts as shaded.
      // The colour is reused between texels, so a kernel must set all of it before returning true.
      if (kernel.Shade(ctx, f, out)) {
        uint8_t* t = target.Texel(x, y);
        t[0] = RenderTexture::ToByte(out.r);
        t[1] = RenderTexture::ToByte(out.g);
        t[2] = RenderTexture::ToByte(out.b);
        t[3] = RenderTexture::ToByte(out.a);
      }
    }
  }
  texelsShaded_ += shaded;
  // Grow the touched region by this triangle's texel box.
  RectInt box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  if (touched.empty()) {
    touched = box;
  } else {
    // The far edges are taken before x and y move, because they depend on the old values. Joining
    // {2, 2, 3, 3} with {6, 1, 2, 2} gives {2, 1, 6, 4}.
    const int tx1 = std::max(touched.x + touched.width, box.x + box.width);
    const int ty1 = std::max(touched.y + touched.height, box.y + box.height);
    touched.x = std::min(touched.x, box.x);
    touched.y = std::min(touched.y, box.y);
    touched.width = tx1 - touched.x;
    touched.height = ty1 - touched.y;
  }
}

bool PaintDevice::BlitMaterial(size_t index, const CommandBuffer::Command& c) {
  if (!c.source || !c.target) return Fail(index, "copy with a missing texture");
  if (!c.source->IsCreated()) return Fail(index, "copy from a released render texture", c.source->name);
  if (!c.target->IsCreated()) return Fail(index, "copy into a released render texture", c.target->name);
  if (!c.material) return Fail(index, "copy through no material");
  ShaderKernel* kernel = FindKernel(c.material->shader());
  if (!kernel) return Fail(index, "no kernel for shader", c.material->shader());

  const RenderTexture* src = c.source;
  if (src == c.target) {
    // Reading and writing one texture: the kernel reads a snapshot.
    if (!scratch_ || scratch_->width() != src->width() || scratch_->height() != src->height())
      scratch_ = std::make_unique<RenderTexture>(src->width(), src->height());
    scratch_->CopyFrom(*src);
    // Texels are read directly at equal size, but the kernel also gets the snapshot as its source
    // and may sample it with this filter.
    scratch_->filterMode = src->filterMode;
    src = scratch_.get();
  }
  RenderTexture& dst = *c.target;
  const int W = dst.width(), H = dst.height();
  const bool sameSize = src->width() == W && src->height() == H;
  // The end bounds are exclusive here, unlike the inclusive ones in Rasterize.
  int x0 = 0, y0 = 0, x1 = W, y1 = H;
  if (scissorOn_) {
    x0 = std::max(x0, scissor_.x);
    y0 = std::max(y0, scissor_.y);
    x1 = std::min(x1, scissor_.x + scissor_.width);
    y1 = std::min(y1, scissor_.y + scissor_.height);
  }
  const float invW = 1.0f / static_cast<float>(W), invH = 1.0f / static_cast<float>(H);
  ShaderContext ctx;
  ctx.target = &dst;
  ctx.material = c.material;
  ctx.source = src;
  ctx.pass = c.pass;
  kernel->Begin(ctx);
  Fragment f;
  Color out;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      f.x = x;
      f.y = y;
      // UV of the texel's centre: in a texture 4 wide, x = 0 gives 0.125.
      f.uv = {(static_cast<float>(x) + 0.5f) * invW, (static_cast<float>(y) + 0.5f) * invH};
      if (sameSize) {
        const uint8_t* s = src->Texel(x, y);
        f.source = {RenderTexture::FromByte(s[0]), RenderTexture::FromByte(s[1]), RenderTexture::FromByte(s[2]),
                    RenderTexture::FromByte(s[3])};
      } else {
        f.source = src->Sample(f.uv);
      }
      if (kernel->Shade(ctx, f, out)) {
        uint8_t* t = dst.Texel(x, y);
        t[0] = RenderTexture::ToByte(out.r);
        t[1] = RenderTexture::ToByte(out.g);
        t[2] = RenderTexture::ToByte(out.b);
        t[3] = RenderTexture::ToByte(out.a);
      }
    }
  }
  // A scissor that misses the texture makes these differences zero or negative; cast to unsigned,
  // a negative one would add a huge count.
  if (x1 > x0 && y1 > y0) {
    texelsShaded_ += static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
    dst.MarkDirty({x0, y0, x1 - x0, y1 - y0});
  }
  return true;
}

// Serves both Blit (exact false, resamples when sizes differ) and CopyTexture (exact true, fails
// instead). The scissor is not consulted.
bool PaintDevice::Copy(size_t index, const CommandBuffer::Command& c, bool exact) {
  if (!c.source || !c.target) return Fail(index, "copy with a missing texture");
  if (!c.source->IsCreated()) return Fail(index, "copy from a released render texture", c.source->name);
  if (!c.target->IsCreated()) return Fail(index, "copy into a released render texture", c.target->name);
  const RenderTexture& src = *c.source;
  RenderTexture& dst = *c.target;
  const int W = dst.width(), H = dst.height();
  if (exact && c.on) {
    // Returns without reaching the full-size MarkDirty below, which would mark far more than the
    // region.
    if (!dst.CopyFrom(src, c.rect)) return Fail(index, "copy between textures of different sizes");
    return true;
  }
  if (src.width() == W && src.height() == H) {
    dst.CopyFrom(src);
  } else if (exact) {
    return Fail(index, "copy between textures of different sizes");
  } else {
    // The sizes differ here, so source and destination cannot be the same texture and no snapshot
    // is needed. Going from 4 wide to 2, x = 0 samples at u = 0.25, the border between the first
    // two source texels.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const Color s = src.Sample({(static_cast<float>(x) + 0.5f) / static_cast<float>(W),
                                    (static_cast<float>(y) + 0.5f) / static_cast<float>(H)});
        uint8_t* t = dst.Texel(x, y);
        t[0] = RenderTexture::ToByte(s.r);
        t[1] = RenderTexture::ToByte(s.g);
        t[2] = RenderTexture::ToByte(s.b);
        t[3] = RenderTexture::ToByte(s.a);
      }
  }
  dst.MarkDirty({0, 0, W, H});
  return true;
}

}  // namespace hue
