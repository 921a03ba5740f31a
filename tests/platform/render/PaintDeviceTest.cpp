#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PaintDevice.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "testing/Near.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::Near;

// A flat mesh of given UV quads; each vertex's local position is (u, v, 0).
Mesh UvQuads(const std::vector<std::pair<Vec2, Vec2>>& rects) {
  Mesh m;
  for (auto& [lo, hi] : rects) {
    // Index of this quad's first vertex, so that indices of later quads point past the earlier
    // ones: the second quad starts at 4.
    const uint32_t b = static_cast<uint32_t>(m.positions.size());
    for (Vec2 uv : {lo, Vec2{hi.x, lo.y}, hi, Vec2{lo.x, hi.y}}) {
      m.positions.push_back({uv.x, uv.y, 0});
      m.normals.push_back({0, 0, -1});
      m.uvs.push_back(uv);
    }
    // Both triangles share the diagonal from lo to hi. For b = 4 they are 4, 6, 5 and 4, 7, 6.
    // Texels on that diagonal belong to both, which the hit counts below have to allow for.
    m.indices.insert(m.indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
  }
  m.submeshes = {{0, static_cast<int>(m.indices.size())}};
  m.MarkChanged();
  return m;
}

// Records what the kernel was handed, texel by texel.
struct PaintFixture : ::testing::Test {
  test::TestWorld w;
  PaintDevice device;
  CommandBuffer cmd{"test"};
  Material record{"Record"};
  std::vector<Vec3> world;
  std::vector<int> hits;
  // Row length of world and hits. It belongs to the latest Target call, so the logs describe only
  // that texture.
  int width = 0;

  void SetUp() override {
    // The lambda reads width when it runs, not when it is registered, so a later Target call takes
    // effect without registering again. It indexes the logs unchecked: draw with "Record" only
    // into a target of the size last given to Target.
    device.RegisterKernel("Record", [this](const ShaderContext&, const Fragment& f, Color& out) {
      const size_t i = static_cast<size_t>(f.y) * static_cast<size_t>(width) + static_cast<size_t>(f.x);
      world[i] = f.worldPosition;
      // Counts instead of flagging, since one draw may shade a texel more than once.
      ++hits[i];
      out = Color(1, 1, 1, 1);
      return true;
    });
  }
  // Call this before drawing with "Record". A second call also wipes the earlier hits, which is
  // how a test starts a new count.
  RenderTexture Target(int wd, int ht) {
    width = wd;
    world.assign(static_cast<size_t>(wd) * ht, Vec3{});
    hits.assign(static_cast<size_t>(wd) * ht, 0);
    return RenderTexture(wd, ht);
  }
  MeshRenderer* Renderer(Mesh mesh, Vec3 position = {}, Vec3 scale = {1, 1, 1}) {
    auto& o = w->CreateObject("surface");
    o.transform().SetPosition(position);
    o.transform().SetLocalScale(scale);
    auto* r = o.AddComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(std::move(mesh));
    return r;
  }
  // The type is written hue::Renderer because plain Renderer names the member function above.
  // Clearing first drops commands left from an earlier draw; the target has to be set before the
  // draw that uses it. On false, device.lastError() holds the reason.
  bool Draw(RenderTexture& target, const hue::Renderer* r, const Material* m) {
    cmd.Clear();
    cmd.SetRenderTarget(&target);
    cmd.DrawRenderer(r, m, 0, 0);
    return device.Execute(cmd);
  }
  int Hit(int x, int y) const {
    return hits[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  Vec3 World(int x, int y) const {
    return world[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

TEST(RenderTexture, StartsZeroedTracksChangesAndReleases) {
  RenderTexture t(8, 4);
  ASSERT_TRUE(t.IsCreated());
  for (uint8_t b : t.Pixels()) ASSERT_EQ(b, 0);
  EXPECT_EQ(t.heldBytes(), 0u) << "nothing written, nothing stored";
  EXPECT_EQ(t.TakeDirtyRect(), (RectInt{0, 0, 8, 4}));  // a new texture was never uploaded
  EXPECT_TRUE(t.TakeDirtyRect().empty());

  t.SetPixel(2, 1, Color(1, 0.5f, 0, 1));
  t.SetPixel(5, 3, Color(0, 0, 1, 1));
  t.SetPixel(9, 0, Color(1, 1, 1, 1));  // outside: ignored
  EXPECT_EQ(t.TakeDirtyRect(), (RectInt{2, 1, 4, 3}));
  const uint8_t* p = t.Texel(2, 1);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 128);
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(t.GetPixel(-3, 99), t.GetPixel(0, 3));  // reads clamp to the edge

  t.Release();
  EXPECT_FALSE(t.IsCreated());
  EXPECT_TRUE(t.Pixels().empty());
  EXPECT_EQ(t.heldBytes(), 0u);
  EXPECT_EQ(t.GetPixel(2, 1), Color::Clear());
  const uint64_t gen = t.generation();
  t.Create();
  EXPECT_GT(t.generation(), gen);
  EXPECT_EQ(t.GetPixel(2, 1), Color(0, 0, 0, 0));
  EXPECT_EQ(t.TakeDirtyRect(), (RectInt{0, 0, 8, 4}));
}

// The hash reads texel values: every write moves it, a write undone brings it back, and
// how the tiles are held (a fill, held texels, compacted) does not count.
TEST(RenderTexture, ContentHashFollowsTheTexelsWhateverHoldsThem) {
  RenderTexture a(100, 70), b(100, 70);  // edge tiles cut by the texture's size
  EXPECT_EQ(a.ContentHash(), b.ContentHash());
  const uint64_t blank = a.ContentHash();
  a.SetPixel(99, 69, Color(1, 0, 0, 1));
  const uint64_t one = a.ContentHash();
  EXPECT_NE(one, blank);
  a.SetPixel(98, 69, Color(1, 0, 0, 1));
  EXPECT_NE(a.ContentHash(), one) << "a second texel in the same tile";
  a.SetPixel(98, 69, Color(0, 0, 0, 0));
  EXPECT_EQ(a.ContentHash(), one);
  a.SetPixel(99, 69, Color(0, 0, 0, 0));
  EXPECT_EQ(a.ContentHash(), blank) << "held tiles of zeros read as the blank ones";

  // One value everywhere: a fill, or the same written texel by texel and compacted.
  const Color grey(0.5f, 0.5f, 0.5f, 1);
  a.Fill(grey);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 100; ++x) b.SetPixel(x, y, grey);
  EXPECT_GT(b.heldBytes(), 0u);
  EXPECT_EQ(a.ContentHash(), b.ContentHash());
  b.Compact();
  EXPECT_EQ(a.ContentHash(), b.ContentHash());
  EXPECT_TRUE(b.CopyFrom(RenderTexture(100, 70)));
  EXPECT_EQ(b.ContentHash(), blank);
  // Written straight into the texels and reported, as the paint device does.
  b.Texel(40, 40)[1] = 7;
  b.MarkDirty({40, 40, 1, 1});
  EXPECT_NE(b.ContentHash(), blank);
  b.Release();
  EXPECT_NE(b.ContentHash(), blank) << "a released texture holds nothing";
  b.Create();
  EXPECT_EQ(b.ContentHash(), blank);
  EXPECT_NE(RenderTexture(70, 100).ContentHash(), blank) << "the size counts";
}

TEST(RenderTexture, BilinearSamplesBlendNeighboursAndPointSamplesDoNot) {
  RenderTexture t(2, 1);
  t.SetPixel(0, 0, Color(0, 0, 0, 0));
  t.SetPixel(1, 0, Color(1, 1, 1, 1));
  // With two texels the centres lie at u = 0.25 and 0.75, so 0.5 is halfway and blends them
  // equally.
  EXPECT_NEAR(t.Sample({0.5f, 0.5f}).r, 0.5f, 1e-6f);
  EXPECT_EQ(t.Sample({0.25f, 0.5f}).r, 0.0f);  // texel centres give the texel
  t.filterMode = FilterMode::Point;
  // Point sampling takes the texel that holds u: 0.49 * 2 = 0.98 falls in texel 0, and 0.51 * 2 =
  // 1.02 in texel 1.
  EXPECT_EQ(t.Sample({0.49f, 0.5f}).r, 0.0f);
  EXPECT_EQ(t.Sample({0.51f, 0.5f}).r, 1.0f);
}

TEST_F(PaintFixture, QuadOverTheWholeTargetGivesEachTexelItsWorldPosition) {
  RenderTexture target = Target(16, 8);
  // The local position equals the UV, so scale and offset give the answer directly. Texel (0, 0)
  // has u = 0.03125 and v = 0.0625, hence (10.0625, 20.1875, 30).
  MeshRenderer* r = Renderer(UvQuads({{{0, 0}, {1, 1}}}), {10, 20, 30}, {2, 3, 1});
  ASSERT_TRUE(Draw(target, r, &record)) << device.lastError();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      // At least one hit, not exactly one: texels cut by the quad's diagonal are shaded by both
      // triangles.
      ASSERT_GE(Hit(x, y), 1) << x << "," << y;
      const float u = (x + 0.5f) / 16, v = (y + 0.5f) / 8;
      EXPECT_TRUE(Near(World(x, y), {10 + 2 * u, 20 + 3 * v, 30}, 1e-4f)) << "world position at the texel centre";
    }
  EXPECT_EQ(target.GetPixel(7, 3), Color(1, 1, 1, 1));
}

TEST_F(PaintFixture, BoxFacesLandInTheirOwnCellsWithTheirWorldPositions) {
  RenderTexture target = Target(384, 256);  // cells of 128 x 128 texels
  MeshRenderer* r = Renderer(MeshBuilder::Box({2, 2, 2}), {0, 5, 0});
  ASSERT_TRUE(Draw(target, r, &record)) << device.lastError();
  // Face order in the atlas: +x, -x, +y (bottom row), -y, +z, -z (top row).
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int f = 0; f < 6; ++f) {
    // Three cells to a row, counted from the bottom: face 4 (+z) starts at (128, 128).
    const int cx = (f % 3) * 128, cy = (f / 3) * 128;
    // The whole inside of the cell lies on the face: one coordinate fixed at ±1 from the centre.
    for (int y = cy + 8; y < cy + 120; y += 7)
      for (int x = cx + 8; x < cx + 120; x += 7) {
        ASSERT_GE(Hit(x, y), 1) << "face " << f << " texel " << x << "," << y;
        // Removing the box's centre leaves coordinates from -1 to 1, and the one along the face's
        // normal must be exactly on the surface.
        const Vec3 local = World(x, y) - Vec3(0, 5, 0);
        EXPECT_NEAR(Dot(local, normals[f]), 1.0f, 1e-4f) << "face " << f;
        EXPECT_LE(std::fabs(local.x), 1.0001f);
        EXPECT_LE(std::fabs(local.y), 1.0001f);
        EXPECT_LE(std::fabs(local.z), 1.0001f);
      }
    // The cell's centre is the face's centre.
    EXPECT_TRUE(Near(World(cx + 64, cy + 64) - Vec3(0, 5, 0), normals[f], 0.02f)) << "face centre";
  }
  // The gaps between the cells stay untouched.
  for (int y = 0; y < 256; ++y) {
    // These columns lie on either side of the two vertical borders between cells, at x = 128 and x
    // = 256. A hit here would mean one face's paint can spill into its neighbour.
    EXPECT_EQ(Hit(127, y) + Hit(128, y) + Hit(255, y) + Hit(256, y), 0) << y;
    EXPECT_EQ(target.GetPixel(128, y).a, 0.0f);
  }
  for (int x = 0; x < 384; ++x) EXPECT_EQ(Hit(x, 127) + Hit(x, 128), 0) << x;
}

TEST_F(PaintFixture, CoverageIsConservativeAndTight) {
  // Quads split along their diagonal; a texel is shaded exactly when it overlaps the quad.
  struct Case {
    Vec2 lo, hi;  // in texels of a 32 x 32 target
  };
  const Case cases[] = {
      {{4, 4}, {12, 20}},             // on texel edges
      {{3.3f, 5.7f}, {17.2f, 9.9f}},  // inside texels
      {{10, 0}, {10.2f, 32}},         // a sliver thinner than a texel
      {{-5, -5}, {40, 3.5f}},         // past the target's edges
  };
  for (const Case& c : cases) {
    RenderTexture target = Target(32, 32);
    MeshRenderer* r = Renderer(UvQuads({{c.lo * (1.0f / 32), c.hi * (1.0f / 32)}}));
    ASSERT_TRUE(Draw(target, r, &record)) << device.lastError();
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // The comparisons are strict, so touching an edge is not overlap: a quad from x = 4 to 12
        // covers columns 4 to 11. The sliver from 10 to 10.2 covers column 10 although it misses
        // the texel centres at 10.5.
        const bool overlaps = x + 1 > c.lo.x && x < c.hi.x && y + 1 > c.lo.y && y < c.hi.y;
        ASSERT_EQ(Hit(x, y) > 0, overlaps) << "quad " << c.lo.x << "," << c.lo.y << " texel " << x << "," << y;
      }
  }
  // Two triangles of a fan around a centre point that share edges at odd angles leave no hole.
  RenderTexture target = Target(64, 64);
  Mesh fan;
  const Vec2 centre{0.5f, 0.5f};
  // Positions stay at the origin because coverage depends on the UVs alone; a fan with no area in
  // the world must still fill its UV shape.
  fan.positions.push_back({});
  fan.uvs.push_back(centre);
  const int n = 7;
  // The loop runs to n inclusive, so the first rim point is repeated as vertex 8. The last
  // triangle can then use i + 1 without wrapping round.
  for (int i = 0; i <= n; ++i) {
    const float a = 2 * kPi * i / n;
    fan.positions.push_back({});
    fan.uvs.push_back({0.5f + 0.41f * std::cos(a), 0.5f + 0.41f * std::sin(a)});
  }
  for (uint32_t i = 1; i <= static_cast<uint32_t>(n); ++i) fan.indices.insert(fan.indices.end(), {0u, i, i + 1});
  fan.normals.assign(fan.positions.size(), Vec3{});
  MeshRenderer* r = Renderer(std::move(fan));
  ASSERT_TRUE(Draw(target, r, &record)) << device.lastError();
  // The heptagon's edges come closest to the centre at radius * cos(pi / 7), about 23.6 texels
  // here; the margin leaves about 22.1.
  const float inner = 0.41f * std::cos(kPi / n) * 64 - 1.5f;  // inside the heptagon, with a texel's margin
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (std::hypot(x + 0.5f - 32, y + 0.5f - 32) < inner) {
        ASSERT_GT(Hit(x, y), 0) << x << "," << y;
      }
}

TEST_F(PaintFixture, DrawsTouchOnlyTheirRegionAndFeedTheMaterialToTheKernel) {
  // Begin reads the material once for the draw and Shade reuses the stored colour for each texel,
  // so Shade depends on Begin having run first.
  struct Tint : ShaderKernel {
    int id = Shader::PropertyToID("_Tint");
    Color tint;
    int begins = 0;
    void Begin(const ShaderContext& ctx) override {
      tint = ctx.GetColor(id);
      ++begins;
    }
    bool Shade(const ShaderContext&, const Fragment& f, Color& out) override {
      if (f.x == 10 && f.y == 10) return false;  // leaves this texel alone
      out = tint;
      return true;
    }
  };
  // The test keeps its own reference so that it can read begins after the device has used the
  // kernel.
  auto tint = std::make_shared<Tint>();
  device.RegisterKernel("Tint", tint);
  Material m("Tint");
  m.SetColor("_Tint", Color(0, 1, 0, 1));
  RenderTexture target(64, 64);
  // Discards the whole-texture rectangle a new texture starts with; otherwise it would hide the
  // region the draw touched.
  target.TakeDirtyRect();
  MeshRenderer* r = Renderer(UvQuads({{{8 / 64.0f, 8 / 64.0f}, {16 / 64.0f, 24 / 64.0f}}}));
  ASSERT_TRUE(Draw(target, r, &m)) << device.lastError();
  EXPECT_EQ(tint->begins, 1);
  EXPECT_EQ(target.TakeDirtyRect(), (RectInt{8, 8, 8, 16}));
  EXPECT_EQ(target.GetPixel(9, 9), Color(0, 1, 0, 1));
  EXPECT_EQ(target.GetPixel(10, 10), Color(0, 0, 0, 0));
  EXPECT_EQ(target.GetPixel(16, 9), Color(0, 0, 0, 0));
  // The quad is 8 wide and 16 high, so its diagonal crosses two texels in each of 8 columns: 128 +
  // 16 = 144. The texel at (10, 10) is counted although the kernel declined to write it.
  EXPECT_EQ(device.texelsShaded(), 8u * 16u + 16u);  // the 16 texels the diagonal cuts are shaded by both triangles
}

TEST_F(PaintFixture, ScissorAndKernelBoundsLimitTheWork) {
  RenderTexture target = Target(16, 16);
  target.TakeDirtyRect();
  // Two separate quads, left and right of u = 0.5. The scissor below spans only part of the left
  // one; the second half of the test needs them apart to see one skipped.
  MeshRenderer* r = Renderer(UvQuads({{{0, 0}, {0.5f, 1}}, {{0.5f, 0}, {1, 1}}}));
  cmd.Clear();
  cmd.SetRenderTarget(&target);
  // Given as x, y, width, height: columns 2 to 5 and rows 3 to 7. It must limit the draw and the
  // blit alike, as both run the recording kernel.
  cmd.EnableScissorRect({2, 3, 4, 5});
  cmd.DrawRenderer(r, &record);
  cmd.Blit(&target, &target, &record);
  cmd.DisableScissorRect();
  ASSERT_TRUE(device.Execute(cmd)) << device.lastError();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
      ASSERT_EQ(Hit(x, y) > 0, inside) << x << "," << y;
    }
  EXPECT_EQ(target.TakeDirtyRect(), (RectInt{2, 3, 4, 5}));

  // A kernel that only reaches near (0.9, 0.5, 0) lets the device skip the left quad.
  struct Near : ShaderKernel {
    PaintFixture* f;
    explicit Near(PaintFixture* fx) : f(fx) {}
    // Gives a sphere that holds whatever the kernel can affect. It must never be too small, since
    // geometry outside it may not be shaded at all. Here it spans x from 0.85 to 0.95, while the
    // left quad ends at 0.5.
    bool WorldBounds(Vec3& c, float& radius) const override {
      c = {0.9f, 0.5f, 0};
      radius = 0.05f;
      return true;
    }
    bool Shade(const ShaderContext&, const Fragment& fr, Color& out) override {
      ++f->hits[static_cast<size_t>(fr.y * f->width + fr.x)];
      out = Color(1, 1, 1, 1);
      return true;
    }
  };
  device.RegisterKernel("Near", std::make_shared<Near>(this));
  Material near("Near");
  RenderTexture second = Target(16, 16);
  ASSERT_TRUE(Draw(second, r, &near)) << device.lastError();
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(Hit(3, y), 0);
    // Column 12 has its centre near x = 0.78, outside the sphere, and is still shaded in each row.
    // The bounds drop whole pieces of geometry; they do not clip texel by texel.
    EXPECT_GT(Hit(12, y), 0);
  }
}

TEST_F(PaintFixture, SkinnedRenderersDrawTheirBlendedShape) {
  RenderTexture target = Target(8, 8);
  auto& o = w->CreateObject("piece");
  auto* r = o.AddComponent<SkinnedMeshRenderer>();
  Mesh m = UvQuads({{{0, 0}, {1, 1}}});
  // A shape holds one offset for each vertex; this one moves the whole quad 4 along z.
  m.blendShapes.push_back({"Lift", std::vector<Vec3>(m.positions.size(), Vec3{0, 0, 4})});
  r->mesh = std::make_shared<Mesh>(std::move(m));
  // Weights are percentages: 25 gives 0.25 * 4 = 1, the z expected below.
  r->SetBlendShapeWeight(0, 25);
  ASSERT_TRUE(Draw(target, r, &record)) << device.lastError();
  EXPECT_TRUE(Near(World(3, 5), {3.5f / 8, 5.5f / 8, 1}, 1e-5f)) << "lifted by a quarter of the shape";
}

TEST_F(PaintFixture, CopiesAreExactAndCopiesThroughAMaterialSeeTheSource) {
  RenderTexture src(16, 16), dst(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* t = src.Texel(x, y);
      for (int c = 0; c < 4; ++c) t[c] = static_cast<uint8_t>((x * 37 + y * 11 + c * 71) & 0xFF);
    }
  cmd.Clear();
  cmd.CopyTexture(&src, &dst);
  ASSERT_TRUE(device.Execute(cmd)) << device.lastError();
  EXPECT_TRUE(src.Pixels() == dst.Pixels());

  RenderTexture other(16, 16);
  cmd.Clear();
  cmd.Blit(&src, &other);
  ASSERT_TRUE(device.Execute(cmd)) << device.lastError();
  EXPECT_TRUE(src.Pixels() == other.Pixels());

  // Through a material, in place: every texel takes its left neighbour's value, read
  // from the texture as it was before the copy.
  device.RegisterKernel("ShiftRight", [](const ShaderContext& ctx, const Fragment& f, Color& out) {
    out = f.x == 0 ? f.source : ctx.source->GetPixel(f.x - 1, f.y);
    return true;
  });
  Material shift("ShiftRight");
  cmd.Clear();
  cmd.Blit(&dst, &dst, &shift);
  ASSERT_TRUE(device.Execute(cmd)) << device.lastError();
  for (int y = 0; y < 16; ++y)
    for (int x = 1; x < 16; ++x) ASSERT_EQ(std::memcmp(dst.Texel(x, y), src.Texel(x - 1, y), 4), 0) << x << "," << y;
  EXPECT_EQ(std::memcmp(dst.Texel(0, 3), src.Texel(0, 3), 4), 0);
}

// A stroke's copy of the mask into its support: only the tiles the region overlaps
// change (tiles of 32 texels: the region below overlaps the second column of tiles).
TEST_F(PaintFixture, ARegionCopyCopiesTheTilesItOverlapsOnly) {
  constexpr int kT = RenderTexture::kTile;
  RenderTexture src(4 * kT, 2 * kT), dst(4 * kT, 2 * kT);
  src.Fill(Color(0, 0, 1, 1));  // held by no tile: the fill is copied too
  src.SetPixel(kT + 3, 5, Color(1, 0, 0, 1));
  src.SetPixel(3 * kT, 0, Color(0, 1, 0, 1));       // outside the region
  dst.SetPixel(kT + 9, kT + 1, Color(1, 1, 1, 1));  // a tile the region overlaps, not held in src
  dst.TakeDirtyRect();
  cmd.Clear();
  cmd.CopyTexture(&src, &dst, {kT + 2, 4, 4, kT});
  ASSERT_TRUE(device.Execute(cmd)) << device.lastError();
  for (int y = 0; y < 2 * kT; ++y)
    for (int x = 0; x < 4 * kT; ++x) {
      const bool inTiles = x >= kT && x < 2 * kT;
      const Color want = inTiles ? src.GetPixel(x, y) : Color(0, 0, 0, 0);
      ASSERT_EQ(dst.GetPixel(x, y), want) << x << "," << y;
    }
  EXPECT_EQ(dst.GetPixel(kT + 3, 5), Color(1, 0, 0, 1));
  EXPECT_EQ(dst.heldBytes(), RenderTexture::kTileBytes) << "the one tile src holds there";
  EXPECT_EQ(dst.TakeDirtyRect(), (RectInt{kT + 2, 4, 4, kT}));

  // Off the texture: clamped; of another size: refused.
  cmd.Clear();
  cmd.CopyTexture(&src, &dst, {-10, -10, 4 * kT + 20, 8 * kT});
  ASSERT_TRUE(device.Execute(cmd)) << device.lastError();
  EXPECT_TRUE(src.Pixels() == dst.Pixels());
  RenderTexture small(kT, kT);
  cmd.Clear();
  cmd.CopyTexture(&src, &small, {0, 0, 4, 4});
  EXPECT_FALSE(device.Execute(cmd));
  EXPECT_NE(device.lastError().find("sizes"), std::string::npos);
}

TEST_F(PaintFixture, CommandsThatCannotRunSaySoAndLeaveTheTarget) {
  RenderTexture target = Target(8, 8);
  RenderTexture small(4, 4);
  MeshRenderer* r = Renderer(UvQuads({{{0, 0}, {1, 1}}}));
  Material unknown("NoSuchShader");
  // This renderer never gets a mesh, and the error must name its object, "bare".
  auto* bare = w->CreateObject("bare").AddComponent<MeshRenderer>();
  RenderTexture released(8, 8);
  released.Release();

  struct Case {
    std::function<void()> record;
    const char* says;
  };
  // Each entry pairs commands that must fail with a word the error has to contain. Inside the
  // lambdas, record is the fixture's material, not the struct's member. The mesh has a single
  // submesh, so index 3 is out of range.
  const Case cases[] = {
      {[&] { cmd.DrawRenderer(r, &record); }, "no render target"},
      {[&] { cmd.SetRenderTarget(&target), cmd.DrawRenderer(r, &unknown); }, "NoSuchShader"},
      {[&] { cmd.SetRenderTarget(&target), cmd.DrawRenderer(bare, &record); }, "bare"},
      {[&] { cmd.SetRenderTarget(&target), cmd.DrawRenderer(r, &record, 3); }, "submesh"},
      {[&] { cmd.SetRenderTarget(&released), cmd.DrawRenderer(r, &record); }, "released"},
      {[&] { cmd.CopyTexture(&small, &target); }, "sizes"},
      {[&] { cmd.Blit(&released, &target); }, "released"},
  };
  for (const Case& c : cases) {
    // Starts each case from an empty buffer, so a target set by one case cannot rescue the next.
    cmd.Clear();
    c.record();
    EXPECT_FALSE(device.Execute(cmd)) << c.says;
    EXPECT_NE(device.lastError().find(c.says), std::string::npos) << device.lastError();
  }
  // Not one of the failed commands may have reached the kernel, even in part.
  for (int h : hits) EXPECT_EQ(h, 0);
  EXPECT_EQ(target.GetPixel(4, 4), Color(0, 0, 0, 0));

  // A failing command does not stop the ones after it.
  cmd.Clear();
  cmd.SetRenderTarget(&target);
  cmd.DrawRenderer(r, &unknown);
  cmd.DrawRenderer(r, &record);
  // One failure makes the whole run report false, even though the last draw worked, so false does
  // not mean that the target is unchanged.
  EXPECT_FALSE(device.Execute(cmd));
  EXPECT_EQ(target.GetPixel(4, 4), Color(1, 1, 1, 1));
}

}  // namespace
}  // namespace hue
