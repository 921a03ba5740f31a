/*
 * Checks the render data model without drawing a frame: meshes built from JSON, materials with
 * typed properties, per-renderer overrides, blend shapes, line points and the component type
 * registry. The JSON tests pass literals through the same loaders, either unwrapping the result
 * with test::Must or taking its error text with test::ErrorOf. The renderer tests create
 * components in a TestWorld and read back the effective value with FindProperty, so they test
 * which source wins and not merely what was stored. Most mesh checks work on raw positions,
 * indices and UVs, with expected numbers worked out from the shape's size.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/PlatformTypes.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshBuilder.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

// The path is only a label here, since the text is already in memory. Callers assert the returned
// pointer before using it.
std::shared_ptr<Mesh> Load(const char* text) { return test::Must(MeshFromJson(Json::parse(text), "meshes/test.json")); }

// Counts, on a fine grid of UV samples, how many triangles hold each sample strictly
// inside; shared edges count for neither side.
int MaxUvCoverage(const Mesh& m, int n, float* coveredFraction) {
  // One counter per sample, stored row by row as y * n + x. n must be positive, or the covered
  // fraction would divide zero by zero. The cast comes first so that the product is computed in
  // size_t.
  std::vector<int> hits(static_cast<size_t>(n) * n, 0);
  // Written as k + 3 <= size because size() - 3 would wrap round to a huge unsigned value on an
  // empty list.
  for (size_t k = 0; k + 3 <= m.indices.size(); k += 3) {
    Vec2 a = m.uvs[m.indices[k]], b = m.uvs[m.indices[k + 1]], c = m.uvs[m.indices[k + 2]];
    // Twice the signed area of the triangle; the sign tells which way it winds in UV space.
    float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // Swapping two corners reverses the winding, so the inside is on the positive side of all
    // three edges. Mirrored UVs are therefore counted like any others.
    if (area < 0) std::swap(b, c), area = -area;
    // A triangle with no area holds no sample, and a zero-length edge would make the lambda below
    // divide by zero.
    if (area < 1e-12f) continue;
    // Signed distance of (x, y) from the line through p and q, positive on the left. Dividing by
    // the edge length makes one tolerance fit long and short edges alike.
    auto edge = [](Vec2 p, Vec2 q, float x, float y) {
      const float len = (q - p).Length();
      return ((q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x)) / len;
    };
    // Only the cells around the triangle's bounding box are visited, widened by one against
    // rounding and clamped to the grid. With n = 384, x from 0.5 to 1.0 gives cells 191 to 383,
    // the upper 385 being clamped.
    const int x0 = std::max(0, static_cast<int>(std::min({a.x, b.x, c.x}) * n) - 1);
    const int x1 = std::min(n - 1, static_cast<int>(std::max({a.x, b.x, c.x}) * n) + 1);
    const int y0 = std::max(0, static_cast<int>(std::min({a.y, b.y, c.y}) * n) - 1);
    const int y1 = std::min(n - 1, static_cast<int>(std::max({a.y, b.y, c.y}) * n) + 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        // Samples sit at cell centres, so with n = 384 the first is at 0.5 / 384, about 0.0013.
        const float sx = (x + 0.5f) / n, sy = (y + 0.5f) / n;
        const float eps = 1e-6f;
        // The tolerance also drops samples that rounding would otherwise put inside both triangles
        // along a common edge, which would look like an overlap.
        if (edge(a, b, sx, sy) > eps && edge(b, c, sx, sy) > eps && edge(c, a, sx, sy) > eps)
          ++hits[static_cast<size_t>(y) * n + x];
      }
  }
  int most = 0, covered = 0;
  for (int h : hits) {
    most = std::max(most, h);
    // The comparison adds 1 for a sample hit at least once, however many triangles hold it.
    covered += h > 0;
  }
  *coveredFraction = static_cast<float>(covered) / static_cast<float>(hits.size());
  // 1 means that no sample is shared, 2 or more means an overlap, and 0 means that nothing was
  // covered.
  return most;
}

TEST(MeshBuilder, PrimitiveUvLayoutsAreInsideTheSquareAndDoNotOverlap) {
  struct Case {
    const char* json;
    // Least fraction of the samples that must be covered. Without this floor, a layout shrunk to a
    // tiny corner would still pass the overlap check.
    float minCoverage;
  };
  // Two rows are edge cases. The capsule with height 1 and radius 0.5 is exactly two radii tall,
  // leaving no straight section. The composite's cylinder has one negative scale axis, which
  // mirrors it and would turn its triangles inside out unless the winding is corrected.
  const Case cases[] = {
      {R"({"shape": "box", "size": [1, 2, 3]})", 0.8f},
      {R"({"shape": "plane", "size": [4, 20], "segments": [2, 5]})", 0.99f},
      {R"({"shape": "sphere", "radius": 0.5, "segments": 16, "rings": 8})", 0.85f},
      {R"({"shape": "cylinder", "radius": 0.5, "height": 2, "segments": 16})", 0.7f},
      {R"({"shape": "cone", "radius": 1.5, "height": 2, "segments": 16})", 0.4f},
      {R"({"shape": "capsule", "radius": 0.5, "height": 3, "segments": 16, "rings": 4})", 0.9f},
      {R"({"shape": "capsule", "radius": 0.5, "height": 1})", 0.9f},
      {R"({"shape": "composite", "parts": [{"shape": "box"}, {"shape": "sphere", "position": [0, 1, 0]},
          {"shape": "cylinder", "rotation": [90, 0, 0], "scale": [1, -1, 1], "submesh": 1}]})",
       0.35f},
  };
  for (const Case& c : cases) {
    // Adds the case's JSON to any failure below, since all cases share the same assertions.
    SCOPED_TRACE(c.json);
    auto m = Load(c.json);
    ASSERT_TRUE(m);
    EXPECT_TRUE(test::Ok(m->Validate()));
    // With no indices the winding loop below would pass without checking anything.
    ASSERT_FALSE(m->indices.empty());
    for (Vec2 uv : m->uvs) {
      EXPECT_GE(uv.x, 0.0f);
      EXPECT_LE(uv.x, 1.0f);
      EXPECT_GE(uv.y, 0.0f);
      EXPECT_LE(uv.y, 1.0f);
    }
    float covered = 0;
    // Exactly 1 is required over 384 x 384 samples, so both overlapping and wholly empty layouts
    // fail.
    EXPECT_EQ(MaxUvCoverage(*m, 384, &covered), 1);
    EXPECT_GE(covered, c.minCoverage);
    // Every triangle faces out: its winding agrees with its vertex normals.
    for (size_t k = 0; k + 3 <= m->indices.size(); k += 3) {
      const uint32_t a = m->indices[k], b = m->indices[k + 1], cc = m->indices[k + 2];
      // The cross product of two edges points along the face normal given by the winding, and its
      // length is twice the triangle's area.
      const Vec3 n = Cross(m->positions[b] - m->positions[a], m->positions[cc] - m->positions[a]);
      // The comparison is strict, so a triangle with no area fails too, as its cross product is
      // zero. The three normals are summed because on curved shapes they differ from corner to
      // corner.
      ASSERT_GT(Dot(n, m->normals[a] + m->normals[b] + m->normals[cc]), 0) << "triangle " << k / 3;
    }
  }
}

TEST(MeshBuilder, BoxFacesAreSeparateIslandsWithAGap) {
  Mesh box = MeshBuilder::Box({1, 1, 1});
  // Six faces with four vertices each: corners are not shared between faces. The loop below relies
  // on face f owning vertices f * 4 to f * 4 + 3.
  ASSERT_EQ(box.vertexCount(), 24);
  struct Box2 {
    float x0, y0, x1, y1;
  };
  std::vector<Box2> faces;
  for (int f = 0; f < 6; ++f) {
    // Starts inverted, with the minimum at 1 and the maximum at 0, so the first UV inside the unit
    // square sets all four sides.
    Box2 b{1, 1, 0, 0};
    for (int v = 0; v < 4; ++v) {
      Vec2 uv = box.uvs[static_cast<size_t>(f * 4 + v)];
      b = {std::min(b.x0, uv.x), std::min(b.y0, uv.y), std::max(b.x1, uv.x), std::max(b.y1, uv.y)};
    }
    faces.push_back(b);
  }
  // Each island is inset on its own side, so two neighbours are at least two insets apart; 1e-5
  // allows for float rounding.
  const float gap = 2 * MeshBuilder::kIslandInset - 1e-5f;
  for (int i = 0; i < 6; ++i)
    for (int j = i + 1; j < 6; ++j) {
      const Box2 &a = faces[static_cast<size_t>(i)], &b = faces[static_cast<size_t>(j)];
      // Two rectangles are apart as soon as a full gap separates them along one axis, in either
      // order.
      const bool apart = a.x1 + gap <= b.x0 || b.x1 + gap <= a.x0 || a.y1 + gap <= b.y0 || b.y1 + gap <= a.y0;
      EXPECT_TRUE(apart) << "faces " << i << " and " << j;
    }
  EXPECT_EQ(box.bounds().min, Vec3(-0.5f, -0.5f, -0.5f));
  EXPECT_EQ(box.bounds().max, Vec3(0.5f, 0.5f, 0.5f));
}

TEST(MeshBuilder, CompositeGroupsPartsBySubmeshAndBuildsBlendShapes) {
  auto m = Load(R"({"shape": "composite", "name": "Piece",
    "parts": [{"shape": "box", "size": [2, 1, 1]},
              {"shape": "box", "size": [1, 1, 1], "position": [0, 2, 0], "submesh": 1}],
    "blendShapes": [{"name": "Pressed", "offset": [0, -1, 0], "scale": [1, 0.5, 1], "parts": [1]}]})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, "Piece");
  ASSERT_EQ(m->subMeshCount(), 2);
  // A box has 6 faces of 2 triangles, so 36 indices; the second part's range therefore starts at
  // 36.
  EXPECT_EQ(m->submeshes[0].indexCount, 36);
  EXPECT_EQ(m->submeshes[1].indexStart, 36);
  EXPECT_EQ(m->submeshes[1].indexCount, 36);
  // Indices count from the start of the whole mesh, not of the submesh, and the first box takes
  // vertices 0 to 23.
  for (int k = 0; k < 36; ++k) EXPECT_GE(m->indices[static_cast<size_t>(36 + k)], 24u);  // the second part's vertices
  // The second box is 1 high and centred at y = 2, so its top is at 2.5.
  EXPECT_EQ(m->bounds().max.y, 2.5f);
  ASSERT_EQ(m->GetBlendShapeIndex("Pressed"), 0);
  const auto& d = m->blendShapes[0].deltas;
  EXPECT_EQ(d[0], Vec3{});  // the first part does not move
  // A top vertex of the second part (y = 2.5) squashes toward y = 2 and drops by 1.
  for (int v = 24; v < 48; ++v) {
    const Vec3 p = m->positions[static_cast<size_t>(v)];
    // Scaling is about the part's own position, y = 2, and the offset comes after it. A top vertex
    // goes from 2.5 to 2.25 and then 1.25, a delta of -1.25; a bottom one goes from 1.5 to 1.75
    // and then 0.75, a delta of -0.75.
    EXPECT_NEAR(d[static_cast<size_t>(v)].y, (2 + (p.y - 2) * 0.5f) - p.y - 1, 1e-5f);
    EXPECT_EQ(d[static_cast<size_t>(v)].x, 0.0f);
  }
}

TEST(MeshBuilder, BadMeshAssetsNameWhatIsWrong) {
  struct Case {
    const char* json;
    // A fragment that the error must contain: the place in the JSON, the member and the start of
    // the reason. Several stop short of the full wording.
    const char* says;
  };
  // The nested composite also has an empty parts list, yet the error must name its shape. The
  // blend shape that names part 3 belongs to a composite with one part, hence the range from 0 to
  // 0.
  const Case cases[] = {
      {R"([1, 2])", "(root): expected an object, found a list of 2"},
      {R"({"size": [1, 1, 1]})", "(root): shape: missing"},
      {R"({"shape": "pyramid"})", "(root): shape: bad value \"pyramid\": not one of box, plane"},
      {R"({"shape": "box", "colour": 1})", "(root): colour: unknown member"},
      {R"({"shape": "box", "size": [1, -1, 1]})", "(root): size: bad value [1,-1,1]: each number must be from"},
      {R"({"shape": "box", "size": [1, 1]})", "(root): size: expected a list of 3 numbers, found a list of 2"},
      {R"({"shape": "sphere", "segments": 2})", "(root): segments: bad value 2: must be from 3 to 256"},
      {R"({"shape": "sphere", "radius": "big"})", "(root): radius: expected a number, found a string"},
      {R"({"shape": "capsule", "radius": 1, "height": 1})", "(root): height: bad value 1.0: a capsule is at least"},
      {R"({"shape": "composite", "parts": []})", "(root): parts: expected a list of at least 1, found a list of 0"},
      {R"({"shape": "composite", "parts": [{"shape": "composite", "parts": []}]})",
       "parts[0]: shape: bad value \"composite\": a composite cannot be a part"},
      {R"({"shape": "composite", "parts": [{"shape": "box", "scale": [1, 0, 1]}]})",
       "parts[0]: scale: bad value [1,0,1]: no axis may be 0"},
      {R"({"shape": "composite", "parts": [{"shape": "box", "submesh": -1}]})",
       "parts[0]: submesh: bad value -1: must be from 0 to 63"},
      {R"({"shape": "box", "blendShapes": [{"offset": [0, 1, 0]}]})", "blendShapes[0]: name: missing"},
      {R"({"shape": "box", "blendShapes": [{"name": "A", "parts": [0]}]})",
       "blendShapes[0]: parts: bad value [0]: needs a composite"},
      {R"({"shape": "composite", "parts": [{"shape": "box"}], "blendShapes": [{"name": "A", "parts": [3]}]})",
       "blendShapes[0]: parts: bad value [3]: each must be from 0 to 0"},
      {R"({"shape": "box", "blendShapes": [{"name": "A"}, {"name": "A"}]})",
       "blendShapes[1]: name: bad value \"A\": a second shape"},
  };
  for (const Case& c : cases) {
    std::string error = test::ErrorOf(MeshFromJson(Json::parse(c.json), "meshes/bad.json"));
    // rfind with position 0 can match only at the start, so this is a prefix test: the asset path
    // must come first.
    EXPECT_EQ(error.rfind("meshes/bad.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.json << " gave: " << error;
  }
}

TEST(Material, ReadsTypedPropertiesAndRejectsBadOnes) {
  auto m = test::Must(MaterialFromJson(Json::parse(R"({"name": "Road", "shader": "Lit", "floats": {"_FillPos": 0.25},
      "colors": {"_BaseColor": "#FF000080", "_EmissionColor": [2, 1, 0]},
      "vectors": {"_MainTexTiling": [3, 1]}, "textures": {"_MaskTexture": null}})"),
                                       "materials/Road.json"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, "Road");
  EXPECT_EQ(m->shader(), "Lit");
  EXPECT_EQ(m->GetFloat("_FillPos"), 0.25f);
  // The last two hex digits are alpha: 0x80 is 128, so 128 / 255, about 0.5.
  EXPECT_EQ(m->GetColor("_BaseColor"), Color(1, 0, 0, 128 / 255.0f));
  // A list of three numbers gets alpha 1, and channels above 1 are kept rather than clamped.
  EXPECT_EQ(m->GetColor("_EmissionColor"), Color(2, 1, 0, 1));
  // Components that are not given become 0.
  EXPECT_EQ(m->GetVector("_MainTexTiling"), Vec4(3, 1, 0, 0));
  // A null texture still declares the property, which is how it differs from a name that was never
  // set.
  EXPECT_TRUE(m->HasProperty("_MaskTexture"));
  EXPECT_EQ(m->GetTexture("_MaskTexture"), nullptr);
  EXPECT_FALSE(m->HasProperty("_Nothing"));

  auto tex = std::make_shared<RenderTexture>(2, 2);
  // The third argument turns a texture name into a texture. A null result means that the name is
  // unknown.
  auto withTex = test::Must(MaterialFromJson(Json::parse(R"({"shader": "Unlit", "textures": {"_MainTex": "Logo"}})"),
                                             "materials/Logo.json",
                                             [&](std::string_view n) { return n == "Logo" ? tex : nullptr; }));
  ASSERT_TRUE(withTex);
  EXPECT_EQ(withTex->GetTexture("_MainTex"), tex.get());

  // The row with the texture "Missing" is loaded without a lookup function and must still give an
  // ordinary error.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"floats": {}})", "(root): shader: missing"},
      {R"({"shader": "Lit", "floats": {"_A": "x"}})", "floats: _A: expected a number, found a string"},
      {R"({"shader": "Lit", "colors": {"_C": [1, 1]}})", "colors: _C: expected a colour"},
      {R"({"shader": "Lit", "colors": {"_C": [-1, 0, 0]}})",
       "colors: _C: bad value [-1,0,0]: channels must be from 0 to 100"},
      {R"({"shader": "Lit", "colors": {"_C": "#12345G"}})", "colors: _C: bad value \"#12345G\": not a hex colour"},
      {R"({"shader": "Lit", "vectors": {"_V": [1]}})",
       "vectors: _V: expected a list of 2 to 4 numbers, found a list of 1"},
      {R"({"shader": "Lit", "textures": {"_T": "Missing"}})", "textures: _T: bad value \"Missing\": no such texture"},
      {R"({"shader": "Lit", "colours": {}})", "(root): colours: unknown member"},
  };
  for (auto& [json, says] : bad) {
    std::string error = test::ErrorOf(MaterialFromJson(Json::parse(json), "materials/bad.json"));
    EXPECT_EQ(error.rfind("materials/bad.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(says), std::string::npos) << json << " gave: " << error;
  }
}

struct RendererFixture : ::testing::Test {
  test::TestWorld w;
  // One material is shared by all renderers of a test. GoogleTest builds a new fixture for each
  // test, so changes to it do not carry over.
  std::shared_ptr<Material> shared = std::make_shared<Material>("Lit");
  int baseColor = Shader::PropertyToID("_BaseColor");
  int fill = Shader::PropertyToID("_FillPos");
  // Every slot gets the same pointer, not a copy, so a change to the shared material shows in all
  // slots that have no override.
  MeshRenderer* Make(const char* name, int materials = 1) {
    auto* r = w->CreateObject(name).AddComponent<MeshRenderer>();
    for (int i = 0; i < materials; ++i) r->materials.push_back(shared);
    return r;
  }
  // Known starting values, white and 0.5, which differ from all the overrides the tests write.
  void SetUp() override {
    shared->name = "Shared";
    shared->SetColor(baseColor, Color(1, 1, 1, 1));
    shared->SetFloat(fill, 0.5f);
  }
};

// Follows the lookup order: the block for a material index first, then the renderer-wide block,
// then the material. Renderer b has no block and acts as the control.
TEST_F(RendererFixture, PropertyBlockOverridesTheMaterialForItsRendererOnly) {
  MeshRenderer* a = Make("a", 2);
  MeshRenderer* b = Make("b", 2);
  PropertyBlock block;
  a->GetPropertyBlock(block);
  EXPECT_TRUE(block.isEmpty());
  block.SetColor(baseColor, Color(0, 0, 1, 1));
  a->SetPropertyBlock(block);

  // Read, change one value, write back: the other value stays.
  a->GetPropertyBlock(block);
  block.SetFloat(fill, 0.9f);
  a->SetPropertyBlock(block);
  // Values come back as a Vec4 whatever their type: a colour fills all four components, while a
  // float is read from x.
  EXPECT_EQ(a->FindProperty(baseColor)->value, Vec4(0, 0, 1, 1));
  EXPECT_EQ(a->FindProperty(fill)->value.x, 0.9f);
  EXPECT_EQ(b->FindProperty(baseColor)->value, Vec4(1, 1, 1, 1));
  EXPECT_EQ(shared->GetFloat(fill), 0.5f);

  // A block for material index 1 wins over the renderer-wide one there only.
  PropertyBlock second;
  a->GetPropertyBlock(second, 1);
  // The renderer-wide block already holds two values, but asking for index 1 returns only that
  // index's own block.
  EXPECT_TRUE(second.isEmpty());
  second.SetColor(baseColor, Color(1, 0, 0, 1));
  a->SetPropertyBlock(second, 1);
  EXPECT_EQ(a->FindProperty(baseColor, 1)->value, Vec4(1, 0, 0, 1));
  EXPECT_EQ(a->FindProperty(baseColor, 0)->value, Vec4(0, 0, 1, 1));
  EXPECT_EQ(a->FindProperty(fill, 1)->value.x, 0.9f);  // falls through to the renderer-wide block
  a->GetPropertyBlock(block, 1);
  EXPECT_EQ(block.GetColor(baseColor), Color(1, 0, 0, 1));
  // block held a fill value before this read, so its absence shows that reading replaces the old
  // contents and does not merge in the renderer-wide values.
  EXPECT_FALSE(block.HasProperty(fill));

  // Writing an empty block drops the overrides.
  a->SetPropertyBlock(PropertyBlock{});
  // The two levels are stored separately, so clearing the renderer-wide block is not enough; the
  // one for index 1 must be cleared as well.
  a->SetPropertyBlock(PropertyBlock{}, 1);
  EXPECT_FALSE(a->HasPropertyBlock());
  EXPECT_EQ(a->FindProperty(baseColor, 1)->value, Vec4(1, 1, 1, 1));
}

TEST_F(RendererFixture, OwnMaterialIsCopiedOnFirstUseAndLeavesTheSharedAsset) {
  MeshRenderer* a = Make("a");
  MeshRenderer* b = Make("b");
  EXPECT_EQ(a->sharedMaterial(), shared.get());
  // From this call on, a draws with its own copy, while b still points to the shared one.
  Material* own = a->material();
  ASSERT_NE(own, shared.get());
  EXPECT_EQ(a->material(), own);  // made once
  EXPECT_EQ(own->instanceOwner(), a);
  EXPECT_EQ(own->shader(), "Lit");
  EXPECT_EQ(own->GetFloat(fill), 0.5f);  // starts as a copy
  own->SetColor(baseColor, Color(0, 1, 0, 1));
  EXPECT_EQ(a->FindProperty(baseColor)->value, Vec4(0, 1, 0, 1));
  EXPECT_EQ(shared->GetColor(baseColor), Color(1, 1, 1, 1));
  EXPECT_EQ(b->FindProperty(baseColor)->value, Vec4(1, 1, 1, 1));
  EXPECT_EQ(b->sharedMaterial(), shared.get());
  // The shared asset changes every renderer still using it.
  shared->SetFloat(fill, 0.7f);
  EXPECT_EQ(b->FindProperty(fill)->value.x, 0.7f);
  // The copy was taken while fill was 0.5, so it does not follow later changes to the shared
  // material.
  EXPECT_EQ(a->FindProperty(fill)->value.x, 0.5f);
  // The renderer has a single slot, so index 5 is out of range and gives null.
  EXPECT_EQ(a->material(5), nullptr);
}

TEST_F(RendererFixture, BlendShapeWeightsMoveTheDrawnVertices) {
  auto* r = w->CreateObject("piece").AddComponent<SkinnedMeshRenderer>();
  r->mesh = Load(R"({"shape": "box", "blendShapes": [{"name": "Up", "offset": [0, 2, 0]}]})");
  ASSERT_TRUE(r->mesh);
  EXPECT_EQ(r->GetBlendShapeWeight(0), 0.0f);
  // Weights are percentages: 50 applies half of the offset of 2, so each vertex should rise by 1.
  r->SetBlendShapeWeight(0, 50);
  r->SetBlendShapeWeight(1, 100);  // no such shape: ignored
  r->SetBlendShapeWeight(-1, 100);
  EXPECT_EQ(r->GetBlendShapeWeight(0), 50.0f);
  EXPECT_EQ(r->GetBlendShapeWeight(1), 0.0f);
  std::vector<Vec3> drawn;
  r->GetDrawnPositions(drawn);
  ASSERT_EQ(drawn.size(), r->mesh->positions.size());
  // Exact comparison works because the box corners at plus or minus 0.5 and the shift of 1 have
  // exact float values.
  for (size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i], r->mesh->positions[i] + Vec3(0, 1, 0));
  EXPECT_EQ(r->mesh->positions, MeshBuilder::Box({1, 1, 1}).positions);  // the asset itself is untouched
  r->SetBlendShapeWeight(0, 0);
  // drawn still holds the previous positions, so the call must replace them rather than append.
  r->GetDrawnPositions(drawn);
  EXPECT_EQ(drawn, r->mesh->positions);
}

TEST(LineRenderer, PointsStayWithinTheCount) {
  test::TestWorld w;
  auto* line = w->CreateObject("aim").AddComponent<LineRenderer>();
  // With 31 points the valid indices are 0 to 30. Writes to 31 and -1 must be ignored, and reading
  // 31 gives a zero vector.
  line->SetPositionCount(31);
  EXPECT_EQ(line->positionCount(), 31);
  line->SetPosition(30, {1, 2, 3});
  line->SetPosition(31, {9, 9, 9});
  line->SetPosition(-1, {9, 9, 9});
  EXPECT_EQ(line->GetPosition(30), Vec3(1, 2, 3));
  EXPECT_EQ(line->GetPosition(31), Vec3{});
  // A negative count is treated as 0.
  line->SetPositionCount(-4);
  EXPECT_EQ(line->positionCount(), 0);
}

TEST(RenderTypes, RenderersTakeTheirFieldsFromTemplates) {
  // Must run before the lookups, which search the global registry by type name.
  RegisterPlatformTypes();
  const std::pair<const char*, const char*> expected[] = {
      {"MeshRenderer", "mesh"},    {"MeshRenderer", "materials"},     {"SkinnedMeshRenderer", "blendShapeWeights"},
      {"SpriteRenderer", "color"}, {"LineRenderer", "positionCount"}, {"LineRenderer", "width"},
  };
  for (auto& [type, field] : expected) {
    const ComponentType* t = TypeRegistry::Global().Find(type);
    // Stops here when the type is missing, since the next check dereferences the pointer.
    ASSERT_TRUE(t) << type;
    EXPECT_TRUE(t->FindField(field)) << type << "." << field;
  }
}

}  // namespace
}  // namespace hue
