/*
 * Checks how SoundPlayer turns effect requests into clips on a fixed pool of audio sources. The
 * order of the pool's children is the queue: a play takes the first child, sets its clip, starts
 * it and moves it to the end, so the source used longest ago is reused next. The static Play
 * reaches the player through SoundPlayer::Main, and the sound setting comes from the GameData
 * record, so both are state the tests share with the code under test. Most tests build the player
 * by hand with generated clips; the last one loads it from a template with the embedded sounds.
 */
#include "audio/SoundPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "platform/AssetLoaders.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Json.h"
#include "platform/content/AssetLibrary.h"
#include "platform/content/EmbeddedAssets.h"
#include "platform/content/Template.h"
#include "platform/core/Handle.h"
#include "platform/core/Transform.h"
#include "state/GameData.h"
#include "testing/Results.h"
#include "testing/TestWorld.h"

namespace hue {
namespace {

using test::TestWorld;
using ClipRef = std::shared_ptr<AudioClip>;

// Fills the clip with a constant non-zero sample, since the tests only look at which clip plays
// and for how long. The default 2 seconds outlasts the 25 single steps of the pool test.
ClipRef MakeClip(const std::string& name, float seconds = 2.0f) {
  return std::make_shared<AudioClip>(name,
                                     std::vector<float>(static_cast<size_t>(seconds * AudioClip::kSampleRate), 0.1f));
}

// Gives each test a world, a settings record and a distinct clip for each effect field, so
// comparing clip pointers is enough to tell which effect was played.
class SoundPlayerTest : public ::testing::Test {
 protected:
  // A player object with its pool container, every clip set to a clip of its own.
  SoundPlayer* Build(int32_t poolCount = 25, const std::string& name = "SoundPlayer") {
    // The Pool child, the count and the clips are all in place before AddComponent, because the
    // player builds its sources while being added: they are already there when this returns.
    SceneObject& root = w->CreateObject(name);
    w->CreateObject("Pool", &root.transform());
    auto p = std::make_unique<SoundPlayer>();
    p->PoolCount = poolCount;
    for (auto [field, clip] : Fields(*p)) *field = clip;
    return static_cast<SoundPlayer*>(root.AddComponent(std::move(p)));
  }
  // Pairs the address of each clip field with the clip it should hold. The addresses point into p,
  // so the list must not outlive it. A new clip field needs an entry here, or Build leaves it
  // unset.
  std::vector<std::pair<ClipRef*, ClipRef>> Fields(SoundPlayer& p) {
    return {{&p.Sound_Win, win},
            {&p.Sound_Lose, lose},
            {&p.Sound_CoinCollect, coin},
            {&p.Sound_Join1, join[0]},
            {&p.Sound_Join2, join[1]},
            {&p.Sound_Join3, join[2]},
            {&p.Sound_RainbowJoin, rainbow},
            {&p.Sound_Death1, death[0]},
            {&p.Sound_Death2, death[1]},
            {&p.Sound_Death3, death[2]},
            {&p.Sound_Attack1, attack[0]},
            {&p.Sound_Attack2, attack[1]},
            {&p.Sound_Attack3, attack[2]},
            {&p.Sound_Drown, drown},
            {&p.Sound_ObstacleComplete, obstacle}};
  }
  // Names in queue order: the front is the source the next play takes, the back the one used last.
  static std::vector<std::string> Order(const SoundPlayer& p) {
    std::vector<std::string> names;
    for (Transform* t : p.pool()->children()) names.push_back(t->gameObject().name);
    return names;
  }
  // Looks up by queue position, so the same index means another source after each play. Use Named,
  // or keep the pointer, to follow one source across plays.
  static AudioSource* Source(const SoundPlayer& p, int i) {
    return p.pool()->GetChild(i)->gameObject().GetComponent<AudioSource>();
  }
  // Finds a source wherever the queue has moved it, and gives null when no child has that name.
  static AudioSource* Named(const SoundPlayer& p, const std::string& name) {
    for (Transform* t : p.pool()->children())
      if (t->gameObject().name == name) return t->gameObject().GetComponent<AudioSource>();
    return nullptr;
  }
  // The source the next play takes.
  static AudioSource* Next(const SoundPlayer& p) { return Source(p, 0); }

  TestWorld w;
  // Stands for the loaded record: switching UseSound on this object is what silences the player in
  // the tests below.
  GameData data{true};
  ClipRef win = MakeClip("win"), lose = MakeClip("lose"), coin = MakeClip("coin"), rainbow = MakeClip("rainbow"),
          drown = MakeClip("drown"), obstacle = MakeClip("obstacle");
  // Indexed by variant, 0 to 2, the same numbers PickVariant returns.
  ClipRef join[3] = {MakeClip("join1"), MakeClip("join2"), MakeClip("join3")};
  ClipRef death[3] = {MakeClip("death1"), MakeClip("death2"), MakeClip("death3")};
  ClipRef attack[3] = {MakeClip("attack1"), MakeClip("attack2"), MakeClip("attack3")};
};

TEST_F(SoundPlayerTest, CreationBuildsAQuietPoolOfNumberedSources) {
  SoundPlayer* p = Build(25);
  EXPECT_EQ(SoundPlayer::Main.get(), p);
  ASSERT_EQ(p->pool()->childCount(), 25);
  for (int k = 1; k <= 25; ++k) {
    SCOPED_TRACE(k);
    // Children count from 0 but the names from 1, so Sound1 is child 0.
    SceneObject& o = p->pool()->GetChild(k - 1)->gameObject();
    EXPECT_EQ(o.name, "Sound" + std::to_string(k));
    AudioSource* s = o.GetComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->playOnAwake);
    EXPECT_FALSE(s->loop);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->playCount(), 0);
  }
}

TEST_F(SoundPlayerTest, TheTwentySixthEffectCutsOffTheOldestAndReusesItsSource) {
  SoundPlayer* p = Build(25);
  // Counted after the pool is built, so any object made by a play would show up in the comparison
  // at the end.
  const size_t objects = w->AllObjects().size();
  AudioSource* first = Next(*p);
  for (int i = 0; i < 25; ++i) {
    SoundPlayer::Play(SoundType::Win);
    // Time has to pass between plays; otherwise the first source would still be at time 0 and the
    // restart check below would prove nothing.
    w.Step();
  }
  // All 25 are still sounding (the clip is 2 s long), each started once.
  for (int i = 0; i < 25; ++i) {
    EXPECT_TRUE(Source(*p, i)->isPlaying()) << i;
    EXPECT_EQ(Source(*p, i)->playCount(), 1) << i;
  }
  // Twenty-five plays on 25 sources bring the queue full circle, so the first source is at the
  // front again although it is still sounding.
  EXPECT_EQ(Next(*p), first);
  EXPECT_GT(first->time(), 0.0f);

  SoundPlayer::Play(SoundType::Lose);
  EXPECT_EQ(first->playCount(), 2);
  EXPECT_EQ(first->clip, lose);
  EXPECT_EQ(first->time(), 0.0f);  // restarted from the beginning
  EXPECT_TRUE(first->isPlaying());
  EXPECT_EQ(Order(*p).front(), "Sound2");
  EXPECT_EQ(Order(*p).back(), "Sound1");
  // Playing made nothing new.
  EXPECT_EQ(w->AllObjects().size(), objects);
}

TEST_F(SoundPlayerTest, EachPlayMovesTheUsedSourceToTheEnd) {
  SoundPlayer* p = Build(3);
  SoundPlayer::Play(SoundType::Win);
  EXPECT_EQ(Order(*p), (std::vector<std::string>{"Sound2", "Sound3", "Sound1"}));
  SoundPlayer::Play(SoundType::Drown);
  EXPECT_EQ(Order(*p), (std::vector<std::string>{"Sound3", "Sound1", "Sound2"}));
  // Looked up by name because the two plays have changed the positions: Sound1 now sits in the
  // middle and Sound2 at the end.
  EXPECT_EQ(Named(*p, "Sound1")->clip, win);
  EXPECT_EQ(Named(*p, "Sound2")->clip, drown);
  EXPECT_FALSE(Named(*p, "Sound3")->isPlaying());
}

TEST_F(SoundPlayerTest, WithSoundOffAPlayChangesNothingAndPlayingSoundsRunOn) {
  SoundPlayer* p = Build(3);
  SoundPlayer::Play(SoundType::Lose);
  const std::vector<std::string> before = Order(*p);
  AudioSource* playing = Named(*p, "Sound1");

  data.UseSound = false;
  SoundPlayer::Play(SoundType::Win);
  // The member function must obey the setting as well, not just the static entry point.
  p->PlaySound(SoundType::Death);
  // An unchanged order shows that a muted play does not use up a turn either.
  EXPECT_EQ(Order(*p), before);
  for (const char* name : {"Sound2", "Sound3"}) {
    EXPECT_EQ(Named(*p, name)->playCount(), 0) << name;
    EXPECT_EQ(Named(*p, name)->clip, nullptr) << name;
  }
  // The effect started before the switch plays on to its end.
  w.Run(1.0f);
  // One second into a 2 second clip, so a source left alone is still sounding here.
  EXPECT_TRUE(playing->isPlaying());
  EXPECT_EQ(playing->playCount(), 1);

  data.UseSound = true;
  SoundPlayer::Play(SoundType::Win);
  // Sound2 was at the front when sound went off. Getting this clip shows the two muted plays did
  // not move the queue.
  EXPECT_EQ(Named(*p, "Sound2")->clip, win);
  EXPECT_TRUE(Named(*p, "Sound2")->isPlaying());
}

TEST_F(SoundPlayerTest, EveryEffectPlaysItsClip) {
  SoundPlayer* p = Build(25);
  struct Case {
    SoundType type;
    std::vector<ClipRef> variants;  // one clip, or the three a draw picks from
  };
  const std::vector<Case> cases = {
      {SoundType::Win, {win}},
      {SoundType::Lose, {lose}},
      {SoundType::CoinCollect, {coin}},
      {SoundType::Join, {join[0], join[1], join[2]}},
      {SoundType::RainbowJoin, {rainbow}},
      {SoundType::Death, {death[0], death[1], death[2]}},
      {SoundType::Attack, {attack[0], attack[1], attack[2]}},
      {SoundType::Drown, {drown}},
      {SoundType::ObstacleComplete, {obstacle}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // Several plays each, so the variant effects meet different draws.
    for (int i = 0; i < 6; ++i) {
      ClipRef expected = c.variants.front();
      if (c.variants.size() == 3) {
        // Copying the generator lets the test read the next value without advancing the world's
        // own. This holds only while a play makes its variant draw before any other use of
        // w->random.
        Random peek = w->random;  // the draw the play is about to make
        expected = c.variants[static_cast<size_t>(SoundPlayer::PickVariant(peek.Value()))];
      }
      // Must be fetched before the play, which moves this source to the end and puts another at
      // the front.
      AudioSource* s = Next(*p);
      SoundPlayer::Play(c.type);
      EXPECT_EQ(s->clip, expected);
      EXPECT_TRUE(s->isPlaying());
    }
  }
}

TEST_F(SoundPlayerTest, VariantEffectsUseAllThreeClips) {
  SoundPlayer* p = Build(25);
  for (SoundType type : {SoundType::Join, SoundType::Death, SoundType::Attack}) {
    std::vector<ClipRef> heard;
    // With even draws, the chance that 60 plays miss one particular clip is about 0.67 to the 60th
    // power, far below one in a billion, so a missing clip points to the picking rule.
    for (int i = 0; i < 60; ++i) {
      AudioSource* s = Next(*p);
      SoundPlayer::Play(type);
      heard.push_back(s->clip);
    }
    const ClipRef* set = type == SoundType::Join ? join : type == SoundType::Death ? death : attack;
    for (int v = 0; v < 3; ++v)
      EXPECT_NE(std::find(heard.begin(), heard.end(), set[v]), heard.end()) << static_cast<int>(type) << " " << v;
    // The other half of the check: nothing outside the effect's own three clips may be heard.
    for (const ClipRef& c : heard) EXPECT_TRUE(c == set[0] || c == set[1] || c == set[2]);
  }
}

// Both limits belong to the lower band: above 0.66 gives variant 0, above 0.33 up to and including
// 0.66 gives 1, and the rest gives 2. The cases sit on each limit and just over it, so a change
// from > to >= would fail.
TEST(SoundPlayerPickTest, ThreeWayRuleThresholds) {
  struct Case {
    float v;
    int variant;
  };
  for (Case c : {Case{1.0f, 0}, Case{0.7f, 0}, Case{0.661f, 0}, Case{0.66f, 1}, Case{0.5f, 1}, Case{0.331f, 1},
                 Case{0.33f, 2}, Case{0.1f, 2}, Case{0.0f, 2}})
    EXPECT_EQ(SoundPlayer::PickVariant(c.v), c.variant) << c.v;
}

TEST_F(SoundPlayerTest, DuplicateReplaysTheSourcesLastClipAndIsSilentOnAFreshOne) {
  SoundPlayer* p = Build(2);
  // A source that never had a clip stays silent, but still takes its turn.
  AudioSource* fresh = Next(*p);
  SoundPlayer::Play(SoundType::Duplicate);
  EXPECT_FALSE(fresh->isPlaying());
  EXPECT_EQ(fresh->clip, nullptr);
  EXPECT_EQ(Order(*p), (std::vector<std::string>{"Sound2", "Sound1"}));

  SoundPlayer::Play(SoundType::Win);   // Sound2
  SoundPlayer::Play(SoundType::Lose);  // Sound1
  w.Run(2.5f);                         // both have run out
  // Two plays on two sources have turned the queue once round, so Sound2, which last played the
  // win clip, is at the front again.
  AudioSource* s2 = Next(*p);
  ASSERT_FALSE(s2->isPlaying());
  SoundPlayer::Play(SoundType::Duplicate);
  EXPECT_EQ(s2->clip, win);
  EXPECT_TRUE(s2->isPlaying());
  // One start for the win play and one for the replay; the duplicate goes through the normal start
  // and is counted.
  EXPECT_EQ(s2->playCount(), 2);
}

TEST_F(SoundPlayerTest, ASecondPlayerDestroysItselfAndBuildsNoPool) {
  SoundPlayer* first = Build(4, "First");
  SoundPlayer* second = Build(4, "Second");
  // A handle, not a raw pointer, because the object is gone after the next step and the test still
  // has to ask about it.
  Handle<SceneObject> secondObject(&second->gameObject());
  EXPECT_EQ(SoundPlayer::Main.get(), first);
  // The container made by Build exists but stays empty, so the second player gave up before making
  // any sources.
  EXPECT_EQ(second->pool()->childCount(), 0);
  // Destruction is only marked at this point; the object can still be read until the step below
  // removes it.
  EXPECT_TRUE(secondObject->destroying());
  w.Step();
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(SoundPlayer::Main.get(), first);
  SoundPlayer::Play(SoundType::Win);
  EXPECT_EQ(Named(*first, "Sound1")->clip, win);

  // Without a player the static play does nothing: no other source sounds, nothing is built.
  auto* music = w->CreateObject("Music").AddComponent<AudioSource>();
  // With no automatic start, the only way its play count could rise is a stray play reaching this
  // source.
  music->playOnAwake = false;
  music->clip = lose;
  w->Destroy(first->gameObject());
  // The step carries out the destruction, and the object count below is taken after it so that the
  // removal itself does not upset the comparison.
  w.Step();
  EXPECT_EQ(SoundPlayer::Main.get(), nullptr);
  const size_t objects = w->AllObjects().size();
  SoundPlayer::Play(SoundType::Win);
  EXPECT_EQ(w->AllObjects().size(), objects);
  EXPECT_EQ(music->playCount(), 0);
  EXPECT_EQ(SoundPlayer::Main.get(), nullptr);
}

TEST_F(SoundPlayerTest, WorldTeardownForgetsThePlayer) {
  Build(2);
  ASSERT_NE(SoundPlayer::Main.get(), nullptr);
  // Destroys the player along with its world, so the pointer returned by the first Build would
  // dangle and is deliberately not kept.
  w.Reset();
  EXPECT_EQ(SoundPlayer::Main.get(), nullptr);
  // The next world registers its own.
  SoundPlayer* p = Build(2);
  EXPECT_EQ(SoundPlayer::Main.get(), p);
}

TEST_F(SoundPlayerTest, PlaysBeforeAnyRecordIsLoadedUseTheDefaultSetting) {
  SoundPlayer* p = Build(2);
  // Cleared after the player is built, so only the play itself runs without a record. The source
  // sounding shows that the default setting is on.
  GameData::Main = nullptr;
  SoundPlayer::Play(SoundType::Win);
  EXPECT_TRUE(Named(*p, "Sound1")->isPlaying());
}

// The player as the scene template sets it up, with the game's own clips.
TEST(SoundPlayerContentTest, LoadsFromATemplateWithTheShippedClips) {
  // Types and loaders must be registered before Parse, which resolves the component's type name
  // and its clip names as it reads them.
  RegisterGameTypes();
  AssetLibrary lib(AssetSource::Embedded(EmbeddedFiles()));
  InstallAssetLoaders(lib);
  auto t = std::make_shared<Template>("scenes/SoundCheck");
  ASSERT_TRUE(test::Ok(t->Parse(Json::parse(R"({"name": "SoundPlayer", "components": [{"type": "SoundPlayer",
      "Sound_Win": "win", "Sound_Lose": "lose", "Sound_CoinCollect": "coin",
      "Sound_Join1": "join1", "Sound_Join2": "join2", "Sound_Join3": "join3", "Sound_RainbowJoin": "rainbow_join",
      "Sound_Death1": "death1", "Sound_Death2": "death2", "Sound_Death3": "death3",
      "Sound_Attack1": "attack1", "Sound_Attack2": "attack2", "Sound_Attack3": "attack3",
      "Sound_Drown": "drown", "Sound_ObstacleComplete": "obstacle_complete", "PoolCount": 6}],
      "children": [{"name": "Pool"}]})"),
                                lib)));
  TestWorld w;
  // The world only borrows the library. It is declared after lib and so is destroyed first, and
  // the pointer stays valid for its whole life.
  w->assets = &lib;
  GameData data(true);
  SceneObject* o = test::Must(Instantiate(*w, *t, nullptr));
  ASSERT_NE(o, nullptr);
  SoundPlayer* p = o->GetComponent<SoundPlayer>();
  ASSERT_EQ(SoundPlayer::Main.get(), p);
  EXPECT_EQ(p->pool()->gameObject().name, "Pool");
  // Six comes from the template's PoolCount, which shows that fields are applied before the player
  // builds its pool.
  EXPECT_EQ(p->pool()->childCount(), 6);
  for (const ClipRef& c :
       {p->Sound_Win, p->Sound_Lose, p->Sound_CoinCollect, p->Sound_Join1, p->Sound_Join2, p->Sound_Join3,
        p->Sound_RainbowJoin, p->Sound_Death1, p->Sound_Death2, p->Sound_Death3, p->Sound_Attack1, p->Sound_Attack2,
        p->Sound_Attack3, p->Sound_Drown, p->Sound_ObstacleComplete}) {
    ASSERT_NE(c, nullptr);
    EXPECT_GT(c->sampleCount(), 0);
  }
  // Comparing pointers, not contents: loading the same name again must give the shared clip the
  // template already holds.
  EXPECT_EQ(p->Sound_Win, test::Must(lib.Load<AudioClip>("win")));
  // Taken before the play, since afterwards child 0 is a different source.
  AudioSource* s = p->pool()->GetChild(0)->gameObject().GetComponent<AudioSource>();
  SoundPlayer::Play(SoundType::Win);
  EXPECT_EQ(s->clip, p->Sound_Win);
  EXPECT_TRUE(s->isPlaying());

  // A clip name that names no sound is refused when the template loads.
  Template bad("scenes/BadSound");
  std::string err = test::ErrorOf(
      bad.Parse(Json::parse(R"({"name": "S", "components": [{"type": "SoundPlayer", "Sound_Win": "nope"}]})"), lib));
  // The message has to name the field, so whoever edits a template can find the wrong entry among
  // the fifteen clip names.
  EXPECT_NE(err.find("Sound_Win"), std::string::npos) << err;
}

}  // namespace
}  // namespace hue
