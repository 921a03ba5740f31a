/*
 * Builds small scenes, draws them off screen and checks the result by sampling a few pixels,
 * reading the renderer's counters and searching the log. The usual path is AddCamera and AddBox to
 * fill the world, Shoot to draw one or more frames, then PixelAt to read the picture where a given
 * camera sees a world point. Sample points lie on the face that looks at the camera, such as z =
 * -0.5 on a unit box at the origin. Draw counters describe the last frame, while upload counters
 * add up over the test, so upload tests draw once before they change anything.
 */
#include <algorithm>

#include "FrontendFixture.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Layers.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/SpriteRenderer.h"
#include "testing/Results.h"

namespace hue::test {
namespace {

TEST_F(FrontendTest, ClearsToTheCameraColourAndLightsTheTopFace) {
  // Five up, five back and pitched 45 degrees, the camera looks straight at the origin. The box is
  // centred half its height below zero, so its top face lies at y = 0 and the origin is a point on
  // it.
  Camera& cam = AddCamera({0, 5, -5}, {45, 0, 0});
  const Color base{0.8f, 0.6f, 0.4f};
  AddBox({0, -0.5f, 0}, {4, 1, 4}, Colored("Lit", base));
  Screenshot shot = Shoot();
  ASSERT_EQ(shot.width, kWidth);
  ASSERT_EQ(shot.height, kHeight);
  EXPECT_EQ(tw->screen.width, kWidth);  // the world sees the drawable size
  EXPECT_EQ(tw->screen.height, kHeight);

  EXPECT_TRUE(Near(shot.At(1, kHeight - 2), kSky)) << Str(shot.At(1, kHeight - 2));
  EXPECT_TRUE(Near(shot.At(kWidth - 2, 1), kSky)) << Str(shot.At(kWidth - 2, 1));

  // The top face: base × (the sky's ambient + the sun's wrapped cosine).
  const Lighting& l = loop->renderer()->lighting;
  // The expected light comes from the renderer's own settings, so a retuned sun or sky moves both
  // sides of the comparison together.
  const Color light = l.Received(Vec3::Up());
  Color want{base.r * light.r, base.g * light.g, base.b * light.b};
  Color got = PixelAt(shot, cam, {0, 0, 0});
  EXPECT_TRUE(Near(got, want)) << Str(got) << " want " << Str(want);
  // The face toward the camera is lit differently from the top: the normals reach the shader.
  Color front = PixelAt(shot, cam, {0, -0.5f, -2.0f});
  // The sample sits on the face at z = -2, half the box's depth of 4. It must differ from the sky
  // as well, or a missing face would pass as one lit differently.
  EXPECT_FALSE(Near(front, want, 0.02f)) << Str(front);
  EXPECT_FALSE(Near(front, kSky, 0.02f)) << Str(front);
}

TEST_F(FrontendTest, UnknownShaderDrawsMagentaAndSaysSoOnce) {
  Camera& cam = AddCamera({0, 0, -6}, {0, 0, 0});
  AddBox({-1, 0, 0}, {1, 1, 1}, Colored("NoSuchShader", Color::White()));
  AddBox({1, 0, 0}, {1, 1, 1}, nullptr);  // no material at all
  Screenshot shot = Shoot(3);
  EXPECT_TRUE(Near(PixelAt(shot, cam, {-1, 0, -0.5f}), ShaderLibrary::kFallbackColor));
  EXPECT_TRUE(Near(PixelAt(shot, cam, {1, 0, -0.5f}), ShaderLibrary::kFallbackColor));
  // Three frames were drawn with two fallback boxes in each: a count of 2, not 6, shows that it
  // starts again every frame.
  EXPECT_EQ(loop->renderer()->stats().fallbackDraws, 2);
  int said = 0;
  // Only warnings that quote the shader's name count, so whatever the box without a material may
  // log does not disturb the total.
  for (const Log::Line& line : tw->log.lines)
    if (line.level == LogLevel::Warning && line.text.find("\"NoSuchShader\"") != std::string::npos) ++said;
  EXPECT_EQ(said, 1);
}

TEST_F(FrontendTest, CamerasDrawByDepthEachWithItsLayers) {
  const int kOverlay = 9;  // any layer but the default
  Camera& back = AddCamera({0, 0, -8}, {0, 0, 0});
  back.cullingMask = LayerMask(Layers::kAll & ~Layers::Bit(kOverlay));
  Camera& front = AddCamera({0, 0, -8}, {0, 0, 0}, "Untagged");
  front.depth = 1;
  front.cullingMask = LayerMask(Layers::Bit(kOverlay));
  // Made first but drawn second: order comes from depth, not creation.
  back.depth = 0;

  const Color red{0.9f, 0.1f, 0.1f}, green{0.1f, 0.9f, 0.1f};
  AddBox({0, 0, 0}, {2, 2, 1}, Colored("Unlit", red));
  // Its near face is at z = 2.5, behind the red box, which ends at z = 0.5. It can only show in
  // the middle of the picture if the second camera starts with fresh depth.
  AddBox({0, 0, 3}, {1, 1, 1}, Colored("Unlit", green), kOverlay);                  // behind the red box
  AddBox({-1.8f, 1.8f, 0}, {0.6f, 0.6f, 0.6f}, Colored("Unlit", green), kOverlay);  // beside it

  // With the second camera off, green can only come from the first one ignoring its mask. This has
  // to be checked before both draw, because afterwards green is expected at the same spot.
  front.SetEnabled(false);
  Screenshot alone = Shoot();
  EXPECT_TRUE(Near(PixelAt(alone, back, {0, 0, -0.5f}), red));
  EXPECT_TRUE(Near(PixelAt(alone, back, {-1.8f, 1.8f, -0.3f}), kSky)) << "the back camera drew a layer it masks out";

  front.SetEnabled(true);
  Screenshot both = Shoot();
  EXPECT_EQ(loop->renderer()->stats().cameras, 2);
  EXPECT_TRUE(Near(PixelAt(both, back, {-1.8f, 1.8f, -0.3f}), green));
  // The later camera keeps the picture but not the depth: its box shows through.
  EXPECT_TRUE(Near(PixelAt(both, back, {0, 0, 2.5f}), green));
  // This corner of the red face lies outside the green box's outline: at 7.5 units away 0.8 is a
  // slope of about 0.11, against 0.5 / 10.5, about 0.05. Red here shows that the second camera did
  // not clear the colour.
  EXPECT_TRUE(Near(PixelAt(both, back, {0.8f, 0.8f, -0.5f}), red));
}

TEST_F(FrontendTest, OneProgramIsBoundOncePerPassAndEachCameraSeesWithItsOwnView) {
  const int kOverlay = 9;
  Camera& back = AddCamera({0, 0, -8}, {0, 0, 0});
  back.cullingMask = LayerMask(Layers::kAll & ~Layers::Bit(kOverlay));
  // The second camera stands elsewhere: drawn with the first one's view, its box would miss.
  Camera& front = AddCamera({6, 0, -8}, {0, 0, 0}, "Untagged");
  front.depth = 1;
  front.cullingMask = LayerMask(Layers::Bit(kOverlay));
  const Color red{0.9f, 0.1f, 0.1f}, green{0.1f, 0.9f, 0.1f}, blue{0.1f, 0.1f, 0.9f};
  AddBox({-1, 0, 0}, {1, 1, 1}, Colored("Unlit", red));
  AddBox({1, 0, 0}, {1, 1, 1}, Colored("Unlit", green));
  AddBox({6, -2.5f, 0}, {0.8f, 0.8f, 0.8f}, Colored("Unlit", blue), kOverlay);

  Screenshot shot = Shoot();
  const SceneRenderer::Stats& stats = loop->renderer()->stats();
  // The two masks share no layer, so each box is drawn by one camera: two by the first, one by the
  // second.
  EXPECT_EQ(stats.drawCalls, 3);
  // Binding for each draw would give 3 and binding once for the whole frame would give 1.
  EXPECT_EQ(stats.programChanges, 2) << "one bind per camera for its run of one program";
  EXPECT_TRUE(Near(PixelAt(shot, back, {-1, 0, -0.5f}), red)) << "each draw keeps its own colour and place";
  EXPECT_TRUE(Near(PixelAt(shot, back, {1, 0, -0.5f}), green));
  // Where the second camera sees its box, the first one's view shows only sky.
  EXPECT_TRUE(Near(PixelAt(shot, front, {6, -2.5f, -0.4f}), blue)) << "the second camera drew with the first's view";
}

TEST_F(FrontendTest, RenderTextureUploadsOnlyItsChangedRegion) {
  Camera& cam = AddCamera({0, 5, 0}, {90, 0, 0});  // straight down: u to the right, v up the screen
  auto tex = std::make_shared<RenderTexture>(8, 8);
  // Point sampling keeps each texel one flat colour, so a changed texel cannot bleed into the
  // neighbours checked below.
  tex->filterMode = FilterMode::Point;
  tex->Fill({1, 0, 0, 1});
  SceneObject& o = tw->CreateObject("Plane");
  auto* r = o.AddComponent<MeshRenderer>();
  r->mesh = std::make_shared<Mesh>(MeshBuilder::Plane({4, 4}));
  r->mesh->MarkChanged();
  auto m = std::make_shared<Material>("Unlit");
  m->SetTexture("_MainTex", tex);
  r->materials.push_back(m);

  // World point at the centre of texel (x, y) of the 4 × 4 plane.
  auto texel = [](int x, int y) { return Vec3{-2 + (x + 0.5f) * 0.5f, 0, -2 + (y + 0.5f) * 0.5f}; };
  Screenshot first = Shoot();
  // Held by reference: the checks after later shots read the updated counters through it without
  // fetching them again.
  const TextureCache::Stats& st = loop->renderer()->textures().stats();
  EXPECT_EQ(st.fullUploads, 1);
  EXPECT_TRUE(Near(PixelAt(first, cam, texel(3, 4)), {1, 0, 0}));

  tex->SetPixel(3, 4, {0, 1, 0, 1});
  Screenshot second = Shoot();
  EXPECT_EQ(st.fullUploads, 1);
  EXPECT_EQ(st.partialUploads, 1);
  EXPECT_EQ(st.lastRegion, (RectInt{3, 4, 1, 1}));
  EXPECT_TRUE(Near(PixelAt(second, cam, texel(3, 4)), {0, 1, 0})) << Str(PixelAt(second, cam, texel(3, 4)));
  // The neighbours to the right and below must stay red, which catches a region uploaded at the
  // wrong offset or size.
  EXPECT_TRUE(Near(PixelAt(second, cam, texel(4, 4)), {1, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(second, cam, texel(3, 3)), {1, 0, 0}));

  // Copied by value, since `st` itself moves on with the next frame.
  int64_t texels = st.texelsUploaded;
  Shoot();  // nothing changed: nothing goes up
  EXPECT_EQ(st.texelsUploaded, texels);
  EXPECT_EQ(st.partialUploads, 1);
}

TEST_F(FrontendTest, FarApartChangesGoUpAsSeparateRegions) {
  Camera& cam = AddCamera({0, 5, 0}, {90, 0, 0});
  auto tex = std::make_shared<RenderTexture>(64, 64);
  tex->filterMode = FilterMode::Point;
  tex->Fill({1, 0, 0, 1});
  SceneObject& o = tw->CreateObject("Plane");
  auto* r = o.AddComponent<MeshRenderer>();
  r->mesh = std::make_shared<Mesh>(MeshBuilder::Plane({2, 2}));
  r->mesh->MarkChanged();
  auto m = std::make_shared<Material>("Unlit");
  m->SetTexture("_MainTex", tex);
  r->materials.push_back(m);
  // The plane is 2 units wide over 64 texels, so one texel is 1/32 of a unit and the added half
  // picks its centre.
  auto texel = [](int x, int y) { return Vec3{-1 + (x + 0.5f) / 32, 0, -1 + (y + 0.5f) / 32}; };
  // The first draw uploads the whole texture. Without it the two patches would go up as part of
  // that upload and no partial one would be counted.
  Shoot();
  const TextureCache::Stats& st = loop->renderer()->textures().stats();
  const int64_t before = st.texelsUploaded;

  // Two corners, as a stroke on a road's top and its underside: two small uploads.
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) tex->SetPixel(x, y, {0, 1, 0, 1});
  for (int y = 58; y < 62; ++y)
    for (int x = 56; x < 60; ++x) tex->SetPixel(x, y, {0, 0, 1, 1});
  Screenshot shot = Shoot();
  EXPECT_EQ(st.partialUploads, 2);
  // Two patches of 4 × 4 make 32 texels. One rectangle around both, x 2..59 and y 2..61, would
  // send 58 × 60 = 3480.
  EXPECT_EQ(st.texelsUploaded - before, 32);
  EXPECT_TRUE(Near(PixelAt(shot, cam, texel(3, 3)), {0, 1, 0})) << Str(PixelAt(shot, cam, texel(3, 3)));
  EXPECT_TRUE(Near(PixelAt(shot, cam, texel(57, 60)), {0, 0, 1})) << Str(PixelAt(shot, cam, texel(57, 60)));
  EXPECT_TRUE(Near(PixelAt(shot, cam, texel(30, 30)), {1, 0, 0}));
}

// A road piece shows its own colour where the mask holds no paint, also before the
// surface has any mask at all, and the paint where it does.
TEST_F(FrontendTest, RoadShowsTheMaskOverItsOwnColour) {
  Camera& cam = AddCamera({0, 6, 0}, {90, 0, 0});
  auto m = std::make_shared<Material>("Road");
  m->SetColor("_BaseColor", {0.5f, 0.5f, 0.5f, 1});
  m->SetColor("_SeamColor", {0.5f, 0.5f, 0.5f, 0});  // plain, so every pixel is the base
  MeshRenderer& road = AddBox({0, -0.25f, 0}, {4, 0.5f, 6}, m);
  // Drawn before any mask is set. This picture also serves as the reference for the unpainted half
  // further down.
  Screenshot bare = Shoot();
  const Color base = PixelAt(bare, cam, {0.5f, 0, 0.5f});
  EXPECT_LT(std::fabs(base.r - base.b), 0.02f) << Str(base);
  EXPECT_GT(base.r, 0.2f) << "the road drew dark";
  EXPECT_LT(base.r, 0.8f) << "an unset mask showed as white paint";

  // Paint in the mask's top cell (the box's +y face), on its left half only.
  auto mask = std::make_shared<RenderTexture>(96, 64);
  mask->filterMode = FilterMode::Point;
  // The top cell covers x 64..95 and y 0..31, so columns 64..79 are half of its 32. They appear on
  // the road at negative x.
  for (int y = 0; y < 32; ++y)
    for (int x = 64; x < 80; ++x) mask->SetPixel(x, y, {0, 0, 1, 1});
  road.material(0)->SetTexture("_MaskTexture", mask);
  Screenshot painted = Shoot();
  const Color left = PixelAt(painted, cam, {-1, 0, 0.5f}), right = PixelAt(painted, cam, {1, 0, 0.5f});
  // Blue only has to outweigh the other channels twofold, so the check does not depend on how
  // strongly the paint is shaded.
  EXPECT_GT(left.b, 2 * std::max(left.r, left.g)) << Str(left);
  EXPECT_TRUE(Near(right, base, 0.02f)) << Str(right);
}

TEST_F(FrontendTest, MeshMirrorFollowsMarkChanged) {
  AddCamera({0, 0, -6}, {0, 0, 0});
  AddBox({0, 0, 0}, {1, 1, 1}, Colored("Lit", Color::White()));
  Shoot(2);
  // Two frames and a single upload: an unchanged mesh is not sent again.
  EXPECT_EQ(loop->renderer()->meshes().uploads(), 1);
  cube->positions[0] = cube->positions[0] * 1.01f;
  // The position was written straight into the array, so this call is what announces the edit.
  // Leave it out and the count below is not expected to rise.
  cube->MarkChanged();
  Shoot();
  EXPECT_EQ(loop->renderer()->meshes().uploads(), 2);
}

TEST_F(FrontendTest, BrokenMeshIsSkippedNotCrashed) {
  AddCamera({0, 0, -6}, {0, 0, 0});
  MeshRenderer& r = AddBox({0, 0, 0}, {1, 1, 1}, Colored("Lit", Color::White()));
  // A copy, so that the bad indices do not get into the cube the fixture shares between boxes.
  auto bad = std::make_shared<Mesh>(*cube);
  bad->name = "Bad";
  // Three indices are added, a whole triangle, so the list still divides by three and the vertex
  // number 9999 is the only thing wrong with it.
  bad->indices.push_back(9999);
  bad->indices.push_back(0);
  bad->indices.push_back(1);
  bad->MarkChanged();
  r.mesh = bad;
  Screenshot shot = Shoot(2);
  // The cube's good triangles would cover the centre. Sky there means that the whole mesh is left
  // out, not just the bad triangle.
  EXPECT_TRUE(Near(shot.At(kWidth / 2, kHeight / 2), kSky));
  int said = 0;
  for (const Log::Line& line : tw->log.lines)
    if (line.level == LogLevel::Error && line.text.find("\"Bad\"") != std::string::npos) ++said;
  // The broken mesh is met in both frames but reported once.
  EXPECT_EQ(said, 1);
}

TEST_F(FrontendTest, AnimatedObjectsAreDrawnInTheirPoseOnly) {
  Camera& cam = AddCamera({0, 1, -8}, {0, 0, 0});
  auto controller = test::Must(AnimatorController::Load(source, "runner"));
  ASSERT_TRUE(controller);
  // A tall figure standing on its feet (the pose turns it about its origin).
  SceneObject& figure = tw->CreateObject("Figure");
  auto* animator = figure.AddComponent<Animator>();
  animator->controller = controller;
  MeshRenderer& body = AddBox({0, 1, 0}, {0.5f, 2, 0.5f}, Colored("Unlit", {0.9f, 0.1f, 0.1f}));
  body.transform().SetParent(&figure.transform(), false);
  // Near the top of a body that spans y 0 to 2, on its front face at half the depth of 0.5.
  const Vec3 head{0, 1.8f, -0.25f};
  Screenshot standing = Shoot(2);
  EXPECT_FALSE(Near(PixelAt(standing, cam, head), kSky)) << Str(PixelAt(standing, cam, head));

  // Fallen, the drawn figure lies down while the simulated one stands where it was.
  animator->SetTrigger("JumpDead");
  // Enough frames for the fall to bring the body down from the sampled point; a shorter run could
  // catch it halfway.
  Screenshot fallen = Shoot(150);
  EXPECT_EQ(animator->stateName(), "JumpDead");
  EXPECT_TRUE(Near(PixelAt(fallen, cam, head), kSky)) << Str(PixelAt(fallen, cam, head));
  EXPECT_EQ(figure.transform().localRotation(), Quat::Identity());
  EXPECT_EQ(body.transform().position(), (Vec3{0, 1, 0}));
}

TEST_F(FrontendTest, SpritesLinesAndParticlesShow) {
  Camera& cam = AddCamera({0, 0, -10}, {0, 0, 0});
  const Color green{0.1f, 0.8f, 0.2f}, blue{0.1f, 0.2f, 0.9f}, yellow{0.95f, 0.85f, 0.1f};

  SceneObject& s = tw->CreateObject("Sprite");
  s.transform().SetPosition({-1.5f, 2, 0});
  auto* sprite = s.AddComponent<SpriteRenderer>();
  // No image is assigned, so the sprite is expected to show as a plain patch of its colour.
  sprite->color = green;

  SceneObject& l = tw->CreateObject("Line");
  auto* line = l.AddComponent<LineRenderer>();
  line->width = 0.4f;
  line->color = blue;
  // The first segment is level, which puts the point sampled at x = -1 on its centre line, well
  // inside the width of 0.4.
  line->SetPositions({{-2, 0, 0}, {0, 0, 0}, {2, 0.5f, 0}});

  SceneObject& p = tw->CreateObject("Particles");
  p.transform().SetPosition({1.5f, -2.5f, 0});
  auto* e = p.AddComponent<ParticleEmitter>();
  // With automatic play off, the single Emit is the only source and the count of 1 is exact. Zero
  // speed keeps that particle at the emitter, where the pixel is read.
  e->playOnAwake = false;
  e->startColor = MinMaxColor(yellow);
  e->startSize = MinMax(1.0f);
  e->startSpeed = MinMax(0.0f);
  e->Emit(1);

  Screenshot shot = Shoot();
  EXPECT_TRUE(Near(PixelAt(shot, cam, {-1.5f, 2, 0}), green)) << Str(PixelAt(shot, cam, {-1.5f, 2, 0}));
  EXPECT_TRUE(Near(PixelAt(shot, cam, {-1, 0, 0}), blue)) << Str(PixelAt(shot, cam, {-1, 0, 0}));
  EXPECT_TRUE(Near(PixelAt(shot, cam, {1.5f, -2.5f, 0}), yellow)) << Str(PixelAt(shot, cam, {1.5f, -2.5f, 0}));
  EXPECT_EQ(loop->renderer()->stats().particles, 1);
  EXPECT_TRUE(Near(PixelAt(shot, cam, {1.5f, 2, 0}), kSky));
}

}  // namespace
}  // namespace hue::test
