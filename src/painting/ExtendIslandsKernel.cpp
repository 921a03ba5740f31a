/*
 * Spreads colour from inside the UV islands into the empty texels around them, so that texture
 * filtering at an island's edge does not pull in unpainted colour. Begin checks the island map and
 * prepares a list of neighbour offsets, nearest first; Shade then walks that list for each
 * fragment outside an island and copies the first covered texel it finds.
 */
#include "painting/ExtendIslandsKernel.h"

#include <algorithm>
#include <cmath>

#include "platform/render/RenderTexture.h"
#include "platform/render/Shader.h"

namespace hue {

ExtendIslandsKernel::ExtendIslandsKernel()
    : offsetID_(Shader::PropertyToID("_OffsetUV")), islandsID_(Shader::PropertyToID("_UVIslands")) {}

// Rounds up to whole texels, with a little slack for float error: 2.3 gives 3, but 2.00001 stays
// 2. Zero, negative and NaN offsets give 0, and large ones are capped before the cast, where they
// could overflow an int.
int ExtendIslandsKernel::Reach(float offsetUV) {
  if (!(offsetUV > 0)) return 0;
  if (offsetUV >= static_cast<float>(kMaxReach)) return kMaxReach;
  return static_cast<int>(std::ceil(offsetUV - 1e-4f));
}

void ExtendIslandsKernel::Begin(const ShaderContext& ctx) {
  islands_ = ctx.GetTexture(islandsID_);
  // Without a matching island map there is nothing to extend from: plain copy.
  if (islands_ && (!islands_->IsCreated() || !ctx.source || islands_->width() != ctx.source->width() ||
                   islands_->height() != ctx.source->height()))
    islands_ = nullptr;
  const int reach = Reach(ctx.GetFloat(offsetID_));
  // The offsets depend on the reach alone, so the list is kept between passes until the reach
  // changes.
  if (reach == reach_) return;
  reach_ = reach;
  offsets_.clear();
  // A disc a half texel wider than the reach, so corners fill as well as edges.
  const int limit = reach * reach + reach;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      // For a reach of 1 the limit is 2, which lets the diagonals in; for 2 it is 6, which takes
      // (2, 1) at 5 and leaves out (2, 2) at 8. The centre is skipped because Shade has already
      // tested it.
      const int d2 = dx * dx + dy * dy;
      if (d2 > 0 && d2 <= limit) offsets_.push_back({dx, dy});
    }
  // Shade stops at its first hit, so this order is what makes that hit the nearest one. The stable
  // sort keeps equal distances in row order, which settles ties the same way each time.
  std::stable_sort(offsets_.begin(), offsets_.end(), [](const Offset& a, const Offset& b) {
    return a.dx * a.dx + a.dy * a.dy < b.dx * b.dx + b.dy * b.dy;
  });
}

bool ExtendIslandsKernel::Shade(const ShaderContext& ctx, const Fragment& f, Color& out) {
  out = f.source;
  // An alpha of 128 or more in the island map marks a texel inside an island; it keeps its own
  // colour.
  if (!islands_ || islands_->Texel(f.x, f.y)[3] >= 128) return true;
  const int W = islands_->width(), H = islands_->height();
  for (const Offset& o : offsets_) {
    const int x = f.x + o.dx, y = f.y + o.dy;
    if (x < 0 || y < 0 || x >= W || y >= H || islands_->Texel(x, y)[3] < 128) continue;
    // Colours come from the source, not from this pass's output, so a filled texel does not feed
    // its neighbours. With no covered texel in reach, the fragment keeps its source colour.
    const uint8_t* s = ctx.source->Texel(x, y);
    out = {RenderTexture::FromByte(s[0]), RenderTexture::FromByte(s[1]), RenderTexture::FromByte(s[2]),
           RenderTexture::FromByte(s[3])};
    return true;
  }
  return true;
}

}  // namespace hue
