// Runs played headless on the game's scene with small levels of their own: a press on
// the road starts the run, the spray stops at the finish, the runner reaches it with no
// crowd and loses; a gap without ground drowns the runner; presses over the menus and
// after a loss start nothing. Each phase puts the camera on its own view, and the runner
// faces where he walks.
#include <gtest/gtest.h>

#include <string>

#include "audio/SoundPlayer.h"
#include "camera/CameraController.h"
#include "e2e/GameSceneFixture.h"
#include "objects/Castle.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/particles/ParticleEmitter.h"
#include "testing/Near.h"

namespace hue::test {
namespace {

class RunTest : public GameSceneFixture {
 protected:
  // A saved record with a score carried over from won levels.
  void LaunchWithScore(int32_t score, int32_t best) {
    GameData saved;
    saved.MainScore = score;
    saved.BestScore = best;
    saved.LastLevelStartColor = 0;
    ASSERT_TRUE(w.store.SetString(GameData::kKey, saved.ToJson()));
    Launch();
  }
  // The puzzle is done and the main menu waits for the first press.
  void ReadyToRun(const std::string& level) {
    PlayFixture(level);
    lm->StartGame();
    w.Step();
    ASSERT_EQ(Phase(), "Waiting");
  }
  // A finger down on the road, in the middle of the screen, away from every control.
  void PressRoad() {
    w->input.PressPointer(kRoad);
    w.Step();
  }
  int Events(const std::string& name) const {
    int n = 0;
    for (const auto& e : w.analytics.events) n += e.name == name;
    return n;
  }
  const RecordingAnalytics::Event* Last(const std::string& name) const {
    for (auto it = w.analytics.events.rbegin(); it != w.analytics.events.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }
  GameData Stored() const { return GameData::FromJson(*w.store.GetString(GameData::kKey)); }
  Player& Runner() const { return *Player::Main; }
  const std::string& RunnerTrigger() const {
    return Runner().gameObject().GetComponentInChildren<Animator>(true)->lastTrigger();
  }
  // Steps until `done` holds, at most `seconds` of game time; false when it never did.
  template <class F>
  bool RunUntil(F done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / TestWorld::kDt); ++i) {
      if (done()) return true;
      w.Step();
    }
    return done();
  }
  bool Played(const std::shared_ptr<AudioClip>& clip) const {
    for (Transform* s : SoundPlayer::Main->pool()->children())
      if (auto* src = s->gameObject().GetComponent<AudioSource>(); src && src->clip == clip && src->playCount() > 0)
        return true;
    return false;
  }

  CameraController& Rig() const { return *lm->Cam; }
  // The rig is on `view`: with a switch just made (a transition of a second under way), or
  // standing on the view's pose.
  ::testing::AssertionResult OnView(const Handle<CameraView>& view, bool switching) const {
    CameraController& rig = Rig();
    if (rig.CurrentView != view)
      return ::testing::AssertionFailure()
             << "the rig is on " << (rig.CurrentView ? rig.CurrentView->gameObject().name : "no view") << ", not "
             << view->gameObject().name;
    const float t = rig.transitionTime();
    if (switching && (t < 0.9f || t > 1))
      return ::testing::AssertionFailure() << view->gameObject().name << ": no switch under way (" << t << " left)";
    if (!switching && t > 0)
      return ::testing::AssertionFailure() << view->gameObject().name << ": still gliding (" << t << " left)";
    if (!switching && !Near(rig.transform().position(), view->transform().position(), 1e-3f))
      return ::testing::AssertionFailure() << "the rig stands off " << view->gameObject().name;
    return ::testing::AssertionSuccess();
  }
  // Degrees between the runner's facing and `want`.
  float TurnedFrom(Quat want) const {
    return std::acos(std::min(1.0f, std::fabs(Dot(Runner().transform().rotation(), want)))) * 2 / kDeg2Rad;
  }

  static constexpr Vec2 kRoad{270, 520};
};

// Every phase moves the camera: a level build snaps to the idle view, the press glides to
// the run's view, the finish to the fight's, the war won to the win's; the win's
// own sequence switches to the win view too, wherever the camera stood.
TEST_F(RunTest, EachPhaseSwitchesTheCameraToItsView) {
  Launch();
  EXPECT_TRUE(OnView(lm->OnIdleView, false)) << "at start";
  ReadyToRun("RoadToTheFinish");
  w.Step();
  EXPECT_TRUE(OnView(lm->OnIdleView, false)) << "after a build";

  PressRoad();
  EXPECT_TRUE(OnView(lm->OnGameView, true)) << "at the press";
  w->input.ReleasePointer();
  lm->LevelEnded = true;  // the fight is decided for it, as in the win below
  ASSERT_TRUE(RunUntil([&] { return Runner().Attacking; }, 8));
  EXPECT_TRUE(OnView(lm->OnAttackView, true)) << "at the finish";
  EXPECT_EQ(Rig().Target.get(), Castle::Instance->AttackCameraTarget());
  w.Run(2);
  EXPECT_TRUE(OnView(lm->OnAttackView, false));

  lm->SetWin();
  w.Step();
  EXPECT_TRUE(OnView(lm->OnWinView, true)) << "at SetWin";
  w.Run(2);
  EXPECT_TRUE(OnView(lm->OnWinView, false));

  // The next build snaps back, however far the rig stood, and a war won glides to the win.
  Tap("UI/WinMenu/NextButton");
  EXPECT_TRUE(OnView(lm->OnIdleView, false)) << "after the next build";
  PlayFixture("RoadToTheFinish");
  EXPECT_TRUE(OnView(lm->OnIdleView, false)) << "after a replay's build";
  lm->StartGame();
  w.Step();
  PressRoad();
  w->input.ReleasePointer();
  lm->LevelEnded = true;
  ASSERT_TRUE(RunUntil([&] { return Runner().Attacking; }, 8));
  w.Run(2);
  // The last guard falls: the win is decided, as the crowd decides it, and the runner celebrates.
  lm->LevelEnded = false;
  ASSERT_TRUE(lm->Decide(LevelOutcome::Result::Won));
  Runner().Celebrate();
  EXPECT_TRUE(OnView(lm->OnWinView, true)) << "at the decided win";
}

// The runner faces ahead at the press whatever he faced before, turns towards where the
// war walk takes him, and at his stand turns as the castle's entrance faces.
TEST_F(RunTest, TheRunnerFacesTheRoadThenHisWalkThenTheEntrance) {
  Launch();
  ReadyToRun("RoadToTheFinish");
  const Quat askew = Quat::Euler({0, 70, 0});
  Runner().transform().SetRotation(askew);
  PressRoad();
  EXPECT_LT(TurnedFrom(Quat::Identity()), 0.01f) << "the press faces the road";
  w->input.ReleasePointer();
  lm->LevelEnded = true;
  ASSERT_TRUE(RunUntil([&] { return Runner().Attacking; }, 8));

  // Off to the side of his stand point: he turns to it as he walks.
  Castle& castle = *Castle::Instance;
  const Vec3 stand = castle.WarStandPoint()->transform().position();
  // (The walk goes straight ahead; the side step stays within reach of the stand.)
  Runner().transform().SetPosition({stand.x + 0.8f, 0, stand.z - 6});
  Runner().transform().SetRotation(askew);
  w.Run(0.3f);
  ASSERT_GT(Distance(Runner().transform().position(), stand), 1.0f) << "still walking";
  const Vec3 to = stand - Runner().transform().position();
  EXPECT_LT(TurnedFrom(Quat::LookRotation(Vec3{to.x, 0, to.z}.Normalized())), 15.0f);
  EXPECT_GT(TurnedFrom(askew), 30.0f);

  // At the stand point he turns as the entrance faces.
  ASSERT_TRUE(RunUntil([&] { return Distance(Runner().transform().position(), stand) <= 1; }, 5));
  Runner().transform().SetRotation(askew);
  w.Run(1);
  EXPECT_LT(TurnedFrom(castle.Entrance()->transform().rotation()), 1.0f);
}

// The main menu shows the saved best from the start, before any level has ended.
TEST_F(RunTest, TheMainMenuShowsTheSavedBestAtStart) {
  LaunchWithScore(15, 25);
  lm->StartGame();
  w.Step();
  ASSERT_TRUE(Shown("UI/MainMenu"));
  EXPECT_EQ(Label("UI/MainMenu/Best").text, "25");
  EXPECT_EQ(Label("UI/TopBar/ScoreBar/Score").text, "15");
}

TEST_F(RunTest, ARunToTheFinishWithNoCrowdLosesThereAndSavesTheRecord) {
  LaunchWithScore(15, 25);
  ReadyToRun("RoadToTheFinish");
  const int64_t writesBefore = w.store.writes;

  PressRoad();
  EXPECT_EQ(Phase(), "Running");
  EXPECT_TRUE(Shown("UI/InGameMenu"));
  EXPECT_FALSE(Shown("UI/MainMenu"));
  ASSERT_EQ(Events("game_started"), 1);
  EXPECT_EQ(Last("game_started")->params["level"], "1");
  EXPECT_TRUE(Runner().SprayParticle->isEmitting());
  EXPECT_EQ(RunnerTrigger(), "Run");

  // Held down and dragged a little up: the spray lands farther ahead and reaches the
  // finish line well before the runner, and stops there though the finger stays down.
  w->input.MovePointer({kRoad.x, kRoad.y + 60});
  const float finishZ = 30;
  ASSERT_TRUE(RunUntil([&] { return !Runner().SprayParticle->isEmitting(); }, 8));
  EXPECT_LT(Runner().transform().position().z, finishZ - 3);
  EXPECT_TRUE(w->input.PointerHeld());
  EXPECT_FALSE(Runner().holdingMouse());
  EXPECT_FALSE(Runner().ShootTargetBall->activeSelf());
  EXPECT_EQ(Phase(), "Running");

  // The runner itself at the finish: with nobody behind it the level is lost at once.
  ASSERT_TRUE(RunUntil([&] { return Runner().Attacking; }, 8));
  EXPECT_NEAR(Runner().transform().position().z, finishZ, 0.6f);
  EXPECT_TRUE(lm->LevelEnded);
  EXPECT_EQ(RunnerTrigger(), "Defeat");
  EXPECT_TRUE(OnView(lm->OnAttackView, true)) << "the camera still turns to the castle";
  EXPECT_EQ(Phase(), "Ended");
  EXPECT_FALSE(Shown("UI/GameOverMenu")) << "the loss menu waits a moment";

  w.Run(1.1f);
  EXPECT_TRUE(Shown("UI/GameOverMenu"));
  EXPECT_FALSE(Shown("UI/InGameMenu"));
  EXPECT_TRUE(OnView(lm->OnAttackView, false)) << "the loss moves the camera nowhere";
  EXPECT_EQ(Label("UI/GameOverMenu/Score").text, "15");
  EXPECT_EQ(Label("UI/GameOverMenu/Best").text, "25");
  EXPECT_EQ(GameData::Main->MainScore, 0);
  EXPECT_EQ(GameData::Main->BestScore, 25);
  EXPECT_GT(w.store.writes, writesBefore);
  EXPECT_EQ(Stored().MainScore, 0);
  EXPECT_EQ(Stored().BestScore, 25);
  EXPECT_TRUE(Played(SoundPlayer::Main->Sound_Lose));
  ASSERT_EQ(Events("game_finished"), 1);
  const Json& finished = Last("game_finished")->params;
  EXPECT_EQ(finished["won"], false);
  EXPECT_EQ(finished["score"], 15.0);
  EXPECT_EQ(finished["level"], "1");
  EXPECT_TRUE(Runner().SpraySound->mute);

  // The runner walks on to the castle's stand point and stops there.
  w.Run(4);
  const Vec3 stand = Castle::Instance->WarStandPoint()->transform().position();
  EXPECT_LE(Distance(Runner().transform().position(), stand), 1.0f);
  EXPECT_EQ(Events("game_finished"), 1);
}

TEST_F(RunTest, ARunIntoAGapWithNoGroundDrowns) {
  Launch();
  ReadyToRun("GapInTheRoad");
  PressRoad();
  const float gapStart = 14;
  ASSERT_TRUE(RunUntil([&] { return !Runner().isPlaying(); }, 6));
  const Vec3 fell = Runner().transform().position();
  EXPECT_GT(fell.z, gapStart);
  EXPECT_LT(fell.z, gapStart + 0.5f);
  EXPECT_EQ(RunnerTrigger(), "JumpDead");
  EXPECT_TRUE(Played(SoundPlayer::Main->Sound_Drown));
  SceneObject* splash = w->Find("WaterSplash");
  ASSERT_TRUE(splash) << "the water splashes where he falls in";
  EXPECT_LT(Distance(splash->transform().position(), fell), 0.5f);
  EXPECT_FALSE(Runner().SprayParticle->isEmitting());
  EXPECT_TRUE(lm->LevelEnded);
  EXPECT_FLOAT_EQ(Runner().MoveSpeed, 0);

  w.Run(1.1f);
  EXPECT_TRUE(Shown("UI/GameOverMenu"));
  EXPECT_EQ(Events("game_finished"), 1);
  EXPECT_EQ(Last("game_finished")->params["won"], false);
  // Nothing moves after the fall.
  w.Run(1);
  EXPECT_EQ(Runner().transform().position(), fell);
}

TEST_F(RunTest, APressOnAMenuButtonDoesNotStartTheRun) {
  Launch();
  ReadyToRun("RoadToTheFinish");
  Tap("UI/MainMenu/SettingsButton");
  EXPECT_TRUE(Shown("UI/MainMenu/SettingsPanel"));
  EXPECT_EQ(Phase(), "Waiting");
  EXPECT_FALSE(Runner().isPlaying());
  EXPECT_FALSE(Runner().SprayParticle->isEmitting());
  EXPECT_EQ(Events("game_started"), 0);
  EXPECT_EQ(Runner().transform().position(), Vec3::Zero());

  Tap("UI/MainMenu/SettingsPanel/CloseButton");
  PressRoad();
  EXPECT_EQ(Phase(), "Running");
  EXPECT_EQ(Events("game_started"), 1);
}

TEST_F(RunTest, APressAfterTheLossDoesNothingUntilTheReplay) {
  Launch();
  ReadyToRun("GapInTheRoad");
  PressRoad();
  w->input.ReleasePointer();
  ASSERT_TRUE(RunUntil([&] { return lm->LevelEnded; }, 6));
  // Pressed again at once (within the loss sequence's wait) and after the menu is up.
  for (float wait : {0.2f, 1.5f}) {
    w.Run(wait);
    PressRoad();
    w->input.ReleasePointer();
    w.Step();
    EXPECT_FALSE(Runner().isPlaying());
    EXPECT_FALSE(Runner().SprayParticle->isEmitting());
    EXPECT_EQ(Events("game_started"), 1);
  }
  EXPECT_TRUE(Shown("UI/GameOverMenu"));
  w.Run(2);
  EXPECT_EQ(Events("game_finished"), 1);

  Tap("UI/GameOverMenu/RetryButton");
  EXPECT_EQ(Phase(), "Puzzle");
  lm->StartGame();
  w.Step();
  PressRoad();
  EXPECT_EQ(Phase(), "Running");
  EXPECT_EQ(Events("game_started"), 2);
  EXPECT_EQ(Runner().MoveSpeed, Runner().defaultMoveSpeed());
}

TEST_F(RunTest, AfterAWonWarTheRunnerRidesTheFillingCastleAndTheLevelIsWon) {
  LaunchWithScore(40, 50);
  ReadyToRun("RoadToTheFinish");
  PressRoad();
  w->input.ReleasePointer();
  // The crowd's fight decides the level; here it is decided for it, as the crowd code will.
  lm->LevelEnded = true;
  ASSERT_TRUE(RunUntil([&] { return Runner().Attacking; }, 8));
  w.Run(2);
  EXPECT_FALSE(Shown("UI/GameOverMenu")) << "no loss for a decided level";
  Castle& castle = *Castle::Instance;
  const Vec3 entrance = castle.Entrance()->transform().position();
  EXPECT_GT(Distance(Runner().transform().position(), entrance), 1.0f) << "it waits at the stand point";

  Runner().Celebrate();
  EXPECT_EQ(RunnerTrigger(), "Run");
  EXPECT_TRUE(Runner().winner());
  ASSERT_TRUE(RunUntil([&] { return Runner().castleLifting(); }, 5));
  EXPECT_LE(Distance(Runner().transform().position(), entrance), 1.0f);
  EXPECT_TRUE(castle.Filling);
  EXPECT_TRUE(castle.gameObject().GetComponent<Animator>()->IsTriggerSet("Start") ||
              castle.gameObject().GetComponent<Animator>()->lastTrigger() == "Start");
  EXPECT_TRUE(lm->winShowing());

  // From the next frame on the runner rides the lift's point as it rises (the lift may
  // move after the runner within a frame, so a frame's rise behind at most).
  const float rideStart = castle.RidePoint()->transform().position().y;
  for (int i = 0; i < 30; ++i) {
    w.Step();
    EXPECT_LT(Distance(Runner().transform().position(), castle.RidePoint()->transform().position()), 0.05f);
  }
  EXPECT_GT(castle.RidePoint()->transform().position().y, rideStart) << "the lift rises";
  w.Run(1);
  EXPECT_TRUE(RunnerTrigger() == "Dance1" || RunnerTrigger() == "Dance2") << RunnerTrigger();
  EXPECT_TRUE(Shown("UI/WinMenu"));
  EXPECT_EQ(Label("UI/WinMenu/Score").text, "40");
  EXPECT_EQ(Label("UI/WinMenu/Best").text, "50");
  EXPECT_EQ(Stored().MainScore, 40);
  ASSERT_EQ(Events("game_finished"), 1);
  EXPECT_EQ(Last("game_finished")->params["won"], true);
  EXPECT_TRUE(Played(SoundPlayer::Main->Sound_Win));
  EXPECT_EQ(Events("game_finished"), 1);

  Tap("UI/WinMenu/NextButton");
  EXPECT_EQ(Phase(), "Puzzle");
  EXPECT_EQ(GameData::Main->LevelIdx, 2);
}

}  // namespace
}  // namespace hue::test
