#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Harness.h"
#include "flow/SaveDataManager.h"
#include "platform/core/Random.h"
#include "platform/services/SqliteStore.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {
struct TempFolder {
  TempFolder() : path(fs::temp_directory_path() / ("plimbo-store-" + std::to_string(Random::Range(0, 1 << 30)))) {
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
  std::string File(const char* name) const { return (path / name).string(); }
  fs::path path;
};
}  // namespace

TEST(SqliteStore, KeepsEachKindAcrossReopeningAndReadsOtherKindsAsAbsent) {
  TempFolder dir;
  const std::string file = dir.File("store.sqlite");
  {
    auto store = SqliteStore::Open(file);
    ASSERT_TRUE(store);
    store->SetInt("i", -7);
    store->SetFloat("f", 15.5);
    store->SetString("s", "名前 'quoted'; DROP TABLE entries; --");
    store->SetInt("i", 9);  // overwrite
  }
  auto store = SqliteStore::Open(file);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("i"), 9);
  EXPECT_EQ(store->GetFloat("f"), 15.5);
  EXPECT_EQ(store->GetString("s"), "名前 'quoted'; DROP TABLE entries; --");
  EXPECT_FALSE(store->GetFloat("i").has_value()) << "an int entry is no float";
  EXPECT_FALSE(store->GetInt("missing").has_value());
  store->DeleteKey("i");
  EXPECT_FALSE(store->Has("i"));
  store->DeleteAll();
  EXPECT_FALSE(store->Has("f"));
  EXPECT_FALSE(store->Has("s"));
}

TEST(SqliteStore, AnUnreadableFileIsMovedAsideAndAFreshStoreTakesItsPlace) {
  TempFolder dir;
  const std::string file = dir.File("store.sqlite");
  std::ofstream(file) << "this is not a database, just some bytes that went wrong";
  LogCapture log;
  auto store = SqliteStore::Open(file);
  ASSERT_TRUE(store);
  store->SetInt("IsFirstPlay", 0);
  EXPECT_EQ(store->GetInt("IsFirstPlay"), 0);
  int moved = 0;
  for (const auto& entry : fs::directory_iterator(dir.path)) {
    if (entry.path().filename().string().rfind("store.sqlite.corrupt-", 0) == 0) {
      ++moved;
      std::ifstream in(entry.path());
      std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(kept, "this is not a database, just some bytes that went wrong") << "kept as it was";
    }
  }
  EXPECT_EQ(moved, 1);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.Contains("error: saved data:"));
}

TEST(SqliteStore, NoStoreWhereNoFileCanBeMade) {
  TempFolder dir;
  LogCapture log;
  EXPECT_EQ(SqliteStore::Open(dir.File("no-such-folder/store.sqlite")), nullptr);
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(SaveData, DefaultsFirstPlayAndTheWipe) {
  EngineHarness h;
  EXPECT_EQ(SaveDataManager::HighScore(), 0);
  EXPECT_EQ(SaveDataManager::PreviousScore(), 0);
  EXPECT_TRUE(SaveDataManager::IsFirstPlay());

  KeyValueStore& store = *h.engine.services().store;
  store.SetString("Id", "abc");
  SaveDataManager::HighScore(16);
  h.scene().CreateObject("Init").AddComponent<SaveDataInitializer>();
  EXPECT_FALSE(store.Has("Id")) << "a first play wipes the ranking's entries too";
  EXPECT_EQ(SaveDataManager::HighScore(), 0);
  EXPECT_TRUE(SaveDataManager::IsFirstPlay()) << "still a first play until the tutorial says otherwise";

  store.SetInt("IsFirstPlay", 2);
  store.SetString("Id", "abc");
  EXPECT_FALSE(SaveDataManager::IsFirstPlay());
  h.scene().CreateObject("Init").AddComponent<SaveDataInitializer>();
  EXPECT_TRUE(store.Has("Id")) << "nothing is wiped once played";
  SaveDataManager::IsFirstPlay(true);
  EXPECT_EQ(store.GetInt("IsFirstPlay"), 1);
}
