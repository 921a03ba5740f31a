#include "flow/PuzzleHint.h"

#include <algorithm>
#include <cmath>

#include "combiner/PipePart.h"
#include "combiner/SprayCombiner.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/ui/UIRect.h"
#include "state/GameData.h"

namespace hue {

namespace {
constexpr float kTop = 0.46f;  // a piece's top face, in its own units (a unit square across)
constexpr float kGrip = 1.0f;  // where the fingertip presses, from the centre to the lower edge
}  // namespace

void PuzzleHint::Reflect(TypeBuilder<PuzzleHint>& t) {
  t.Field("Puzzle", &PuzzleHint::Puzzle)
      .Field("Hand", &PuzzleHint::Hand)
      .Field("Press", &PuzzleHint::Press)
      .Field("Period", &PuzzleHint::Period)
      .Field("ShowOnLevel", &PuzzleHint::ShowOnLevel);
}

void PuzzleHint::Show(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  clock_ = 0;  // each showing starts with the press, so the gesture reads from its beginning
  Transform& t = transform();
  for (int i = 0; i < t.childCount(); ++i) t.GetChild(i)->gameObject().SetActive(shown);
}

bool PuzzleHint::Path(Vec2& from, Vec2& to) const {
  const SprayCombiner* puzzle = Puzzle.get();
  const Camera* cam = puzzle ? puzzle->Cam.get() : nullptr;
  if (!cam) return false;
  const PipePart* first = nullptr;
  float left = 0, below = 0;
  for (PipePart* p : world().FindObjectsOfType<PipePart>()) {
    if (p->Attached || p->gameObject().destroying()) continue;
    const Transform& t = p->transform();
    const Vec3 s = cam->WorldToScreenPoint(t.position());
    if (first && s.x >= left) continue;
    first = p, left = s.x;
    // The finger takes the piece by its lower edge, so the hand hanging under the fingertip
    // and the ring around it leave the piece's label readable.
    const float a = cam->WorldToScreenPoint(t.TransformPoint({0, kTop, 0.5f})).y;
    const float b = cam->WorldToScreenPoint(t.TransformPoint({0, kTop, -0.5f})).y;
    below = (s.y - std::min(a, b)) * kGrip;
    from = {s.x, s.y - below};
  }
  for (size_t i = 0; i < puzzle->Grids.size() && i < puzzle->GridStatus.size(); ++i) {
    if (puzzle->GridStatus[i]) continue;
    if (const UIRect* slot = puzzle->Grids[i].get()) {
      // Carried as it was taken: the piece's centre lands on the slot's.
      const Vec3 s = slot->position();
      to = {s.x, s.y - below};
      return first != nullptr;
    }
  }
  return false;
}

void PuzzleHint::Update() {
  const SprayCombiner* puzzle = Puzzle.get();
  const GameData* data = GameData::Main;
  const bool puzzleUp = puzzle && puzzle->gameObject().activeInHierarchy();
  bool placed = false;
  if (puzzle)
    for (const Handle<PipePart>& p : puzzle->GridStatus) placed = placed || p;
  const bool taken = puzzle && (puzzle->selectedPart() || placed);
  if (shown_ && taken) learnt_ = true;  // the player has the gesture
  Vec2 from, to;
  const bool path = Path(from, to);
  Show(puzzleUp && data && data->LevelIdx == ShowOnLevel && !learnt_ && !taken && path);
  if (!shown_ || Period <= 0) return;
  clock_ = std::fmod(clock_ + world().time.deltaTime, Period);

  // One cycle: the finger comes down on the piece (the first 15 %), carries it to the slot
  // (to 70 %), rests there and lifts (the rest).
  const float t = clock_ / Period;
  constexpr float kDown = 0.15f, kThere = 0.7f, kUp = 0.85f;
  const bool pressing = t >= kDown && t < kUp;
  float k = 0;
  if (t >= kThere)
    k = 1;
  else if (t > kDown)
    k = (t - kDown) / (kThere - kDown);
  k = k * k * (3 - 2 * k);  // eased at both ends, as a finger moves
  const Vec2 at = from + (to - from) * k;
  const float lift = pressing ? 0 : 18.0f * static_cast<float>(world().screen.height) / 960.0f;
  if (UIRect* hand = Hand.get()) {
    hand->SetPosition({at.x, at.y + lift, 0});
    const float scale = pressing ? 0.92f : 1.0f;
    hand->transform().SetLocalScale({scale, scale, 1});
  }
  // The ring sits under the fingertip, as a part of the hand.
  if (SceneObject* ring = Press.get()) ring->SetActive(pressing);
}

}  // namespace hue
