#include "platform/services/WriteBehindStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "testing/Results.h"
#include "testing/ServicesTestSupport.h"

namespace hue {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<std::string> OnDisk(const FileStore& store, const std::string& key) {
  std::ifstream in(store.PathOf(key), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits up to `limit` for the file to hold `want`; how long it took.
std::optional<std::chrono::duration<double>> TimeToDisk(const FileStore& store, const std::string& want,
                                                        std::chrono::seconds limit = 5s) {
  const auto t0 = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - t0 < limit) {
    if (OnDisk(store, "GameData") == want) return std::chrono::steady_clock::now() - t0;
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

class WriteBehindTest : public ::testing::Test {
 protected:
  test::TempFolder tmp;
  // The store under the writer; the writer owns it.
  FileStore* file = nullptr;
  std::unique_ptr<WriteBehindStore> Make(std::chrono::milliseconds delay) {
    auto inner = std::make_unique<FileStore>(tmp / "saves");
    file = inner.get();
    return std::make_unique<WriteBehindStore>(std::move(inner), delay);
  }
};

TEST_F(WriteBehindTest, AChangeReachesTheDiskByItself) {
  auto store = Make(50ms);
  ASSERT_TRUE(store->SetString("GameData", "changed"));
  EXPECT_TRUE(TimeToDisk(*file, "changed"));
}

TEST_F(WriteBehindTest, ChangesAndJobsThatJoinABatchOrFollowAWriteGetOutByThemselves) {
  // Only a batch's first change wakes the writer: those that join it, the jobs posted
  // meanwhile and the first change after a write must all still reach the disk.
  auto store = Make(50ms);
  std::atomic<int> jobs{0};
  ASSERT_TRUE(store->SetString("GameData", "1"));
  store->Post([&] { ++jobs; });
  ASSERT_TRUE(store->SetString("GameData", "2"));
  ASSERT_TRUE(TimeToDisk(*file, "2"));
  ASSERT_TRUE(store->SetString("GameData", "3"));
  EXPECT_TRUE(TimeToDisk(*file, "3"));
  const auto t0 = std::chrono::steady_clock::now();
  store->Post([&] { ++jobs; });
  while (jobs.load() < 2 && std::chrono::steady_clock::now() - t0 < 5s) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(jobs.load(), 2);
}

TEST_F(WriteBehindTest, ABurstOfSavesIsOneWriteOfTheNewestAndReadsSeeItAtOnce) {
  // A delay longer than any test: the burst cannot be split by a slow machine.
  auto store = Make(std::chrono::hours(1));
  for (int i = 1; i <= 100; ++i) ASSERT_TRUE(store->SetString("GameData", std::to_string(i)));
  // Nothing has waited for the disk, yet the game reads what it saved.
  EXPECT_EQ(store->GetString("GameData"), "100");
  EXPECT_TRUE(store->HasKey("GameData"));
  EXPECT_FALSE(OnDisk(*file, "GameData"));
  store->Hurry();
  ASSERT_TRUE(TimeToDisk(*file, "100"));
  store->Flush();  // the write's report comes after its folder sync
  EXPECT_EQ(store->writes(), 1);
  std::vector<KeyValueStore::Written> written = store->TakeWritten();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].key, "GameData");
  EXPECT_EQ(written[0].saves, 100);
  EXPECT_TRUE(written[0].status.ok());
  EXPECT_TRUE(store->TakeWritten().empty());
}

TEST_F(WriteBehindTest, HurryFlushAndTheEndWriteWithoutWaitingTheDelay) {
  // A delay no test waits for: only the call under test can get the value out in time.
  auto store = Make(std::chrono::hours(1));
  ASSERT_TRUE(store->SetString("GameData", "level end"));
  store->Hurry();
  EXPECT_TRUE(TimeToDisk(*file, "level end"));

  ASSERT_TRUE(store->SetString("GameData", "suspend"));
  EXPECT_EQ(OnDisk(*file, "GameData"), "level end");
  store->Flush();
  EXPECT_EQ(OnDisk(*file, "GameData"), "suspend");

  ASSERT_TRUE(store->SetString("GameData", "quit"));
  const fs::path dir = file->dir();
  store.reset();
  FileStore after(dir);
  EXPECT_EQ(after.GetString("GameData"), "quit");
}

TEST_F(WriteBehindTest, AFailedWriteTellsHowManySavesItCarriedAndKeepsThePreviousValue) {
  auto store = Make(std::chrono::hours(1));
  ASSERT_TRUE(store->SetString("GameData", "previous"));
  store->Flush();
  store->TakeWritten();
  file->failStep = [](FileStore::Step s) { return s == FileStore::Step::Sync; };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(store->SetString("GameData", "next"));
  store->Flush();
  std::vector<KeyValueStore::Written> written = store->TakeWritten();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].saves, 3);
  EXPECT_NE(test::ErrorOf(written[0].status).find("could not flush to disk"), std::string::npos);
  EXPECT_EQ(OnDisk(*file, "GameData"), "previous");
}

TEST_F(WriteBehindTest, MovingAsideWaitsForTheQueuedValue) {
  auto store = Make(std::chrono::hours(1));
  ASSERT_TRUE(store->SetString("GameData", "bad"));
  ASSERT_TRUE(store->MoveAside("GameData"));
  EXPECT_FALSE(store->HasKey("GameData"));
  std::ifstream aside(file->PathOf("GameData").string() + ".bad1");
  std::string text;
  aside >> text;
  EXPECT_EQ(text, "bad");
}

}  // namespace
}  // namespace hue
