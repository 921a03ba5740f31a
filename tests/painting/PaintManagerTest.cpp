#include "painting/PaintManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "painting/PaintFixture.h"
#include "painting/PaintKernel.h"

namespace hue {
namespace {

using test::PaintFixture;

class PaintManagerTest : public PaintFixture {
 public:
  // Lets the refresh the manager starts at its creation run out.
  void SettleCreationRefresh() { w.Run(0.5f); }
};

// Bytes of a texel.
struct Rgba {
  int r, g, b, a;
};
Rgba At(const RenderTexture& t, int x, int y) {
  const uint8_t* p = t.Texel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(PaintManagerTest, CreationMakesTheMaterialsAndCommandBufferAndStaysTheOneInstance) {
  EXPECT_EQ(PaintManager::instance.get(), manager);
  EXPECT_TRUE(pm().Initialized);
  ASSERT_TRUE(pm().paintMaterial && pm().extendMaterial);
  EXPECT_EQ(pm().paintMaterial->shader(), "Paint");
  EXPECT_EQ(pm().extendMaterial->shader(), "ExtendIslands");
  EXPECT_EQ(pm().command.name, "CommmandBuffer - PaintManager");
  EXPECT_NE(pm().device().FindKernel("Paint"), nullptr);
  EXPECT_NE(pm().device().FindKernel("ExtendIslands"), nullptr);

  SceneObject& second = w->CreateObject("PaintManager (2)");
  PaintManager* other = second.AddComponent<PaintManager>();
  EXPECT_EQ(PaintManager::instance.get(), manager);
  EXPECT_EQ(other->paintMaterial, nullptr);
  ObjectHandle secondHandle(&second);
  w.Step();
  EXPECT_FALSE(secondHandle) << "the second manager's object is destroyed";
  EXPECT_EQ(PaintManager::instance.get(), manager);

  w.Reset();
  EXPECT_EQ(PaintManager::instance.get(), nullptr) << "a world teardown clears the instance";
}

TEST_F(PaintManagerTest, StrokeColoursExactlyTheTexelsWithinTheRadius) {
  Paintable* road = Road();
  const Vec3 centre{0.3f, 0, 2.7f};
  const float radius = 1.5f;
  pm().paint(road, centre, radius, 1, 1, Color(0, 0.5f, 1, 1));
  EXPECT_TRUE(pm().command.empty());
  const RenderTexture& mask = *road->getMask();
  int inside = 0;
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const float d = Distance(RoadTexel(x, y), centre);
      const Rgba m = At(mask, x, y);
      if (d < radius - 0.01f) {
        ++inside;
        ASSERT_TRUE(m.r == 0 && m.g == 128 && m.b == 255 && m.a == 255) << x << "," << y << " at " << d;
      } else if (d > radius + 0.01f) {
        ASSERT_EQ(m.a + m.r + m.g + m.b, 0) << x << "," << y << " at " << d;
      }
    }
  // The disc's area in texels: pi r^2 over the texel's world area.
  const float texelArea = (4.0f / N) * (20.0f / N);
  EXPECT_NEAR(inside, kPi * radius * radius / texelArea, 0.02 * inside);
  // The support holds the same paint for the next stroke; the shown texture too (one island).
  EXPECT_TRUE(mask.Pixels() == road->getSupport()->Pixels());
  EXPECT_TRUE(mask.Pixels() == road->getExtend()->Pixels());
}

// The fall-off curve is ours to choose, so this holds any sound brush to what a designer
// relies on: full strength at the centre, nothing from the radius on, never more paint
// farther out, a harder brush never softer anywhere, and strength a plain factor.
TEST_F(PaintManagerTest, HardnessShapesAndStrengthScalesTheFalloff) {
  const float radius = 2;
  int cx = 0, cy = 0, edge = 0, past = 0, half = 0;
  RoadTexelAt({0, 0, 0}, cx, cy);
  RoadTexelAt({0, 0, radius * 0.97f}, cx, edge);
  RoadTexelAt({0, 0, radius * 1.02f}, cx, past);
  RoadTexelAt({0, 0, radius * 0.5f}, cx, half);
  // The stroke's weight along the texel column from the centre outward.
  auto profile = [&](float hardness, float strength) {
    Paintable* road = Road();
    pm().paint(road, {0, 0, 0}, radius, hardness, strength, std::nullopt);
    std::vector<float> weights;
    for (int k = cy; k < N; ++k) {
      const Rgba m = At(*road->getMask(), cx, k);
      EXPECT_EQ(m.r, m.a) << "opaque red, premultiplied";
      EXPECT_EQ(m.g + m.b, 0);
      weights.push_back(m.a / 255.0f);
    }
    w->Destroy(road->gameObject());
    w.Step();
    return weights;
  };
  auto sum = [](const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0f); };
  const size_t atHalf = static_cast<size_t>(half - cy), atEdge = static_cast<size_t>(edge - cy),
               atPast = static_cast<size_t>(past - cy);

  const float hardnesses[] = {0.0f, 0.3f, 0.6f, 1.0f};
  std::vector<float> softer;
  for (float hardness : hardnesses) {
    SCOPED_TRACE(hardness);
    const std::vector<float> full = profile(hardness, 0.8f);
    EXPECT_NEAR(full[0], 0.8f, 1.5f / 255);
    for (size_t k = 1; k < full.size(); ++k) ASSERT_LE(full[k], full[k - 1]) << "texel row " << cy + k;
    for (size_t k = atPast; k < full.size(); ++k) ASSERT_EQ(full[k], 0) << "texel row " << cy + k;
    const std::vector<float> weak = profile(hardness, 0.4f);
    for (size_t k = 0; k < full.size(); ++k) ASSERT_NEAR(weak[k], full[k] / 2, 1.5f / 255) << "texel row " << cy + k;
    if (!softer.empty()) {
      for (size_t k = 0; k < full.size(); ++k) ASSERT_GE(full[k], softer[k]) << "texel row " << cy + k;
      EXPECT_GT(sum(full), sum(softer) + 1) << "a harder brush lays down clearly more paint";
    }
    softer = full;
  }
  // The ends of the range: a soft brush thins out from the centre, a hard one is a disc.
  const std::vector<float> soft = profile(0, 1), hard = profile(1, 1);
  EXPECT_LT(soft[atHalf], 0.9f);
  EXPECT_GT(soft[atHalf], 0.1f);
  EXPECT_EQ(hard[atHalf], 1);
  EXPECT_EQ(hard[atEdge], 1);
}

// A fallen figure's splat reads as thrown paint, not a soft pool: a crisp blot whose rim
// wanders in and out around the circle, and droplets flung clear of it, all in the
// stroke's colour and within its reach; one seed, one shape, another seed another.
TEST_F(PaintManagerTest, ASplatIsACrispWavyBlotWithDropletsAndEachSeedItsOwn) {
  const float radius = 1;
  const Color colour{0, 0.5f, 1, 1};
  auto splat = [&](float seed) {
    Paintable* road = Road();
    pm().splat(road, {0, 0, 0}, radius, SplashBrush::kSplatHardness, 1, colour, seed);
    std::vector<uint8_t> alpha(static_cast<size_t>(N * N));
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        const Rgba m = At(*road->getMask(), x, y);
        alpha[static_cast<size_t>(y * N + x)] = static_cast<uint8_t>(m.a);
        if (m.a == 255) {
          EXPECT_TRUE(m.r == 0 && std::abs(m.g - 128) <= 1 && m.b == 255) << x << "," << y;
        }
        if (m.a > 0) {
          EXPECT_LT(Distance(RoadTexel(x, y), Vec3{}), radius * PaintKernel::kSplatReach + 0.02f) << x << "," << y;
        }
      }
    w->Destroy(road->gameObject());
    w.Step();
    return alpha;
  };
  auto painted = [&](const std::vector<uint8_t>& a, Vec3 p) {
    int x = 0, y = 0;
    RoadTexelAt(p, x, y);
    return x >= 0 && y >= 0 && x < N && y < N && a[static_cast<size_t>(y * N + x)] > 127;
  };
  for (float seed : {0.13f, 0.5f, 0.91f}) {
    SCOPED_TRACE(seed);
    const std::vector<uint8_t> a = splat(seed);
    // The rim: how far the paint reaches from the centre, ray by ray.
    float nearest = 1e9f, farthest = 0;
    int dropletRays = 0;
    for (int k = 0; k < 120; ++k) {
      const float angle = 6.2831853f * static_cast<float>(k) / 120;
      const Vec3 dir{std::cos(angle), 0, std::sin(angle)};
      float r = 0;
      while (painted(a, dir * (r + 0.01f))) r += 0.01f;
      nearest = std::min(nearest, r);
      farthest = std::max(farthest, r);
      // Paint beyond a gap of bare road along the ray: a droplet.
      bool gap = false, beyond = false;
      for (float d = r + 0.02f; d < radius * PaintKernel::kSplatReach; d += 0.01f) {
        const bool p = painted(a, dir * d);
        gap |= !p;
        beyond |= gap && p;
      }
      dropletRays += beyond;
    }
    EXPECT_GT(nearest, 0.35f * radius) << "a blot, not a scatter";
    EXPECT_LE(farthest, radius * 1.05f);
    EXPECT_GT(farthest, nearest * 1.3f) << "the rim wanders, unlike a disc's";
    EXPECT_GE(dropletRays, 4) << "droplets lie clear of the blot";
    // Crisp: few texels of the splat lie in a half-painted rim.
    int soft = 0, any = 0;
    for (uint8_t v : a) {
      any += v > 0;
      soft += v > 25 && v < 230;
    }
    EXPECT_LT(soft * 5, any) << soft << " of " << any << " texels half painted";
  }
  EXPECT_TRUE(splat(0.5f) == splat(0.5f)) << "one seed, one shape";
  EXPECT_FALSE(splat(0.5f) == splat(0.51f)) << "another seed, another shape";
}

TEST_F(PaintManagerTest, StrokesAccumulateThroughTheSupportTexture) {
  Paintable* road = Road();
  int ax = 0, ay = 0, bx = 0, by = 0;
  RoadTexelAt({-1, 0, -5}, ax, ay);
  RoadTexelAt({1, 0, 5}, bx, by);
  pm().paint(road, {-1, 0, -5}, 1, 1, 1, std::nullopt);
  EXPECT_EQ(road->getExtend()->GetPixel(ax, ay), Color(1, 0, 0, 1)) << "no colour paints opaque red";
  pm().paint(road, {1, 0, 5}, 1, 1, 1, Color(0, 0, 1, 1));
  EXPECT_EQ(road->getExtend()->GetPixel(ax, ay), Color(1, 0, 0, 1)) << "the first stroke stays";
  EXPECT_EQ(road->getExtend()->GetPixel(bx, by), Color(0, 0, 1, 1));

  // Half-strength strokes on one spot: half, then three quarters.
  pm().paint(road, {1, 0, 0}, 1, 1, 0.5f, Color(0, 1, 0, 1));
  int gx = 0, gy = 0;
  RoadTexelAt({1, 0, 0}, gx, gy);
  EXPECT_NEAR(At(*road->getMask(), gx, gy).a, 128, 1);
  pm().paint(road, {1, 0, 0}, 1, 1, 0.5f, Color(0, 1, 0, 1));
  EXPECT_NEAR(At(*road->getMask(), gx, gy).a, 191, 1);
  EXPECT_NEAR(At(*road->getMask(), gx, gy).g, 191, 1);
}

TEST_F(PaintManagerTest, StrokeRightAfterInitTexturesPaintsNormally) {
  Paintable* road = Road();
  EXPECT_EQ(pm().paintMaterial->GetFloat("_PrepareUV"), 1.0f);
  pm().paint(road, {0, 0, 0}, 0.5f, 1, 1, std::nullopt);
  EXPECT_EQ(pm().paintMaterial->GetFloat("_PrepareUV"), 0.0f);
  const int painted = CountPainted(*road->getMask());
  EXPECT_GT(painted, 0);
  EXPECT_LT(painted, N * N / 100) << "a brush, not the island marking";
  EXPECT_EQ(pm().paintMaterial->GetTexture("_MainTex"), road->getSupport());
  EXPECT_EQ(pm().extendMaterial->GetTexture("_UVIslands"), road->getUVIslands());
  EXPECT_EQ(pm().extendMaterial->GetFloat("_OffsetUV"), road->extendsIslandOffset);
  EXPECT_EQ(pm().paintMaterial->GetVector("_PainterPosition").w, 0.0f);
}

// A level start refreshes every road: the map of a mesh is made once and kept by the
// manager, even while no surface holds it (the old level gone, the new one not built).
TEST_F(PaintManagerTest, AMeshsIslandMapIsMadeOnceAndKeptWhileNoSurfaceHoldsIt) {
  Paintable* road = Road();
  std::weak_ptr<RenderTexture> map = road->uvIslandsRenderTexture;
  ASSERT_EQ(CountPainted(*map.lock()), N * N);
  road->Refresh();  // the road was the map's only holder, and lets go of it first
  EXPECT_EQ(road->uvIslandsRenderTexture, map.lock());
  w->Destroy(road->gameObject());
  w.Step();
  ASSERT_FALSE(map.expired()) << "the manager keeps the map";
  pm().paintMaterial->SetFloat("_PrepareUV", 0.0f);
  Paintable* next = Road({0, 0, 30});
  EXPECT_EQ(next->uvIslandsRenderTexture, map.lock());
  EXPECT_EQ(pm().paintMaterial->GetFloat("_PrepareUV"), 0.0f) << "no island pass ran";
  // Another mesh is another map.
  Paintable* other = Surface(MeshBuilder::Plane({4, 20}, 1, 11));
  EXPECT_NE(other->uvIslandsRenderTexture, map.lock());
}

TEST_F(PaintManagerTest, StrokesOnTwoSurfacesLandOnTheirOwnOnlyAndMissingSurfacesTakeNone) {
  Paintable* a = Road({0, 0, 0});
  Paintable* b = Road({10, 0, 0});
  pm().paint(a, {0, 0, 0}, 1, 1, 1, Color(1, 1, 0, 1));
  pm().paint(b, {10, 0, 3}, 1, 1, 1, Color(0, 1, 1, 1));
  int x = 0, y = 0;
  RoadTexelAt({0, 0, 0}, x, y);
  EXPECT_EQ(a->getExtend()->GetPixel(x, y), Color(1, 1, 0, 1));
  EXPECT_EQ(b->getExtend()->Texel(x, y)[3], 0);
  RoadTexelAt({10, 0, 3}, x, y, {10, 0, 0});
  EXPECT_EQ(b->getExtend()->GetPixel(x, y), Color(0, 1, 1, 1));
  EXPECT_EQ(a->getExtend()->Texel(x, y)[3], 0);

  // A point nowhere near a surface leaves it as it is; no surface at all paints nothing.
  const int before = CountPainted(*a->getMask());
  pm().paint(a, {10, 0, 3}, 1, 1, 1, std::nullopt);
  EXPECT_EQ(CountPainted(*a->getMask()), before);
  EXPECT_TRUE(pm().lastBrushRects().empty());
  pm().paint(nullptr, {0, 0, 0}, 1, 1, 1, std::nullopt);
  EXPECT_TRUE(pm().command.empty());
}

// Two quads as separate UV islands, side by side in UV with a gutter of kGap texels
// between them, but far apart in the world: island A covers texel columns 256..511,
// island B starts at 512 + kGap.
constexpr int kGap = 4;
Mesh TwoIslands() {
  Mesh m;
  auto quad = [&m](float u0, float u1, float x0) {
    const uint32_t b = static_cast<uint32_t>(m.positions.size());
    m.positions.insert(m.positions.end(), {{x0, 0, 0}, {x0, 0, 1}, {x0 + 1, 0, 1}, {x0 + 1, 0, 0}});
    m.uvs.insert(m.uvs.end(), {{u0, 0.25f}, {u0, 0.5f}, {u1, 0.5f}, {u1, 0.25f}});
    m.indices.insert(m.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  };
  quad(0.25f, 0.5f, 0);
  quad((512.0f + kGap) / 1024, (768.0f + kGap) / 1024, 10);
  m.RecalculateNormals();
  m.MarkChanged();
  return m;
}

TEST_F(PaintManagerTest, IslandExtensionPushesPaintIntoTheGutterButNotIntoTheNextIsland) {
  struct Case {
    float offset;
    int gutterPainted;  // columns 512.. that take A's paint
  };
  // With the reach past half the gutter, the texels nearer B take B's (empty) paint.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 2}};
  for (const Case& c : cases) {
    Paintable* s = Surface(TwoIslands(), {}, nullptr, false);
    s->extendsIslandOffset = c.offset;
    s->Refresh();
    const int row = 384;
    ASSERT_GE(s->getUVIslands()->Texel(511, row)[3], 128);
    ASSERT_EQ(s->getUVIslands()->Texel(512, row)[3], 0);
    ASSERT_GE(s->getUVIslands()->Texel(512 + kGap, row)[3], 128);

    // A hard stroke on A's edge that faces B in UV.
    pm().paint(s, {1, 0, 0.5f}, 0.3f, 1, 1, Color(0, 1, 0, 1));
    const RenderTexture& mask = *s->getMask();
    const RenderTexture& shown = *s->getExtend();
    EXPECT_EQ(At(mask, 511, row).a, 255);
    EXPECT_EQ(At(mask, 512, row).a, 0) << "the brush paints inside the island only";
    for (int k = 0; k < kGap; ++k)
      EXPECT_EQ(At(shown, 512 + k, row).g, k < c.gutterPainted ? 255 : 0)
          << "offset " << c.offset << " column " << 512 + k;
    for (int x = 512 + kGap; x < 768 + kGap; ++x) ASSERT_EQ(At(shown, x, row).a, 0) << "island B, column " << x;
    // Inside A the paint passes through unchanged.
    for (int x = 256; x < 512; ++x) ASSERT_EQ(std::memcmp(shown.Texel(x, row), mask.Texel(x, row), 4), 0) << x;
    w->Destroy(s->gameObject());
    w.Step();
  }
}

TEST_F(PaintManagerTest, LocalStrokesMatchFullTexturePasses) {
  // A tilted, unevenly scaled box: six islands, strokes across faces, edges and corners.
  Paintable* s = Surface(MeshBuilder::Box({4, 1, 20}), {1, 2, 3});
  s->transform().SetRotation(Quat::Euler({10, 30, 5}));
  s->transform().SetLocalScale({1, 2, 0.5f});
  s->extendsIslandOffset = 2;
  s->Refresh();

  auto ref = [](const char* n) {
    auto t = std::make_shared<RenderTexture>(N, N);
    t->name = n;
    return t;
  };
  auto refMask = ref("ref mask"), refSupport = ref("ref support"), refShown = ref("ref shown");
  CommandBuffer cmd("reference");
  const Transform& t = s->transform();
  struct Stroke {
    Vec3 local;
    float radius, hardness, strength;
    Color color;
  };
  const Stroke strokes[] = {
      {{0, 0.5f, 3}, 0.8f, 0.4f, 0.4f, {1, 0, 0, 1}},
      {{2, 0.5f, -10}, 1.5f, 0.1f, 0.9f, {0, 1, 0, 1}},
      {{2, 0, 0}, 0.6f, 1, 1, {0, 0, 1, 1}},
      {{-2, -0.5f, 10}, 3, 0.5f, 0.7f, {1, 1, 0, 1}},
      {{0, 0.5f, 3.2f}, 0.8f, 0.4f, 0.4f, {0, 1, 1, 1}},
      {{30, 30, 30}, 1, 1, 1, {1, 0, 1, 1}},
  };
  for (const Stroke& st : strokes) {
    const Vec3 p = t.TransformPoint(st.local);
    pm().paint(s, p, st.radius, st.hardness, st.strength, st.color);
    // The same stroke as full passes on the reference set.
    pm().paintMaterial->SetTexture("_MainTex", refSupport);
    cmd.SetRenderTarget(refMask.get());
    cmd.DrawRenderer(s->getRenderer(), pm().paintMaterial.get());
    cmd.CopyTexture(refMask.get(), refSupport.get());
    cmd.Blit(refMask.get(), refShown.get(), pm().extendMaterial.get());
    ASSERT_TRUE(pm().device().Execute(cmd)) << pm().device().lastError();
    cmd.Clear();
    ASSERT_TRUE(s->getMask()->Pixels() == refMask->Pixels()) << "mask " << st.local.x;
    ASSERT_TRUE(s->getExtend()->Pixels() == refShown->Pixels()) << "shown " << st.local.x;
  }
  EXPECT_GT(CountPainted(*s->getExtend()), CountPainted(*s->getMask())) << "the gutters took paint";
}

TEST_F(PaintManagerTest, RefreshSequenceWaitsAFifthOfASecondThenRefreshesActiveSurfacesOnly) {
  Paintable* road = Road();
  Paintable* hidden = Road({10, 0, 0});
  Paintable* off = Road({20, 0, 0});
  SettleCreationRefresh();
  hidden->gameObject().SetActive(false);
  off->SetEnabled(false);
  RenderTexture* hiddenMask = hidden->getMask();
  RenderTexture* offMask = off->getMask();
  pm().paint(road, {0, 0, 0}, 1, 1, 1, std::nullopt);
  RenderTexture* before = road->getMask();

  pm().Restart();
  w.Step(11);  // 0.183 s
  EXPECT_EQ(road->getMask(), before);
  EXPECT_GT(CountPainted(*road->getExtend()), 0);
  w.Step(2);  // 0.217 s
  EXPECT_NE(road->getMask(), before);
  EXPECT_EQ(CountPainted(*road->getExtend()), 0) << "the road refresh wipes the paint";
  EXPECT_EQ(hidden->getMask(), hiddenMask) << "inactive surfaces are skipped";
  EXPECT_EQ(off->getMask(), offMask) << "disabled surfaces are skipped";

  // Two runs started close together each refresh once.
  pm().Restart();
  w.Step(6);
  pm().Restart();
  RenderTexture* first = road->getMask();
  w.Step(7);  // the first run's time is up
  RenderTexture* second = road->getMask();
  EXPECT_NE(second, first);
  w.Step(6);  // the second run's
  EXPECT_NE(road->getMask(), second);
  RenderTexture* last = road->getMask();
  w.Run(1);
  EXPECT_EQ(road->getMask(), last) << "no run left";
}

TEST_F(PaintManagerTest, CreationRunsTheRefreshSequenceForTheFirstSurfaces) {
  Paintable* road = Road({}, /*refreshNow=*/false);
  w.Step();  // its own first-frame refresh
  RenderTexture* before = road->getMask();
  ASSERT_NE(before, nullptr);
  w.Run(0.1f);
  EXPECT_EQ(road->getMask(), before);
  w.Run(0.15f);
  EXPECT_NE(road->getMask(), before);
}

}  // namespace
}  // namespace hue
