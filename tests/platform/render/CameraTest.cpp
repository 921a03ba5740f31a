/*
 * Checks how a Camera converts between world points, pixels, viewport fractions and rays, how the
 * main camera is chosen, and how JSON values are read into its fields. The fixture builds a fresh
 * TestWorld for each test, and MakeCamera puts a posed camera in it. The conversions follow the
 * size in w->screen, which some tests change after the camera is made; the others rely on the
 * world's starting size of 540 x 960 pixels. Expected values come either from geometry worked out
 * by hand or from going one way and back again.
 */
#include "platform/render/Camera.h"

#include <gtest/gtest.h>

#include "testing/Near.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::Near;

constexpr float kEps = 1e-3f;

// Resolves nothing: a field that asked for a scene object would get null, and one that asked for
// an asset would get an error. The camera fields read here are plain values, so they must load
// without either.
struct NoContext : LoadContext {
  SceneObject* ResolveObject(std::string_view) override { return nullptr; }
  Result<std::shared_ptr<void>> ResolveAsset(std::type_index, std::string_view, std::string_view) override {
    return Error{"no assets here"};
  }
};

// Finds the field's reader through the global type registry and runs it on the live component, so
// a successful read changes c. An empty result means success; otherwise it is the reader's
// message.
std::string ReadField(Component& c, const char* type, const char* field, const Json& j) {
  NoContext ctx;
  const ComponentType* t = TypeRegistry::Global().Find(type);
  EXPECT_NE(t, nullptr);
  const FieldInfo* f = t ? t->FindField(field) : nullptr;
  EXPECT_NE(f, nullptr) << field;
  // EXPECT_NE records a failure but carries on, so this return is what keeps a null f from being
  // dereferenced.
  if (!f) return "no field";
  Status read = f->read(c, j, ctx);
  return read ? std::string() : read.error().message;
}

class CameraTest : public ::testing::Test {
 protected:
  test::TestWorld w;
  // The default tag keeps a camera out of Camera::main(); tests of the main camera pass
  // "MainCamera" instead.
  Camera* MakeCamera(Vec3 pos, Vec3 euler, std::string tag = "Untagged") {
    SceneObject& o = w->CreateObject("cam");
    o.tag = std::move(tag);
    o.transform().SetPosition(pos);
    o.transform().SetEulerAngles(euler);
    return o.AddComponent<Camera>();
  }
};

TEST_F(CameraTest, ScreenToWorldAndBackRoundTripsAtEveryDepth) {
  Camera* cam = MakeCamera({1, 8, -12}, {25, 30, 5});
  const Vec3 forward = cam->transform().forward();
  const Vec3 pixels[] = {{0, 0, 0}, {540, 960, 0}, {270, 480, 0}, {13.5f, 900, 0}, {500, 20, 0}};
  for (float depth : {0.3f, 1.0f, 7.5f, 40.0f, 300.0f}) {
    for (Vec3 s : pixels) {
      s.z = depth;
      Vec3 world = cam->ScreenToWorldPoint(s);
      // z is the distance along the view direction, not along the pixel's ray.
      EXPECT_NEAR(Dot(world - cam->transform().position(), forward), depth, depth * 1e-4f);
      // The tolerance grows with depth because rounding in the larger world coordinates grows too:
      // 0.005 up to depth 1, 1.5 at depth 300.
      EXPECT_TRUE(Near(cam->WorldToScreenPoint(world), s, 5e-3f * std::max(1.0f, depth)));
    }
  }
}

TEST_F(CameraTest, ProjectsKnownPointsToPixels) {
  w->screen.width = 200;
  w->screen.height = 100;
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
  cam->fieldOfView = 90;  // tan(45°) = 1: at depth 1 the screen spans y in [-1, 1], x in [-2, 2]
  EXPECT_TRUE(Near(cam->WorldToScreenPoint({0, 0, 5}), {100, 50, 5}, kEps));
  EXPECT_TRUE(Near(cam->WorldToScreenPoint({0, 1, 1}), {100, 100, 1}, kEps));
  EXPECT_TRUE(Near(cam->WorldToScreenPoint({-2, -1, 1}), {0, 0, 1}, kEps));
  // The divide by depth gives (0.5, 0.25). Against half extents of 2 and 1 both are a quarter of
  // the way from the centre to the edge, so x = 100 + 25 and y = 50 + 12.5.
  EXPECT_TRUE(Near(cam->WorldToScreenPoint({1, 0.5f, 2}), {125, 62.5f, 2}, kEps));
  // A point on the camera's plane stays finite.
  Vec3 onPlane = cam->WorldToScreenPoint({1, 1, 0});
  EXPECT_TRUE(std::isfinite(onPlane.x) && std::isfinite(onPlane.y));
}

// A view kept to a width: on a screen taller than its aspect the width it shows stays,
// the projection agrees with the conversions; on a wider screen nothing changes.
TEST_F(CameraTest, AViewFittedToAWidthKeepsItOnTallerScreens) {
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
  cam->fieldOfView = 90;  // at depth 1: y in [-1, 1], x in [-aspect, aspect]
  cam->fitWidthAspect = 0.5f;
  struct Case {
    int width, height;
    // The 100 x 400 screen has aspect 0.25, below the fitted 0.5, so half the width stays 0.5 and
    // half the height becomes 0.5 / 0.25 = 2. At 200 x 200 the aspect is 1, above 0.5, and the
    // field of view alone decides.
    float halfWidth, halfHeight;  // at depth 1
  } cases[] = {{100, 200, 0.5f, 1}, {100, 400, 0.5f, 2}, {200, 200, 1, 1}};
  for (const Case& c : cases) {
    w->screen.width = c.width;
    w->screen.height = c.height;
    const float W = static_cast<float>(c.width), H = static_cast<float>(c.height);
    EXPECT_TRUE(Near(cam->WorldToScreenPoint({c.halfWidth, 0, 1}), {W, H / 2, 1}, kEps)) << c.width << "x" << c.height;
    EXPECT_TRUE(Near(cam->WorldToScreenPoint({0, c.halfHeight, 1}), {W / 2, H, 1}, kEps)) << c.width << "x" << c.height;
    // The view's top right corner must land on (1, 1) in clip space, which ties the matrices to
    // the same fitted extents as WorldToScreenPoint.
    Vec3 ndc = (cam->projectionMatrix() * cam->worldToCameraMatrix()).MultiplyPoint({c.halfWidth, c.halfHeight, 1});
    EXPECT_NEAR(ndc.x, 1, kEps);
    EXPECT_NEAR(ndc.y, 1, kEps);
  }
}

TEST_F(CameraTest, CentreOfScreenGivesTheForwardRay) {
  Camera* cam = MakeCamera({3, 5, -7}, {40, -60, 0});
  Vec3 fwd = cam->transform().forward();
  Ray r = cam->ScreenPointToRay({270, 480, 123});  // screen z plays no part
  EXPECT_TRUE(Near(r.direction, fwd, 1e-5f));
  // The ray starts on the near plane, not at the camera. For the centre pixel that point is
  // straight ahead.
  EXPECT_TRUE(Near(r.origin, cam->transform().position() + fwd * cam->nearClipPlane, 1e-4f));

  // The top edge's ray leans up by half the vertical field of view.
  Ray top = cam->ScreenPointToRay({270, 960, 0});
  // Undoing the camera's rotation leaves forward on +z and up on +y, so the angle can be read from
  // y and z alone.
  Vec3 local = cam->transform().InverseTransformDirection(top.direction);
  EXPECT_NEAR(std::atan2(local.y, local.z) * kRad2Deg, cam->fieldOfView * 0.5f, 1e-3f);
  EXPECT_NEAR(top.direction.Length(), 1.0f, 1e-5f);
  // Every point of the ray projects back to its pixel.
  Vec3 back = cam->WorldToScreenPoint(top.GetPoint(10));
  EXPECT_NEAR(back.x, 270, 1e-2f);
  EXPECT_NEAR(back.y, 960, 1e-2f);
}

TEST_F(CameraTest, ViewportIsScreenOverPixelSize) {
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
  EXPECT_TRUE(Near(cam->ScreenToViewportPoint({270, 960, 4}), {0.5f, 1.0f, 4}, kEps));
  EXPECT_TRUE(Near(cam->ScreenToViewportPoint({0, 240, 0}), {0, 0.25f, 0}, kEps));
  EXPECT_TRUE(Near(cam->ViewportToScreenPoint({0.25f, 0.5f, 2}), {135, 480, 2}, kEps));
  // Follows a change of screen size.
  w->screen.width = 1080;
  // Doubling the width to 1080 halves the same pixel's fraction, 270 / 1080 = 0.25, with no call
  // on the camera.
  EXPECT_TRUE(Near(cam->ScreenToViewportPoint({270, 960, 4}), {0.25f, 1.0f, 4}, kEps));
  // A zero-sized screen gives finite numbers.
  w->screen.width = 0;
  w->screen.height = 0;
  Vec3 v = cam->WorldToScreenPoint({0, 0, 1});
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
}

TEST_F(CameraTest, MatricesAgreeWithTheConversions) {
  Camera* cam = MakeCamera({2, 4, -9}, {15, 20, 0});
  Mat4 vp = cam->projectionMatrix() * cam->worldToCameraMatrix();
  for (Vec3 s : {Vec3{10, 20, 2}, Vec3{270, 480, 9}, Vec3{530, 940, 50}}) {
    Vec3 p = cam->ScreenToWorldPoint(s);
    Vec3 ndc = vp.MultiplyPoint(p);
    // Maps -1..1 onto 0..540 pixels; an x of 0 gives 270, the middle column.
    EXPECT_NEAR((ndc.x + 1) * 0.5f * 540, s.x, 1e-2f);
    EXPECT_NEAR((ndc.y + 1) * 0.5f * 960, s.y, 1e-2f);
  }
  // Depth runs from -1 at the near plane to 1 at the far plane.
  Vec3 c = cam->transform().position(), f = cam->transform().forward();
  EXPECT_NEAR(vp.MultiplyPoint(c + f * cam->nearClipPlane).z, -1.0f, 1e-3f);
  EXPECT_NEAR(vp.MultiplyPoint(c + f * cam->farClipPlane).z, 1.0f, 1e-3f);
}

TEST_F(CameraTest, MainCameraIsTheFirstActiveTaggedOne) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* other = MakeCamera({}, {});
  other->depth = 5;
  Camera* first = MakeCamera({}, {}, "MainCamera");
  Camera* second = MakeCamera({}, {}, "MainCamera");
  // The lower depth must not put this camera ahead of the first tagged one, though it does put it
  // first in AllCameras below.
  second->depth = -1;
  EXPECT_EQ(Camera::main(), first);
  first->gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), second);
  second->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  // Both cameras are switched back on so that the list below holds three. They were created in the
  // reverse of their depth order, so creation order would fail the checks.
  second->SetEnabled(true);
  first->gameObject().SetActive(true);

  std::vector<Camera*> all = Camera::AllCameras();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], second);  // depth -1
  EXPECT_EQ(all[1], first);   // depth 0
  EXPECT_EQ(all[2], other);   // depth 5
}

TEST_F(CameraTest, TemplateFields) {
  Camera* cam = MakeCamera({}, {});
  EXPECT_EQ(ReadField(*cam, "Camera", "cullingMask", Json::parse(R"(["Default", "Water"])")), "");
  EXPECT_EQ(cam->cullingMask.value, Layers::Bit(Layers::kDefault) | Layers::Bit(Layers::kWater));
  // An empty list clears the two bits set just above; it does not mean "leave the mask as it was".
  EXPECT_EQ(ReadField(*cam, "Camera", "cullingMask", Json::parse("[]")), "");
  EXPECT_EQ(cam->cullingMask.value, 0u);
  // An unknown layer fails, and the message must name it so that the bad entry can be found.
  EXPECT_NE(ReadField(*cam, "Camera", "cullingMask", Json::parse(R"(["Nope"])")).find("Nope"), std::string::npos);
  EXPECT_NE(ReadField(*cam, "Camera", "cullingMask", Json::parse("3")), "");
  EXPECT_EQ(ReadField(*cam, "Camera", "fieldOfView", Json::parse("45")), "");
  EXPECT_EQ(cam->fieldOfView, 45.0f);
  EXPECT_EQ(ReadField(*cam, "Camera", "clearColor", Json::parse("[0, 0.5, 1]")), "");
  EXPECT_EQ(cam->clearColor, Color(0, 0.5f, 1));
  for (const char* f : {"nearClipPlane", "farClipPlane", "depth"})
    EXPECT_EQ(ReadField(*cam, "Camera", f, Json::parse("2")), "") << f;
}

}  // namespace
}  // namespace hue
