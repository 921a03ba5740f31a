// The level controller, in the order of a level's life:
//   content and its checks ..... Reflect, AddContentChecks (and the level-set rules above them)
//   start-up and each frame .... Awake, Update, AdvanceItem, FrameTheWar, OnDestroy
//   feedback ................... ShowEmoji, iShowEmoji, CollectCoin
//   a level's start ............ Restart, StartGame, ShowMenu, SetLevelProgress
//   score ...................... AddScore, ShowRunScore, ShowScores
//   the end of a level ......... SetWin, iWinCoins, SetGameOver, iSetWin, iSetGameOver,
//                                SilenceSpray, SendGameFinished
//   the castle's guards ........ AddGuards, RemoveGuard, GetRandomGuards
//   building a level ........... Generate, ChooseLevel, DrawRepeatable, TileRoads,
//                                PlaceMultiplierPieces
//   what others report ......... Decide, RunStarted, WarStarted, FigureJoined,
//                                GuardConverted, FigureFell, GuardFell
#include "flow/LevelManager.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>

#include "audio/SoundPlayer.h"
#include "camera/CameraController.h"
#include "camera/CameraView.h"
#include "combiner/PipePart.h"
#include "combiner/SprayCombiner.h"
#include "crowd/Ally.h"
#include "flow/ContentRule.h"
#include "flow/CrowdContent.h"
#include "flow/GameManager.h"
#include "flow/LevelInfo.h"
#include "objects/Castle.h"
#include "painting/PaintManager.h"
#include "painting/Paintable.h"
#include "platform/audio/AudioSource.h"
#include "platform/content/Template.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRect.h"
#include "player/Player.h"
#include "state/GameData.h"
#include "support/ParametricBlend.h"
#include "support/SingleInstance.h"

namespace hue {

namespace {

// Distance between the centres of neighbouring puzzle pieces, in their parent's local units.
constexpr float kPieceSpacing = 0.567f;

// Components of type C anywhere in the tree, copies of other templates included.
template <class C>
int CountComponents(const Template::Node& node) {
  // A node that stands for a copy of another template is swapped for that template's root, so the
  // walk goes on inside the copy.
  const Template::Node& n = node.instance ? node.instance->root() : node;
  int count = 0;
  for (const auto& c : n.components)
    if (c.type && c.type->type == std::type_index(typeid(C))) ++count;
  for (const auto& child : n.children) count += CountComponents<C>(child);
  return count;
}

// The most copies of one template in the level's own tree (copies inside copies count in theirs).
void CountCopies(const Template::Node& node, std::map<std::string, int>& copies) {
  if (node.instance) {
    ++copies[node.instance->name()];
    return;
  }
  for (const auto& child : node.children) CountCopies(child, copies);
}

// Succeeds when the level template carries exactly one LevelInfo, the puzzle's source.
Status CheckLevelTemplate(const std::shared_ptr<const Template>& t) {
  if (!t) return {};
  // Every object of a level is stepped, hashed and drawn each frame: a level past these
  // plays at a crawl (a thousand copies of a figure took 300 ms a frame).
  if (t->objectCount() > LevelManager::kMaxLevelObjects)
    return Error{"level template \"" + t->name() + "\" makes " + std::to_string(t->objectCount()) +
                 " objects; at most " + std::to_string(LevelManager::kMaxLevelObjects)};
  std::map<std::string, int> copies;
  CountCopies(t->root(), copies);
  for (const auto& [name, n] : copies)
    if (n > LevelManager::kMaxCopies)
      return Error{"level template \"" + t->name() + "\" copies \"" + name + "\" " + std::to_string(n) +
                   " times; at most " + std::to_string(LevelManager::kMaxCopies)};
  const int n = CountComponents<LevelInfo>(t->root());
  if (n != 1)
    return Error{"level template \"" + t->name() + "\" needs exactly one LevelInfo, found " + std::to_string(n)};
  // Every paintable surface keeps its paint in textures of a fixed size, so their count is
  // what a level's paint costs in memory.
  const int surfaces = CountComponents<Paintable>(t->root());
  const size_t most = LevelManager::kPaintBudgetBytes / Paintable::kTextureBytes;
  if (static_cast<size_t>(surfaces) > most)
    return Error{"level template \"" + t->name() + "\" has " + std::to_string(surfaces) +
                 " paintable surfaces; their paint textures fit the level's budget of " +
                 std::to_string(LevelManager::kPaintBudgetBytes >> 20) + " MiB only up to " + std::to_string(most)};
  if (Status castle = CheckLevelCastle(*t); !castle) return castle;
  return CheckCrowdLevel(*t);
}

// Decodes the list, then checks its entries in order and stops at the first bad one, putting its
// index in the message. With a minimum of 0 the size test cannot fail, so its message need only
// speak of the repeat pool.
Status CheckLevelList(const Json& j, LoadContext& ctx, size_t minimum) {
  std::vector<std::shared_ptr<const Template>> levels;
  if (Status read = FieldCodec<decltype(levels)>::Read(j, levels, ctx); !read) return read;
  if (levels.size() < minimum)
    return Error{"the repeat pool needs at least " + std::to_string(minimum) + " level templates, found " +
                 std::to_string(levels.size())};
  for (size_t i = 0; i < levels.size(); ++i) {
    if (!levels[i]) return Error{detail::AtIndex(i, "expected a level template, found null")};
    if (Status one = CheckLevelTemplate(levels[i]); !one) return Error{detail::AtIndex(i, one.error().message)};
  }
  return {};
}

bool NameHasRoad(const std::string& name) {
  std::string lower(name);
  // The cast matters: std::tolower is undefined for negative values other than EOF, and a plain
  // char outside ASCII can be negative.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("road") != std::string::npos;
}

void SetActive(const Handle<SceneObject>& obj, bool active) {
  if (SceneObject* o = obj.get()) o->SetActive(active);
}

}  // namespace

void LevelManager::Reflect(TypeBuilder<LevelManager>& t) {
  t.Field("SprayColors", &LevelManager::SprayColors)
      .Field("MainCanvas", &LevelManager::MainCanvas)
      .Field("InGameMenu", &LevelManager::InGameMenu)
      .Field("MainMenu", &LevelManager::MainMenu)
      .Field("WinMenu", &LevelManager::WinMenu)
      .Field("GameOverMenu", &LevelManager::GameOverMenu)
      .Field("DebugLevel", &LevelManager::DebugLevel)
      .Field("StaticLevels", &LevelManager::StaticLevels)
      .Field("RepeatableLevels", &LevelManager::RepeatableLevels)
      .Field("CoinCollectPref", &LevelManager::CoinCollectPref)
      .Field("MultiplierSlotPref", &LevelManager::MultiplierSlotPref)
      .Field("CoinText", &LevelManager::CoinText)
      .Field("LevelText", &LevelManager::LevelText)
      .Field("MainScoreText", &LevelManager::MainScoreText)
      .Field("BestScoreText", &LevelManager::BestScoreText)
      .Field("RunScoreText", &LevelManager::RunScoreText)
      .Field("CoinsEarnedText", &LevelManager::CoinsEarnedText)
      .Field("LossCauseText", &LevelManager::LossCauseText)
      .Field("SadEmojis", &LevelManager::SadEmojis)
      .Field("HappyEmojis", &LevelManager::HappyEmojis)
      .Field("ProgressBar", &LevelManager::ProgressBar)
      .Field("CoinIcon", &LevelManager::CoinIcon)
      .Field("EmojiNotif", &LevelManager::EmojiNotif)
      .Field("MultiplierSlots", &LevelManager::MultiplierSlots)
      .Field("Cam", &LevelManager::Cam)
      .Field("OnIdleView", &LevelManager::OnIdleView)
      .Field("OnGameView", &LevelManager::OnGameView)
      .Field("OnAttackView", &LevelManager::OnAttackView)
      .Field("OnWinView", &LevelManager::OnWinView)
      .Method("Restart", &LevelManager::Restart)
      .Method("StartGame", &LevelManager::StartGame)
      .Method("AddScore", &LevelManager::AddScore)
      .Method("SetWin", &LevelManager::SetWin)
      .Method("SetGameOver", &LevelManager::SetGameOver)
      .Method("CollectCoin", &LevelManager::CollectCoin);
}

void LevelManager::AddContentChecks(ComponentType& type) {
  ContentRule::Add(type, "SprayColors", [](const Json& j, LoadContext&) -> Status {
    // Restart skips the colour choice when the list is empty, so a level would start without one
    // of its colours.
    if (j.is_array() && j.empty()) return Error{"needs at least one colour"};
    return {};
  });
  // With fewer than two the random part of the sequence has nothing to alternate between.
  ContentRule::Add(type, "RepeatableLevels", [](const Json& j, LoadContext& ctx) { return CheckLevelList(j, ctx, 2); });
  ContentRule::Add(type, "StaticLevels", [](const Json& j, LoadContext& ctx) { return CheckLevelList(j, ctx, 0); });
  ContentRule::Add(type, "DebugLevel", [](const Json& j, LoadContext& ctx) -> Status {
    std::shared_ptr<const Template> level;
    if (Status read = FieldCodec<decltype(level)>::Read(j, level, ctx); !read) return read;
    return CheckLevelTemplate(level);
  });
}

void LevelManager::Awake() {
  if (!ClaimSingle(*this, Instance, Referee::Current)) return;
  b = PropertyBlock();
  World& w = world();
  if (Player* player = w.FindObjectOfType<Player>(true)) player->Init();
  SprayCombiner* combiner = w.FindObjectOfType<SprayCombiner>(true);
  if (combiner) combiner->Init();
  ReadyToPlay = true;
  GManager = w.FindObjectOfType<GameManager>(true);
  SManager = combiner;
  MainCamera = Camera::main(w);
  if (GameManager* gm = GManager.get()) gm->Initialize();
  Restart(false);
}

void LevelManager::Update() {
  World& w = world();
  if (w.input.KeyDown(Key::C))
    for (Paintable* p : w.FindObjectsOfType<Paintable>()) p->Refresh();

  // Every record advances once; finished ones are closed up behind the walk, so a removal
  // never makes the next record miss its frame.
  const float dt = w.time.deltaTime;
  size_t kept = 0;
  for (size_t i = 0; i < ItemCollects.size(); ++i) {
    if (!AdvanceItem(ItemCollects[i], dt)) continue;
    if (kept != i) ItemCollects[kept] = std::move(ItemCollects[i]);
    ++kept;
  }
  ItemCollects.resize(kept);
  if (CoinsUnsaved) {
    bool inFlight = false;
    for (const ItemCollectUI& item : ItemCollects) inFlight = inFlight || item.Coin;
    // One write for a shower of coins, once the last has landed.
    if (!inFlight) {
      CoinsUnsaved = false;
      GameData::Save();
    }
  }

  SceneObject* head = EmojiTargetHead.get();
  SceneObject* bubble = EmojiNotif.get();
  Camera* cam = MainCamera.get();
  if (EmojiActive && head && bubble && cam) {
    Vec3 at = cam->WorldToScreenPoint(head->transform().position());
    if (auto* rect = bubble->GetComponent<UIRect>()) {
      rect->SetPosition({at.x, at.y, 0});
      // Over a figure beside or behind the runner the bubble would sit on him: it rises
      // clear of his cap instead, so the crowd's news never hides him.
      Rect him;
      const Player* runner = Player::Main;
      const Rect r = rect->screenRect();
      if (runner && runner->ScreenBox(*cam, him) && r.Overlaps(him)) {
        const float gap = r.height * kEmojiClearance;
        rect->SetPosition({at.x, at.y + him.yMax() + gap - r.y, 0});
      }
    } else {
      bubble->transform().SetPosition({at.x, at.y, 0});
    }
  }
  FrameTheWar();
}

void LevelManager::FrameTheWar() {
  CameraView* view = OnAttackView.get();
  CameraController* rig = Cam.get();
  Camera* cam = MainCamera.get();
  Player* runner = Player::Main;
  if (!view || !rig || !cam || !runner || rig->CurrentView.get() != view) return;
  // However big the crowd and wherever it comes in from, the view pulls back until every
  // fighter stands whole on the screen, clear of its edges and of the counters at the top.
  warFrame_.clear();
  auto add = [&](const Handle<Ally>& a) {
    if (!a || a->gameObject().destroying()) return;
    const Vec3 feet = a->transform().position();
    for (const float up : {0.0f, kFigureHeight})
      for (const float dx : {-kFigureHalfWidth, kFigureHalfWidth})
        for (const float dz : {-kFigureHalfWidth, kFigureHalfWidth}) warFrame_.push_back(feet + Vec3{dx, up, dz});
  };
  for (const Handle<Ally>& a : runner->Allys) add(a);
  for (const Handle<Ally>& g : Guards) add(g);
  if (!warFrame_.empty()) view->Zoom = view->ZoomToFrame(warFrame_, *cam);
}

bool LevelManager::AdvanceItem(ItemCollectUI& item, float dt) {
  SceneObject* obj = item.Item.get();
  if (!obj) {
    // The element went with something else: nothing left to move, but a coin still counts.
    if (item.Coin) CountCoin();
    return false;
  }
  Vec3 target = item.TargetFollowPosition;
  if (item.Space == ItemCollectFollowSpace::World) {
    SceneObject* follow = item.TargetFollowTransform.get();
    Camera* cam = MainCamera.get();
    if (!follow || !cam) {
      // The destination is gone: the element would hang on screen for ever.
      world().Destroy(*obj);
      return false;
    }
    target = cam->WorldToScreenPoint(follow->transform().position());
  }
  item.Tick += dt;
  const float p = item.AnimType == ItemCollectAnimType::Linear ? item.Tick : ParametricBlend(item.Tick);
  const Vec3 pos = Lerp(item.StartPosition, target + item.FollowOffset, p);
  if (auto* rect = obj->GetComponent<UIRect>())
    rect->SetPosition(pos);
  else
    obj->transform().SetPosition(pos);
  if (item.ColorAnim) {
    Graphic* g = nullptr;
    if (item.ContentType == ItemCollectContentType::Image)
      g = obj->GetComponent<Image>();
    else
      g = obj->GetComponent<Text>();
    Color clear = item.StartColor;
    clear.a = 0;
    if (g) g->color = Lerp(item.StartColor, clear, p);
  }
  if (item.ScaleAnim) obj->transform().SetLocalScale(Lerp(item.StartScale, Vec3::Zero(), p));
  if (item.Tick >= 1) {
    world().Destroy(*obj);
    if (item.Coin) CountCoin();
    return false;
  }
  return true;
}

void LevelManager::CountCoin() {
  GameData* data = GameData::Main;
  if (!data) return;
  if (data->CoinCount < std::numeric_limits<int32_t>::max()) ++data->CoinCount;
  CoinsUnsaved = true;
  ShowCoins();
}

void LevelManager::ShowCoins() {
  const GameData* data = GameData::Main;
  if (!data) return;
  const std::string coins = std::to_string(data->CoinCount);
  for (const Handle<Text>& t : CoinText)
    if (Text* text = t.get()) text->text = coins;
}

std::string LevelManager::LossCauseLine(LevelOutcome::Cause cause) {
  switch (cause) {
    case LevelOutcome::Cause::Drowned:
      return "You fell into the water";
    case LevelOutcome::Cause::NoCrowd:
      return "You reached the castle with no crowd";
    case LevelOutcome::Cause::CrowdDefeated:
      return "The guards beat your crowd";
    default:
      return "";
  }
}

void LevelManager::ShowEmoji(bool isHappy, Handle<SceneObject> TargetHead) {
  const std::vector<std::string>& pictures = isHappy ? HappyEmojis : SadEmojis;
  SceneObject* bubble = EmojiNotif.get();
  // No pictures or no bubble: nothing to show, and a running display goes on. Once the
  // level is decided a loss in the crowd is no news: no sad face over a won war.
  if (pictures.empty() || !bubble || (!isHappy && LevelEnded)) return;
  EmojiShow.Stop();
  bubble->SetActive(false);
  EmojiActive = true;
  EmojiTargetHead = std::move(TargetHead);
  const int i = DrawWithDoubledLast(world().random, static_cast<int>(pictures.size()));
  if (bubble->transform().childCount() > 0)
    if (auto* picture = bubble->transform().GetChild(0)->gameObject().GetComponent<Image>())
      picture->sprite = pictures[static_cast<size_t>(i)];
  EmojiShow = StartSequence(iShowEmoji());
}

// The picture is set by ShowEmoji before this starts. EmojiActive stays true until the bubble is
// hidden again, which keeps Update moving it for as long as it can be seen.
Sequence LevelManager::iShowEmoji() {
  co_await WaitSeconds(0.05f);
  SetActive(EmojiNotif, true);
  co_await WaitSeconds(1.3333334f);
  SetActive(EmojiNotif, false);
  EmojiActive = false;
  EmojiShow = {};
}

void LevelManager::CollectCoin() {
  SceneObject* parent = world().FindWithTag("CoinCollectParent");
  if (!CoinCollectPref || !parent) return;
  SceneObject* coin = Instantiate(CoinCollectPref, &parent->transform());
  if (!coin) return;
  ItemCollectUI item;
  item.Item = coin;
  item.ContentType = ItemCollectContentType::Image;
  item.ColorAnim = true;
  item.ScaleAnim = false;
  item.AnimType = ItemCollectAnimType::EaseInOut;
  item.Space = ItemCollectFollowSpace::Screen;
  auto* rect = coin->GetComponent<UIRect>();
  item.StartPosition = rect ? rect->position() : coin->transform().position();
  item.TargetFollowPosition = item.StartPosition;  // no counter icon: it fades where it is
  if (Image* icon = CoinIcon.get()) {
    auto* iconRect = icon->gameObject().GetComponent<UIRect>();
    item.TargetFollowPosition = iconRect ? iconRect->position() : icon->transform().position();
  }
  if (auto* picture = coin->GetComponent<Image>()) item.StartColor = picture->color;
  item.StartScale = coin->transform().localScale();
  item.Coin = true;
  ++CoinsThisLevel;
  ItemCollects.push_back(std::move(item));
}

void LevelManager::OnDestroy() { ReleaseSingle(*this, Instance, Referee::Current); }

void LevelManager::Restart(bool NewGame) {
  GameData* data = GameData::Main;
  if (!data) return;  // no settings controller in the scene: no record to build from
  if (NewGame && NextLevelCounted) {
    // The win has counted the next level and chosen its template: build what it chose.
    Generate(false);
  } else if (NewGame) {
    if (data->LevelIdx < std::numeric_limits<int32_t>::max()) ++data->LevelIdx;
    Generate(true);
  } else {
    Generate(false);
  }

  const int n = static_cast<int>(SprayColors.size());
  if (n > 0) {
    int i;
    if (NewGame || data->LastLevelStartColor == -1) {
      i = DrawWithDoubledLast(world().random, n);
      data->LastLevelStartColor = i;
    } else {
      // A list shortened since the save falls back to its last colour; the record keeps its value.
      i = std::clamp(data->LastLevelStartColor, 0, n - 1);
    }
    if (Player* player = Player::Main) {
      player->SprayColor = SprayColors[static_cast<size_t>(i)];
      player->SetSprayColor();
    }
  }
  GameData::Save();
}

void LevelManager::StartGame() {
  SprayCombiner* combiner = SManager.get();
  if (combiner) combiner->gameObject().SetActive(false);
  if (Player* player = Player::Main; player && combiner)
    player->SprayPower =
        2 * Clamp(static_cast<float>(combiner->CurrentOutput) / SprayCombiner::kFullPowerOutput, 0.0f, 1.0f);
  ReadyToPlay = true;
  SetActive(MainCanvas, true);
  ShowMenu(MainMenu.get());
  Ally::PruneAttackTargets(world());
}

// Switches all four menus off before the wanted one goes on, so two of them are never left showing
// together. A null menu leaves all four hidden.
void LevelManager::ShowMenu(SceneObject* menu) {
  SetActive(GameOverMenu, false);
  SetActive(WinMenu, false);
  SetActive(InGameMenu, false);
  SetActive(MainMenu, false);
  if (menu) menu->SetActive(true);
}

void LevelManager::SetLevelProgress(float progress) {
  if (Image* bar = ProgressBar.get()) bar->fillAmount = progress;
}

void LevelManager::AddScore(int Score) {
  GameData* data = GameData::Main;
  if (!data) return;
  // Summed in 64 bits and then clamped, so 2147483600 plus 100 gives 2147483647 instead of
  // overflowing. A negative Score lowers the total.
  int64_t sum = static_cast<int64_t>(data->MainScore) + Score;
  data->MainScore = static_cast<int32_t>(
      std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  ShowRunScore();
  GameData::Save();
}

void LevelManager::ShowRunScore() {
  const GameData* data = GameData::Main;
  if (!data) return;
  const std::string score = std::to_string(data->MainScore);
  for (const Handle<Text>& t : RunScoreText)
    if (Text* text = t.get()) text->text = score;
}

void LevelManager::SetWin() {
  Outcome.Win();
  // A win reported again while the ending plays still reaches Outcome, but starts no second
  // ending, shake or coin shower.
  if (WinShowRoutine.Running()) return;
  WinShowRoutine = StartSequence(iSetWin());
  // The castle is won: a jolt and a shower of coins to the counter.
  if (CameraController* cam = Cam.get()) cam->Shake(0.4f, 0.05f, 0.15f);
  // Runs beside iSetWin, so coins are already flying during that sequence's one-second wait.
  StartSequence(iWinCoins());
}

// A flight takes one second and a coin starts every 0.12 seconds, so up to about nine are in the
// air at once.
Sequence LevelManager::iWinCoins() {
  for (int i = 0; i < kWinCoins; ++i) {
    CollectCoin();
    co_await WaitSeconds(0.12f);
  }
}

void LevelManager::SetGameOver() {
  Outcome.Lose(LevelOutcome::Cause::None);  // the deciding code has named the cause, if any
  if (!GameOverShowRoutine.Running()) GameOverShowRoutine = StartSequence(iSetGameOver());
}

Sequence LevelManager::iSetWin() {
  if (CameraController* cam = Cam.get()) cam->SwitchView(OnWinView.get());
  SilenceSpray();
  co_await WaitSeconds(1);
  SoundPlayer::Play(SoundType::Win);
  GameManager::Vibrate(GameManager::Buzz::Win);
  SendGameFinished(true);
  if (GameData* data = GameData::Main) {
    if (data->MainScore > data->BestScore) data->BestScore = data->MainScore;
    ShowScores();
  }
  ShowMenu(WinMenu.get());
  CountNextLevel();
  GameData::SaveNow();
  WinShowRoutine = {};
}

Sequence LevelManager::iSetGameOver() {
  co_await WaitSeconds(1);
  SilenceSpray();
  SoundPlayer::Play(SoundType::Lose);
  GameManager::Vibrate(GameManager::Buzz::Loss);
  SendGameFinished(false);
  if (GameData* data = GameData::Main) {
    if (data->MainScore > data->BestScore) data->BestScore = data->MainScore;
    // The loss menu shows the score once; the next level starts from nothing.
    ShowScores();
    data->MainScore = 0;
  }
  ShowMenu(GameOverMenu.get());
  GameData::SaveNow();
  GameOverShowRoutine = {};
}

void LevelManager::SilenceSpray() {
  Player* player = Player::Main;
  AudioSource* sound = player ? player->SpraySound.get() : nullptr;
  if (!sound) return;
  // Both mute and volume are changed, so code that brings the sound back must undo both.
  sound->mute = true;
  sound->volume = 0;
}

// The event is sent even without a record, then with score 0 and level "0". The score travels as a
// number, the level as text.
void LevelManager::SendGameFinished(bool won) {
  const GameData* data = GameData::Main;
  Json params = Json::object();
  params["won"] = won;
  params["score"] = data ? static_cast<double>(data->MainScore) : 0.0;
  params["level"] = std::to_string(data ? data->LevelIdx : 0);
  world().analytics().Send("game_finished", params);
}

void LevelManager::ShowScores() {
  const GameData& data = *GameData::Main;
  const std::string score = std::to_string(data.MainScore), best = std::to_string(data.BestScore);
  for (const Handle<Text>& t : MainScoreText)
    if (Text* text = t.get()) text->text = score;
  for (const Handle<Text>& t : BestScoreText)
    if (Text* text = t.get()) text->text = best;
  const std::string earned = "+" + std::to_string(CoinsThisLevel);
  for (const Handle<Text>& t : CoinsEarnedText)
    if (Text* text = t.get()) text->text = earned;
  const std::string cause = LossCauseLine(Outcome.cause);
  for (const Handle<Text>& t : LossCauseText)
    if (Text* text = t.get()) text->text = cause;
}

// Ignores an empty handle and a guard already listed. A double entry would make GetRandomGuards
// pick that guard more often.
void LevelManager::AddGuards(Handle<Ally> Guard) {
  if (!Guard) return;
  for (const Handle<Ally>& g : Guards)
    if (g == Guard) return;
  Guards.push_back(std::move(Guard));
}

void LevelManager::RemoveGuard(Handle<Ally> Guard) {
  if (Guard) {
    for (auto it = Guards.begin(); it != Guards.end(); ++it)
      if (*it == Guard) {
        Guards.erase(it);
        break;
      }
  }
  // Besides the named guard, this drops each guard whose object is gone and keeps the others in
  // order. A call with an empty handle therefore just tidies the list.
  std::vector<Handle<Ally>> alive;
  alive.reserve(Guards.size());
  for (Handle<Ally>& g : Guards)
    if (g) alive.push_back(std::move(g));
  Guards = std::move(alive);
}

// Can return null even when the list has entries, because a guard destroyed since the last
// RemoveGuard leaves an empty handle that may be drawn. Callers must test the result.
Ally* LevelManager::GetRandomGuards() {
  int i = DrawWithDoubledLast(world().random, static_cast<int>(Guards.size()));
  return i < 0 ? nullptr : Guards[static_cast<size_t>(i)].get();
}

void LevelManager::Generate(bool NewLevel) {
  GameData* data = GameData::Main;
  if (!data) return;
  World& w = world();
  Player* player = Player::Main;

  if (Image* bar = ProgressBar.get()) bar->fillAmount = 0;
  LevelEnded = false;
  NextLevelCounted = false;
  CoinsThisLevel = 0;
  Outcome.Clear();
  if (CameraController* cam = Cam.get()) {
    cam->Target = player ? &player->gameObject() : nullptr;
    cam->SnapView(OnIdleView.get());
  }
  if (player) player->Restart();
  ReadyToPlay = false;
  ShowMenu(MainMenu.get());
  SetActive(MainMenu, false);
  // Emptied so the new level's castle registers itself; the old one goes with its level.
  Castle::Instance = nullptr;

  // The registry holds the current level's guards only: guards left from a lost level go
  // with it, so the war's outcome and target choice never see them.
  Guards.clear();

  if (player) {
    if (AudioSource* sound = player->SpraySound.get()) {
      sound->mute = true;
      sound->volume = 0;
    }
  }
  if (SceneObject* slots = MultiplierSlots.get()) {
    Transform& parent = slots->transform();
    for (int i = 0; i < parent.childCount(); ++i) w.Destroy(parent.GetChild(i)->gameObject());
  }
  if (SceneObject* old = CurrentLevel.get()) w.Destroy(*old);
  CurrentLevel = nullptr;

  // A broken record below level 1 starts the count again at 1.
  if (data->LevelIdx < 1) data->LevelIdx = 1;
  const std::string levelLabel = "Level " + std::to_string(data->LevelIdx);
  for (const Handle<Text>& t : LevelText)
    if (Text* text = t.get()) text->text = levelLabel;
  ShowCoins();
  ShowRunScore();
  // The main menu shows the saved best from the first build on, not only once a level ends.
  const std::string best = std::to_string(data->BestScore);
  for (const Handle<Text>& t : BestScoreText)
    if (Text* text = t.get()) text->text = best;

  CurrentTemplate = ChooseLevel(NewLevel);
  if (CurrentTemplate) CurrentLevel = Instantiate(CurrentTemplate);

  if (SprayCombiner* combiner = SManager.get()) combiner->gameObject().SetActive(true);
  TileRoads();
  PlaceMultiplierPieces();
  if (SprayCombiner* combiner = SManager.get()) combiner->Restart();
  if (PaintManager* paint = PaintManager::instance) paint->Restart();
}

void LevelManager::CountNextLevel() {
  GameData* data = GameData::Main;
  if (!data || NextLevelCounted) return;
  NextLevelCounted = true;
  if (data->LevelIdx < std::numeric_limits<int32_t>::max()) ++data->LevelIdx;
  // The choice a new level makes, now: a later build of this level number (Next level, or the
  // next start of the game) replays what it chose.
  ChooseLevel(true);
  data->LastLevelStartColor = -1;  // the next level draws its own colour
}

// Picks the template for the record's level number. With 3 static levels and a pool of 4, levels 1
// to 3 are the static ones, 4 to 7 walk through the pool in order, and from 8 on each new level is
// drawn at random. A DebugLevel overrides all this and leaves the record's memory alone.
LevelManager::TemplateRef LevelManager::ChooseLevel(bool NewLevel) {
  if (DebugLevel) return DebugLevel;
  GameData& d = *GameData::Main;
  const int64_t L = d.LevelIdx, S = static_cast<int64_t>(StaticLevels.size()),
                R = static_cast<int64_t>(RepeatableLevels.size());
  if (L <= S) return StaticLevels[static_cast<size_t>(L - 1)];
  // No pool (content refuses this; a scene made in code may still have none): the last
  // static level stands in for every later one.
  if (R == 0) return S > 0 ? StaticLevels.back() : nullptr;
  if (L - S <= R) {
    // With 3 static levels, level 5 gives 5 - 3 - 1 = 1, the pool's second template. Remembering
    // it here keeps the first random draw from repeating the last template of the ordered walk.
    d.LastLevelIdx = static_cast<int32_t>(L - S - 1);
    return RepeatableLevels[static_cast<size_t>(d.LastLevelIdx)];
  }
  if (NewLevel) {
    int k = DrawRepeatable();
    d.PlayedLevelIdx.push_back(k);
    d.LastLevelIdx = k;
    // Once as many templates have been played as the pool holds, the cycle starts over.
    // LastLevelIdx is kept, so the new cycle cannot open with the template that closed the old
    // one.
    if (static_cast<int64_t>(d.PlayedLevelIdx.size()) >= R) d.PlayedLevelIdx.clear();
    return RepeatableLevels[static_cast<size_t>(k)];
  }
  // A replay. A remembered index that no longer fits the pool (a record saved with a longer
  // one) replays the nearest template, and the memory is corrected to what was built.
  d.LastLevelIdx = static_cast<int32_t>(std::clamp<int64_t>(d.LastLevelIdx, 0, R - 1));
  return RepeatableLevels[static_cast<size_t>(d.LastLevelIdx)];
}

// Draws again and again until the index is neither the last level's nor already played in this
// cycle. The caller adds the result to the record; this method only tidies the list.
int LevelManager::DrawRepeatable() {
  GameData& d = *GameData::Main;
  const int R = static_cast<int>(RepeatableLevels.size());
  // A record saved with another pool may remember indices this one lacks, or repeats: they
  // are dropped so the cycle is counted in this pool's templates.
  std::vector<int32_t> played;
  for (int32_t k : d.PlayedLevelIdx)
    if (k >= 0 && k < R && std::find(played.begin(), played.end(), k) == played.end()) played.push_back(k);
  d.PlayedLevelIdx = played;
  // Has to return before the drawing: index 0 would also be the last one played, so the loop below
  // would never find an allowed index.
  if (R == 1) return 0;  // a pool of one can only repeat itself

  auto allowed = [&](int k) {
    return k != d.LastLevelIdx &&
           std::find(d.PlayedLevelIdx.begin(), d.PlayedLevelIdx.end(), k) == d.PlayedLevelIdx.end();
  };
  bool any = false;
  for (int k = 0; k < R && !any; ++k) any = allowed(k);
  // A memory that rules out every template (only a foreign record can) starts a new cycle
  // instead of drawing for ever.
  if (!any) d.PlayedLevelIdx.clear();
  int k;
  // Ends because at least one index is allowed: after a clear only LastLevelIdx is barred, and the
  // pool has two or more templates. With a pool of 4, last index 2 and 0 and 2 played, only 1 and
  // 3 pass, and 3 is twice as likely as 1.
  do {
    k = DrawWithDoubledLast(world().random, R);
  } while (!allowed(k));
  return k;
}

void LevelManager::TileRoads() {
  static const int kMainTexTiling = Shader::PropertyToID("_MainTexTiling");
  static const int kSplashTiling = Shader::PropertyToID("_SplashTiling");
  for (SceneObject* o : world().FindObjectsWithTag("Ground")) {
    if (!NameHasRoad(o->name)) continue;
    auto* r = o->GetComponent<MeshRenderer>();
    if (!r) continue;
    const float z = o->transform().localScale().z;  // the road piece's length
    // The renderer's current block is read first so that other values in it survive the write
    // back. The member b is just a scratch block, reused for each road.
    r->GetPropertyBlock(b);
    // The repeat count grows with the road's length, so the pattern is not stretched: a length of
    // 20 gives 10 repeats of the main texture and 2 of the splash.
    b.SetVector(kMainTexTiling, {z * 0.5f, 1, 0, 0});
    b.SetVector(kSplashTiling, {z / 10, 1, 0, 0});
    r->SetPropertyBlock(b);
  }
}

void LevelManager::PlaceMultiplierPieces() {
  SceneObject* parent = MultiplierSlots.get();
  SceneObject* level = CurrentLevel.get();
  if (!parent || !level || !MultiplierSlotPref) return;
  // The new level's own info: the old level is still in the scene until the frame ends.
  const LevelInfo* info = level->GetComponentInChildren<LevelInfo>(true);
  if (!info) return;
  const size_t n = info->Slots.size();
  for (size_t i = 0; i < n; ++i) {
    SceneObject* piece = Instantiate(MultiplierSlotPref, &parent->transform());
    if (!piece) continue;
    Vec3 pos{kPieceSpacing * static_cast<float>(i), 0, 0};
    // Shifts the row so that it is centred on the parent. Three pieces start at 0, 0.567 and
    // 1.134, move by -0.567 and end at -0.567, 0 and 0.567; a single piece stays at 0.
    pos = pos + Vec3{-(static_cast<float>(n) * kPieceSpacing * 0.5f - kPieceSpacing * 0.5f), 0, 0};
    piece->transform().SetLocalPosition(pos);
    if (PipePart* part = piece->GetComponentInChildren<PipePart>(true)) {
      part->Type = info->Slots[i].Type;
      part->Value = info->Slots[i].Value;
    }
  }
}

// What the runner, the crowd and the puzzle report. The controller alone decides the
// level, switches the camera's view and shows the menus; a join's feedback is all here.

bool LevelManager::Decide(LevelOutcome::Result result, LevelOutcome::Cause cause) {
  // The first decision of a level stands.
  if (LevelEnded) return false;
  LevelEnded = true;
  if (result == LevelOutcome::Result::Lost) {
    Outcome.Lose(cause);
    SetGameOver();
  } else if (result == LevelOutcome::Result::Won) {
    // The crowd celebrates and the runner heads for the castle; the win is noted there.
    if (CameraController* cam = Cam.get()) cam->SwitchView(OnWinView.get());
  }
  return true;
}

void LevelManager::RunStarted() {
  if (CameraController* cam = Cam.get()) cam->SwitchView(OnGameView.get());
  ShowMenu(InGameMenu.get());
}

void LevelManager::WarStarted() {
  CameraController* cam = Cam.get();
  if (!cam) return;
  Castle* castle = Castle::Instance;
  if (castle && castle->AttackCameraTarget()) cam->Target = castle->AttackCameraTarget();
  cam->SwitchView(OnAttackView.get());
}

void LevelManager::FigureJoined(Ally& figure) {
  AddScore(kJoinScore);
  if (Player* runner = Player::Main) runner->AddAlly(&figure);
  SoundPlayer::Play(figure.Type == AllyType::Normal ? SoundType::Join : SoundType::RainbowJoin);
  ShowEmoji(true, figure.EmojiHead());
  GameManager::Vibrate(GameManager::Buzz::Join);
}

void LevelManager::GuardConverted(Ally& guard) {
  // Behind the crowd as it stands; the next change of the formation places it.
  if (Player* runner = Player::Main) runner->Allys.emplace_back(&guard);
  AddScore(kJoinScore);
}

void LevelManager::FigureFell(Ally& figure) {
  ShowEmoji(false, figure.EmojiHead());
  if (CameraController* cam = Cam.get()) cam->Shake(0.2f, 0.05f, 0.08f);
  GameManager::Vibrate(GameManager::Buzz::Defeat);
}

void LevelManager::GuardFell(Ally& guard) { RemoveGuard(&guard); }

}  // namespace hue
