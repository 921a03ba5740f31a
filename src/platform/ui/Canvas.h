#pragma once
// The root of a UI tree. A screen-space canvas lays its elements out in pixels: canvas
// units are scaled from the reference resolution to the screen, matching its width,
// its height or a blend of the two (matchWidthOrHeight 0..1, blended in log space), and
// the top elements are laid out inside the safe area. A world-space canvas is a plane
// placed by its object's transform (its UIRect gives the plane's size and pivot, its
// scale the world size of a unit) that turns to face the camera; it only draws.
//
// The layout of a canvas is cached: element changes made through the UIRect setters,
// activation and a new frame refresh it, so pointer queries cost only for the
// elements near the point (a grid over the elements' rectangles).
#include <array>
#include <cstdint>
#include <vector>

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Reflection.h"
#include "platform/ui/UIRect.h"

namespace hue {

class Camera;
class CanvasRegistry;
class Graphic;
class World;
struct UiDrawList;

enum class CanvasRenderMode { ScreenSpace, WorldSpace };

// How a screen-space canvas scales its reference resolution to the screen: by a blend of
// width and height, or so the whole reference fits the screen (Expand: a portrait layout
// keeps its size on a phone held sideways) or covers it (Shrink).
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

template <>
struct EnumNames<CanvasRenderMode> {
  static constexpr std::array<const char*, 2> names{"ScreenSpace", "WorldSpace"};
};

template <>
struct EnumNames<ScreenMatchMode> {
  static constexpr std::array<const char*, 3> names{"MatchWidthOrHeight", "Expand", "Shrink"};
};

class Canvas : public Component {
 public:
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpace;
  Vec2 referenceResolution{1080, 1920};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;  // 0: scale by the width, 1: by the height
  bool useSafeArea = true;       // screen space: top elements stay inside the insets
  int sortOrder = 0;             // higher draws later, on top
  bool faceCamera = true;        // world space: the plane turns toward the camera

  Canvas();
  ~Canvas() override;

  bool worldSpace() const { return renderMode == CanvasRenderMode::WorldSpace; }
  // Pixels per canvas unit on a screen-space canvas; 1 on a world-space one.
  float scaleFactor() const;
  // The rectangle the canvas' children are laid out in: the safe area (or the whole
  // screen) in pixels, or the plane around its pivot in canvas units.
  Rect rootRect() const;

  // Where an object of this canvas is laid out: its rectangle in layout space and the
  // map from that space to the canvas (pixels, or plane units): p * scale + offset.
  struct Frame {
    Rect rect;
    Vec2 scale{1, 1};
    Vec2 offset;
    Vec2 Map(Vec2 p) const { return {p.x * scale.x + offset.x, p.y * scale.y + offset.y}; }
    Vec2 Unmap(Vec2 p) const;
    Rect MappedRect() const;
  };
  Frame FrameOf(const Transform& t) const;
  // The child frame of `parent` for an object with this UIRect (null: the parent's own).
  Frame ChildFrame(const Frame& parent, const UIRect* rect, Vec3 localScale) const;

  // World space: a point of the plane in the world, seen by `camera` (null: the
  // main camera) when the plane faces it.
  Vec3 PlaneToWorld(Vec2 p, const Camera* camera) const;
  Vec2 WorldToPlane(Vec3 world, const Camera* camera) const;

  void SetLayoutDirty() { dirty_ = true; }

  // The drawn elements in drawing order, with their rectangles on the canvas.
  struct Element {
    Handle<Graphic> graphic;
    Rect rect;
    float unitScale = 1;
  };
  const std::vector<Element>& elements();
  // Appends the raycast targets under a screen point, topmost first (screen space only).
  void Raycast(Vec2 screenPoint, std::vector<Graphic*>& out);
  // Appends this canvas' geometry; world space needs the camera it is seen by.
  void BuildDrawList(UiDrawList& out, const Camera* camera);

  // The active canvases of a world in drawing order: world-space ones first, then the
  // screen-space ones by sort order (creation order among equals).
  static std::vector<Canvas*> ActiveCanvases(const World& world);

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(TypeBuilder<Canvas>& t) {
    t.Field("renderMode", &Canvas::renderMode)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("screenMatchMode", &Canvas::screenMatchMode)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("useSafeArea", &Canvas::useSafeArea)
        .Field("sortOrder", &Canvas::sortOrder)
        .Field("faceCamera", &Canvas::faceCamera);
  }

 private:
  void Refresh();
  bool Stale() const;
  void Collect(Transform& t, const Frame& frame);
  void AddGraphics(SceneObject& o, const Frame& frame);
  void BuildGrid();
  void Unregister();

  CanvasRegistry* registry_ = nullptr;  // while enabled
  bool dirty_ = true;
  int64_t builtFrame_ = -1;
  std::array<float, 6> builtScreen_{};
  std::vector<Element> elements_;
  // The grid over the elements' rectangles: cell c holds cellItems_[cellStart_[c] ..
  // cellStart_[c + 1]), element indices in drawing order.
  Rect gridBounds_;
  int gridSize_ = 0;
  std::vector<uint32_t> cellStart_;
  std::vector<uint32_t> cellItems_;
};

}  // namespace hue
