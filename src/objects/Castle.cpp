#include "objects/Castle.h"

#include <vector>

#include "platform/base/Hasher.h"
#include "platform/core/World.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/render/Material.h"
#include "platform/render/Shader.h"
#include "support/SingleInstance.h"

namespace hue {

namespace {
constexpr float kFillSeconds = 1.5f;  // from empty to full
constexpr int kColorResets = 10;
constexpr float kColorResetSpacing = 0.1f;
}  // namespace

void Castle::Reflect(TypeBuilder<Castle>& t) {
  t.Field("Filling", &Castle::Filling)
      .Field("FillMaterial", &Castle::FillMaterial)
      .Method("Celebrate", &Castle::Celebrate)
      // Private, but reached by name from the timed calls of the first frame.
      .Method("ResetCastleColor", &Castle::ResetCastleColor);
}

void Castle::SetFillPos(float value) {
  static const int kFillPos = Shader::PropertyToID("_FillPos");
  if (Material* m = FillMaterial.get()) m->SetFloat(kFillPos, value);
}

void Castle::Awake() {
  // The fill lives on the shared material and would otherwise carry over from the last castle.
  SetFillPos(0);
  ClaimSingle(*this, Instance);
}

void Castle::Start() {
  // Whatever else touched the shared material while the level was being built is undone
  // over the first moments.
  for (int i = 0; i < kColorResets; ++i) Invoke("ResetCastleColor", static_cast<float>(i) * kColorResetSpacing);
}

void Castle::ResetCastleColor() { SetFillPos(0); }

void Castle::Update() {
  if (!Filling) return;
  // No cap: the fill keeps rising past full until the level is rebuilt.
  CurrentFillValue += world().time.smoothDeltaTime / kFillSeconds;
  SetFillPos(CurrentFillValue);
}

void Castle::Celebrate() {
  std::vector<ParticleEmitter*> effects;
  gameObject().GetComponentsInChildren(effects, false);
  for (ParticleEmitter* e : effects)
    if (e->isActiveAndEnabled()) e->Play();
}

SceneObject* Castle::Point(int group, int index) const {
  Transform& root = transform();
  if (group >= root.childCount()) return nullptr;
  Transform* g = root.GetChild(group);
  if (index >= g->childCount()) return nullptr;
  return &g->GetChild(index)->gameObject();
}

SceneObject* Castle::WarStandPoint() const { return Point(0, 0); }
SceneObject* Castle::AttackCameraTarget() const { return Point(0, 1); }
SceneObject* Castle::Entrance() const { return Point(0, 3); }
SceneObject* Castle::RidePoint() const { return Point(1, 0); }

void Castle::OnDestroy() { ReleaseSingle(*this, Instance); }

void Castle::HashState(Hasher& h) const {
  h.Add(Filling);
  h.Add(CurrentFillValue);
}

}  // namespace hue
