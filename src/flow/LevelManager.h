#pragma once
#include <memory>
#include <string>
#include <vector>

#include "flow/ItemCollectUI.h"
#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Sequence.h"
#include "platform/core/Statics.h"
#include "platform/render/PropertyBlock.h"
#include "state/LevelOutcome.h"
#include "state/Referee.h"

namespace hue {

class Ally;
class Camera;
class CameraController;
class CameraView;
class GameManager;
class Image;
class Random;
class SprayCombiner;
class Template;
class Text;
struct ComponentType;

// The level controller: sets the runner, the puzzle and the settings up at start-up,
// builds levels from the level templates, chooses each level's start colour, shows the
// menus and labels, keeps the castle's guards and the score. There is one, reached as
// LevelManager::Instance; the runner, the crowd and the puzzle know it as their Referee.
class LevelManager : public Referee {
 public:
  using TemplateRef = std::shared_ptr<const Template>;

  // From the scene template.
  std::vector<Color> SprayColors;  // the colours a level may start with; never empty
  Handle<SceneObject> MainCanvas;
  Handle<SceneObject> InGameMenu;
  Handle<SceneObject> MainMenu;
  Handle<SceneObject> WinMenu;
  Handle<SceneObject> GameOverMenu;
  TemplateRef DebugLevel;                     // when set, every level is built from it
  std::vector<TemplateRef> StaticLevels;      // played once each, in order
  std::vector<TemplateRef> RepeatableLevels;  // then in order, then at random; at least two
  TemplateRef CoinCollectPref;
  TemplateRef MultiplierSlotPref;  // one puzzle piece, carrying a PipePart
  std::vector<Handle<Text>> CoinText;
  std::vector<Handle<Text>> LevelText;
  std::vector<Handle<Text>> MainScoreText;
  std::vector<Handle<Text>> BestScoreText;
  // The running score in the top bar: the score labels above are filled at the level's
  // end only, these at every build and every point scored.
  std::vector<Handle<Text>> RunScoreText;
  // On the end menus: the coins the level earned, and on the loss menu why it was lost.
  std::vector<Handle<Text>> CoinsEarnedText;
  std::vector<Handle<Text>> LossCauseText;
  std::vector<std::string> SadEmojis;  // picture names
  std::vector<std::string> HappyEmojis;
  Handle<Image> ProgressBar;
  Handle<Image> CoinIcon;
  Handle<SceneObject> EmojiNotif;
  Handle<SceneObject> MultiplierSlots;  // parent of the level's puzzle pieces
  Handle<CameraController> Cam;
  Handle<CameraView> OnIdleView;
  Handle<CameraView> OnGameView;
  Handle<CameraView> OnAttackView;
  Handle<CameraView> OnWinView;

  Handle<SprayCombiner> SManager;  // found at creation
  bool ReadyToPlay = false;        // a press may start the run
  bool LevelEnded = false;         // the level's outcome is decided
  LevelOutcome Outcome;            // what decided it, for reports

  // The castle's guards of the current level; figures that are gone read as absent.
  std::vector<Handle<Ally>> Guards;

  static inline StaticHandle<LevelManager> Instance;

  // NewGame: on to the next level; otherwise the current level again.
  void Restart(bool NewGame);
  // Tears the old level down and builds the current one.
  void Generate(bool NewLevel);
  // The puzzle's continue control: the run may start.
  void StartGame() override;
  // Hides every menu, then shows `menu` (none: all stay hidden).
  void ShowMenu(SceneObject* menu);
  void SetLevelProgress(float progress) override;
  void AddScore(int Score);

  // The level is won: the win sequence, unless it is already under way.
  void SetWin();
  // The level is lost: the loss sequence, unless it is already under way.
  void SetGameOver();
  bool winShowing() const { return WinShowRoutine.Running(); }
  bool gameOverShowing() const { return GameOverShowRoutine.Running(); }

  void AddGuards(Handle<Ally> Guard) override;
  void RemoveGuard(Handle<Ally> Guard);
  // A registered guard, the last one twice as likely; none when there are none.
  Ally* GetRandomGuards() override;

  // What the runner, the crowd and the puzzle report; the controller alone decides.
  bool RunMayStart() const override { return ReadyToPlay && !LevelEnded; }
  bool Decided() const override { return LevelEnded; }
  bool Decide(LevelOutcome::Result result, LevelOutcome::Cause cause = LevelOutcome::Cause::None) override;
  void RunStarted() override;
  void WarStarted() override;
  void CastleTaken() override { SetWin(); }
  void FigureJoined(Ally& figure) override;
  void GuardConverted(Ally& guard) override;
  void FigureFell(Ally& figure) override;
  void GuardFell(Ally& guard) override;
  const std::vector<Handle<Ally>>& CastleGuards() const override { return Guards; }
  static constexpr int kJoinScore = 5;            // points for each figure that joins the crowd
  static constexpr float kEmojiClearance = 0.1f;  // of the bubble's height, over the runner's cap

  SceneObject* currentLevel() const { return CurrentLevel.get(); }
  // The template the current level was built from; none before the first build.
  const TemplateRef& currentTemplate() const { return CurrentTemplate; }

  // Shows a random happy or sad emoji over `TargetHead` for 4/3 s, replacing one shown.
  void ShowEmoji(bool isHappy, Handle<SceneObject> TargetHead);
  // A coin flies from where its template puts it to the coin counter's icon, where it
  // is counted into the record's coins.
  void CollectCoin();
  // Coins sent to the counter since the level was built.
  int coinsThisLevel() const { return CoinsThisLevel; }
  // What the loss menu says about a lost level; empty when it was not lost.
  static std::string LossCauseLine(LevelOutcome::Cause cause);

  // The running fly-to animations, in start order.
  std::vector<ItemCollectUI> ItemCollects;
  bool EmojiActive = false;
  Handle<SceneObject> EmojiTargetHead;
  SequenceHandle EmojiShow;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  static void Reflect(TypeBuilder<LevelManager>& t);
  // Refuses scenes whose level set breaks what the level choice relies on.
  static void AddContentChecks(ComponentType& type);
  // A level template makes at most this many objects, with at most this many copies of
  // any one template (figures, guards, obstacles).
  static constexpr size_t kMaxLevelObjects = 2000;
  static constexpr int kMaxCopies = 100;
  // The paint texture memory one level may take (its paintable surfaces' textures).
  static constexpr size_t kPaintBudgetBytes = size_t{128} << 20;

 private:
  // The template for the current level number, updating the selection memory.
  TemplateRef ChooseLevel(bool NewLevel);
  // A win is progress at once: the record the win saves already counts the next level (its
  // number and the template choice), as Next level would leave it, so a game closed on the
  // win menu opens the next level. Once per level build.
  void CountNextLevel();
  // A pool index not played in this cycle and not the last one built.
  int DrawRepeatable();
  void TileRoads();
  void PlaceMultiplierPieces();
  Sequence iSetWin();
  Sequence iSetGameOver();
  Sequence iShowEmoji();
  Sequence iWinCoins();
  static constexpr int kWinCoins = 6;
  // One frame of a fly-to; false once it has arrived (or its element is gone).
  bool AdvanceItem(ItemCollectUI& item, float dt);
  // The spray's sound goes quiet as the level ends.
  void SilenceSpray();
  // The analytics game-finished event; the score as a number, the level as text.
  void SendGameFinished(bool won);
  void ShowScores();
  void ShowRunScore();
  void ShowCoins();
  // A coin landed on the counter: one more in the record, saved once none is in flight.
  void CountCoin();
  // While the war's view is shown, its zoom keeps every crowd member and guard in frame.
  void FrameTheWar();
  static constexpr float kFigureHeight = 1.9f, kFigureHalfWidth = 0.45f;
  std::vector<Vec3> warFrame_;  // reused every frame

  Handle<GameManager> GManager;
  Handle<Camera> MainCamera;
  Handle<SceneObject> CurrentLevel;
  TemplateRef CurrentTemplate;
  PropertyBlock b;  // reused for every road renderer
  SequenceHandle WinShowRoutine;
  SequenceHandle GameOverShowRoutine;
  bool NextLevelCounted = false;  // the record holds the next level already (a win saved it)
  int CoinsThisLevel = 0;
  bool CoinsUnsaved = false;  // coins landed since the last save
};

}  // namespace hue
