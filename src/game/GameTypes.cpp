/*
 * Fills the global type registry with the game's component classes, after the platform's own types
 * and the layers and tags. The strings are the contract with the content and with other code, so a
 * class can be renamed without touching templates, but its string cannot. The call belongs before
 * the first template is read.
 */
#include "game/GameTypes.h"

#include "audio/SoundPlayer.h"
#include "camera/CameraController.h"
#include "camera/CameraView.h"
#include "combiner/PipePart.h"
#include "combiner/SprayCombiner.h"
#include "crowd/Ally.h"
#include "flow/CrowdCounter.h"
#include "flow/DragHint.h"
#include "flow/FinishLine.h"
#include "flow/GameManager.h"
#include "flow/LevelInfo.h"
#include "flow/LevelManager.h"
#include "flow/OrientationNotice.h"
#include "flow/PanelToggle.h"
#include "flow/PuzzleHint.h"
#include "flow/ScorePop.h"
#include "objects/Castle.h"
#include "objects/ColorGate.h"
#include "obstacles/Bridge.h"
#include "obstacles/Bucket.h"
#include "obstacles/Gear.h"
#include "obstacles/Jail.h"
#include "painting/MousePainter.h"
#include "painting/PaintManager.h"
#include "painting/Paintable.h"
#include "painting/SprayPaint.h"
#include "platform/PlatformTypes.h"
#include "platform/core/Layers.h"
#include "platform/core/Reflection.h"
#include "player/Player.h"
#include "support/BillBoard.h"
#include "support/GameLayers.h"
#include "support/Sea.h"

namespace hue {

namespace {

void DefineLayersAndTags() {
  // The GameLayers constants are the numbers that code builds masks from, as the bucket's downward
  // ray does with kGrounds; the names are attached to them here.
  Layers::Define(GameLayers::kGrounds, "Grounds");
  Layers::Define(GameLayers::kAllyColored, "AllyColored");
  Layers::Define(GameLayers::kPipePart, "PipePart");
  // The obstacles compare what touches them with "SprayCol", and a cage looks up "AllyParent" to
  // rehome its figure; a tag changed here must change there too.
  for (const char* tag :
       {"SprayCol", "Ally", "Enemies", "FinishLine", "ColorGate", "Ground", "AllyParent", "CoinCollectParent"})
    Tags::Define(tag);
}

}  // namespace

void RegisterGameTypes() {
  RegisterPlatformTypes();  // templates are read before any world exists
  DefineLayersAndTags();
  auto& r = TypeRegistry::Global();
  r.Register<GameManager>("GameManager");
  r.Register<PanelToggle>("PanelToggle");
  r.Register<DragHint>("DragHint");
  r.Register<PuzzleHint>("PuzzleHint");
  r.Register<CrowdCounter>("CrowdCounter");
  r.Register<OrientationNotice>("OrientationNotice");
  r.Register<ScorePop>("ScorePop");
  r.Register<FinishLine>("FinishLine");
  // Register hands back an object that AddContentChecks works on, so this type and the next get
  // checks beyond the plain registration.
  LevelInfo::AddContentChecks(r.Register<LevelInfo>("LevelInfo"));
  // DevOptions looks for the same string "LevelManager" among a scene's components when it sets
  // DebugLevel, so the two spellings must agree.
  LevelManager::AddContentChecks(r.Register<LevelManager>("LevelManager"));
  r.Register<CameraView>("CameraView");
  r.Register<CameraController>("CameraController");
  r.Register<Paintable>("Paintable");
  r.Register<PaintManager>("PaintManager");
  r.Register<SprayPaint>("SprayPaint");
  r.Register<MousePainter>("MousePainter");
  r.Register<SprayCombiner>("SprayCombiner");
  r.Register<PipePart>("PipePart");
  r.Register<Player>("Player");
  r.Register<Castle>("Castle");
  r.Register<ColorGate>("ColorGate");
  r.Register<Bridge>("Bridge");
  r.Register<Sea>("Sea");
  r.Register<BillBoard>("BillBoard");
  r.Register<SoundPlayer>("SoundPlayer");
  r.Register<Ally>("Ally");
  r.Register<Bucket>("Bucket");
  r.Register<Gear>("Gear");
  r.Register<Jail>("Jail");
}

}  // namespace hue
