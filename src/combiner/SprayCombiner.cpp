/*
 * Runs the puzzle before the run: pieces are dragged into screen slots, and the slotted pieces,
 * applied in slot order to a starting value of 1, give the output. Init has to come first, since
 * Update stays idle until GridStatus has one entry for each slot. Update then shows the preview,
 * measures the slots again and handles pick, drag and drop in that order, with SelectedPart,
 * MouseSnap and CurrentSnapGrid carrying the drag from frame to frame. A held piece is out of
 * GridStatus until it is dropped on a slot.
 */
#include "combiner/SprayCombiner.h"

#include <limits>

#include "combiner/PipePart.h"
#include "platform/base/Hasher.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "state/Referee.h"
#include "support/GameLayers.h"

namespace hue {

namespace {
constexpr float kSnapRadius = 100;    // pixels
constexpr float kPickDistance = 100;  // world units
// Result of a slot search that finds none; whether one was found is read from CurrentSnapGrid.
const Vec3 kNoGrid{-1, -1, -1};
// Where a missing slot sits: no pointer is ever near it.
const Vec3 kNowhere{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 0};
}  // namespace

void SprayCombiner::Reflect(TypeBuilder<SprayCombiner>& t) {
  t.Field("Cam", &SprayCombiner::Cam)
      .Field("Grids", &SprayCombiner::Grids)
      .Field("SprayPrefFX", &SprayCombiner::SprayPrefFX)
      .Field("MultiplyColor", &SprayCombiner::MultiplyColor)
      .Field("DivideColor", &SprayCombiner::DivideColor)
      .Field("AddColor", &SprayCombiner::AddColor)
      .Field("SubstractColor", &SprayCombiner::SubstractColor)
      .Field("OutputText", &SprayCombiner::OutputText)
      .Field("PowerGauge", &SprayCombiner::PowerGauge)
      .Field("NextHint", &SprayCombiner::NextHint)
      .Field("NextHintSeconds", &SprayCombiner::NextHintSeconds)
      .Method("Init", &SprayCombiner::Init)
      .Method("Restart", &SprayCombiner::Restart)
      .Method("OnNextButtonClicked", &SprayCombiner::OnNextButtonClicked);
}

PipePart* SprayCombiner::selectedPart() const {
  SceneObject* o = SelectedPart.get();
  return o ? o->GetComponent<PipePart>() : nullptr;
}

std::vector<PipePart*> SprayCombiner::ActivePieces() const {
  std::vector<PipePart*> pieces = world().FindObjectsOfType<PipePart>();
  // The previous level's pieces linger until the end of the frame that rebuilt the level.
  size_t kept = 0;
  // Packs the surviving pieces to the front in place. Their order is kept, and it decides where
  // each one rests in the row.
  for (PipePart* p : pieces)
    if (!p->gameObject().destroying()) pieces[kept++] = p;
  pieces.resize(kept);
  return pieces;
}

// Depth is set to 0, as it is for the pointer, so distances between the two are plain pixels.
Vec3 SprayCombiner::SlotScreenPoint(const UIRect& slot) const {
  // Slots live on a screen-space canvas: their pivots are pixels already.
  Vec3 p = slot.position();
  return {p.x, p.y, 0};
}

// Cam is used unchecked here; Update makes sure of it first.
Vec3 SprayCombiner::SlotViewDirection(const UIRect& slot) const {
  return Cam->ScreenPointToRay(SlotScreenPoint(slot)).direction;
}

Color SprayCombiner::ColorOf(MultiplierType type) const {
  switch (type) {
    case MultiplierType::Multiply:
      return MultiplyColor;
    case MultiplierType::Divide:
      return DivideColor;
    case MultiplierType::Add:
      return AddColor;
    default:
      return SubstractColor;
  }
}

// Both lists get an entry even for a missing slot, so an index means the same slot in Grids,
// GridPos and GridStatus.
void SprayCombiner::Init() {
  b = PropertyBlock();
  GridPos.clear();
  GridStatus.clear();
  for (const Handle<UIRect>& slot : Grids) {
    GridPos.push_back(slot ? SlotScreenPoint(*slot) : kNowhere);
    GridStatus.push_back(nullptr);
  }
  Restart();
  CalculateOutput();
}

void SprayCombiner::RefreshCanvasScaling() {
  GridPos.clear();
  for (size_t i = 0; i < Grids.size(); ++i) {
    UIRect* slot = Grids[i].get();
    GridPos.push_back(slot ? SlotScreenPoint(*slot) : kNowhere);
    // The first slot alone sets the size of the pieces, and its first child marks how far the slot
    // reaches.
    if (i != 0 || !slot || slot->transform().childCount() == 0) continue;
    const UIRect* marker = slot->transform().GetChild(0)->gameObject().GetComponent<UIRect>();
    if (!marker) continue;

    // The slot's apparent size, measured at the camera's height: the pieces follow it on
    // any screen and camera placement.
    Vec3 c = Cam->transform().position();
    float h = c.y;
    // Both points lie at distance h along their rays, so the gap between them reflects the slot's
    // size on screen.
    Vec3 a = c + SlotViewDirection(*slot) * h;
    Vec3 bm = c + SlotViewDirection(*marker) * h;
    float d = Distance(a, bm);
    // Spacing and scale both grow with the measured gap: a gap of 0.5 gives pieces scaled to 0.8
    // and set 1.1 apart.
    float s = 2 * d * 1.1f;
    float scale = d * 2 * 0.8f;

    std::vector<PipePart*> pieces = ActivePieces();
    float n = static_cast<float>(pieces.size());
    for (size_t k = 0; k < pieces.size(); ++k) {
      Transform& t = pieces[k]->transform();
      t.SetLocalScale({scale, scale, scale});
      // Centres the row on the parent's origin: three pieces 1.1 apart get x -1.1, 0 and 1.1.
      Vec3 local{s * static_cast<float>(k) - (s * n * 0.5f - s * 0.5f), 0, 0};
      pieces[k]->StartPos = t.parent() ? t.parent()->TransformPoint(local) : local;
    }
  }
}

// Counts the held piece as if it were already dropped on the slot it hovers over. That slot is
// empty, because the search skips filled ones, so no piece is hidden by it.
int SprayCombiner::PreviewOutput() const {
  const PipePart* held = selectedPart();
  const bool hovering = held && MouseSnap && CurrentSnapGrid >= 0;
  int32_t out = 1;
  for (size_t i = 0; i < GridStatus.size(); ++i) {
    const PipePart* p = hovering && static_cast<int>(i) == CurrentSnapGrid ? held : GridStatus[i].get();
    if (p) out = ApplyMultiplier(out, p->Type, p->Value);
  }
  return out;
}

// Outputs below 25 all give 0.3, negative ones included; 25 gives 1, and 50 or more gives 2.
float SprayCombiner::PowerOf(int output) {
  // As the run takes it: the share of 50, doubled; a press turns less than 1 into the weakest.
  const float power = 2 * Clamp(static_cast<float>(output) / 50.0f, 0.0f, 1.0f);
  return power < 1 ? 0.3f : power;
}

void SprayCombiner::ShowPreview() {
  const int out = PreviewOutput();
  if (Text* t = OutputText.get()) t->text = "= " + std::to_string(out);
  // Power tops out at 2, so half of it fits a fill that runs up to 1.
  if (Image* g = PowerGauge.get()) g->fillAmount = PowerOf(out) / 2;
  if (hintLeft_ > 0) {
    hintLeft_ -= world().time.deltaTime;
    if (hintLeft_ <= 0)
      if (SceneObject* hint = NextHint.get()) hint->SetActive(false);
  }
}

void SprayCombiner::Update() {
  // Nothing to play before the level controller has set the puzzle up.
  if (!Cam || GridStatus.size() != Grids.size()) return;
  // Runs before the drag is handled, so it shows the snap found in the previous frame.
  ShowPreview();
  Camera& cam = *Cam;
  RefreshCanvasScaling();
  const Input& input = world().input;

  // A new press is ignored while a piece is still held.
  if (input.PointerDown() && !SelectedPart) {
    Ray ray = cam.ScreenPointToRay(input.PointerPosition());
    RaycastHit hit;
    if (world().System<Physics>().Raycast(ray.origin, ray.direction, kPickDistance, Layers::Bit(GameLayers::kPipePart),
                                          hit, QueryTriggers::Collide)) {
      if (PipePart* p = hit.collider->gameObject().GetComponentInParent<PipePart>()) {
        SelectedPart = &p->gameObject();
        p->AnimTime = 1;
        // A piece lifted from a slot frees it at once, so it can be dropped back there. Its
        // GridPos must be read before it is reset, and the slot emptied before the output is
        // worked out.
        if (p->Attached) {
          if (p->GridPos >= 0 && p->GridPos < static_cast<int>(GridStatus.size())) GridStatus[p->GridPos] = nullptr;
          p->GridPos = -1;
          CalculateOutput();  // the output loses the piece at once
        }
        p->Attached = false;
        p->Holded = true;
      }
    }
  }

  // Read after the pick, so a piece taken this frame starts to follow the pointer in the same
  // frame.
  PipePart* p = selectedPart();
  if (input.PointerHeld() && p) {
    Vec3 pointer = input.PointerPosition();
    pointer.z = 0;
    // The call also sets CurrentSnapGrid, which the next line reads.
    Vec3 target = GetNearestGrid(pointer);
    MouseSnap = CurrentSnapGrid >= 0;
    Transform& t = p->transform();
    // Keeping the piece's present depth makes the drag move it across the screen, not towards the
    // camera or away.
    float z = cam.WorldToScreenPoint(t.position()).z;
    Vec3 screen = MouseSnap ? Vec3{target.x, target.y, z} : Vec3{pointer.x, pointer.y, z};
    p->TargetAttachPos = cam.ScreenToWorldPoint(screen);
    // At a frame of 0.02 s the piece covers 40% of the remaining way, so it glides onto a slot.
    t.SetPosition(Lerp(t.position(), p->TargetAttachPos, world().time.deltaTime * 20));
  }

  if (input.PointerUp() && p) {
    p->Holded = false;
    // Attached was cleared at the pick, so the animation restarts here when the piece lands in a
    // slot.
    if (MouseSnap != p->Attached) p->AnimTime = 1;
    p->GridPos = CurrentSnapGrid;
    p->Attached = MouseSnap;
    if (MouseSnap) {
      GridStatus[CurrentSnapGrid] = p;
      Transform& t = p->transform();
      Vec3 pos = t.position();
      t.SetPosition({pos.x, 0, pos.z});
      // A drop outside the slots needs no new output, as the pick already took the piece out of
      // it.
      CalculateOutput();
    }
    SelectedPart = nullptr;
  }
}

Vec3 SprayCombiner::GetNearestGrid(Vec3 pos) {
  CurrentSnapGrid = -1;
  float best = std::numeric_limits<float>::infinity();
  Vec3 result = kNoGrid;
  for (size_t i = 0; i < GridPos.size() && i < GridStatus.size(); ++i) {
    // Filled slots are passed over, so a drop cannot push out another piece.
    if (GridStatus[i]) continue;
    float e = Distance(GridPos[i], pos);
    // Both tests are strict: a slot exactly 100 pixels away is out of reach, and of two equally
    // near slots the earlier wins. A missing slot is infinitely far and never passes.
    if (e < kSnapRadius && e < best) {
      CurrentSnapGrid = static_cast<int>(i);
      best = e;
      result = GridPos[i];
    }
  }
  return result;
}

void SprayCombiner::CalculateOutput() {
  int32_t out = 1;
  // Slot order matters: add 10 then multiply by 2 gives 22, the other way round 12. Empty slots
  // are skipped.
  for (const Handle<PipePart>& slot : GridStatus)
    if (PipePart* p = slot.get()) out = ApplyMultiplier(out, p->Type, p->Value);
  CurrentOutput = out;

  if (ParticleEmitter* fx = SprayPrefFX.get()) {
    // At kFullPowerOutput t is 1, which gives a rate of 500 and a spread of 5 to either side.
    float t = static_cast<float>(CurrentOutput) / kFullPowerOutput;
    float spread = Lerp(0.0f, 5.0f, t);
    fx->rateOverTime = Lerp(60.0f, 500.0f, t);
    fx->velocityOverLifetime.x = MinMax(15, 12);
    fx->velocityOverLifetime.y = MinMax(0, 0);
    fx->velocityOverLifetime.z = MinMax(spread, -spread);
  }
}

void SprayCombiner::Restart() {
  for (PipePart* p : ActivePieces()) {
    auto* skin = p->gameObject().GetComponentInChildren<SkinnedMeshRenderer>();
    if (!skin) continue;
    // Read before the colour is changed, so that whatever else the block holds is written back
    // with it.
    skin->GetPropertyBlock(b, 1);
    b.SetColor("_BaseColor", ColorOf(p->Type));
    skin->SetPropertyBlock(b, 1);
  }
  for (Handle<PipePart>& slot : GridStatus) slot = nullptr;
  hintLeft_ = 0;
  if (SceneObject* hint = NextHint.get()) hint->SetActive(false);
  // Must follow the emptying of the slots; the output is then 1 again.
  CalculateOutput();
}

// The run may start once the slots are full or each piece is attached. With two slots and three
// pieces, two placed pieces are enough.
bool SprayCombiner::CanContinue() const {
  int free = 0;
  for (const Handle<PipePart>& slot : GridStatus)
    if (!slot) ++free;
  for (PipePart* p : ActivePieces())
    if (!p->Attached && free > 0) return false;
  return true;
}

void SprayCombiner::OnNextButtonClicked() {
  if (!CanContinue()) {
    // Say why nothing happens rather than nothing at all.
    if (SceneObject* hint = NextHint.get()) {
      hint->SetActive(true);
      // A further refused press starts the countdown afresh; ShowPreview runs it down and hides
      // the hint.
      hintLeft_ = NextHintSeconds;
    }
    return;
  }
  if (SceneObject* hint = NextHint.get()) hint->SetActive(false);
  if (Referee* level = Referee::Current) level->StartGame();
}

void SprayCombiner::HashState(Hasher& h) const {
  h.Add(CurrentOutput);
  h.Add(MouseSnap);
  h.Add(CurrentSnapGrid);
  // An empty slot adds -1, so each slot has its entry in the hash.
  for (const Handle<PipePart>& slot : GridStatus) h.Add(slot ? slot->GridPos : -1);
}

}  // namespace hue
