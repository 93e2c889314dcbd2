#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <csignal>
#include <limits>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Harness.h"
#include "flow/SaveDataManager.h"
#include "flow/SaveDataInitializer.h"
#include "platform/services/SqliteStore.h"

using namespace platform;
namespace fs = std::filesystem;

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

// It keeps the ranking's session token: no other user of the machine may read it, whatever the
// umask, and a file made readable by an older version is closed again.
TEST(SqliteStore, TheFileAndItsJournalAreTheOwnersAlone) {
  TempFolder dir;
  const std::string file = dir.File("store.sqlite");
  const mode_t before = umask(022);
  std::ofstream(file).close();
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  {
    auto store = SqliteStore::Open(file);
    ASSERT_TRUE(store);
    store->SetString("ParseSessionToken", "r:secret");
    for (const std::string& f : {file, file + "-wal"}) {
      ASSERT_TRUE(fs::exists(f)) << f;
      EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << f;
    }
  }
  fs::remove(file);
  fs::remove(file + "-wal");
  fs::remove(file + "-shm");
  ASSERT_TRUE(SqliteStore::Open(file));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  umask(before);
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
  for (const auto& entry : fs::directory_iterator(dir.path())) {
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

namespace {
int CountAside(const TempFolder& dir) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    n += name.rfind("store.sqlite.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
         name.find("-shm") == std::string::npos;
  }
  return n;
}
}  // namespace

// Copies of the game started in the same second each keep their own moved-aside file.
TEST(SqliteStore, MovedAsideFilesNeverReplaceOneAnother) {
  TempFolder dir;
  const std::string file = dir.File("store.sqlite");
  LogCapture log;
  for (const char* bytes : {"first damaged file", "second damaged file", "third damaged file"}) {
    fs::remove(file);
    std::ofstream(file) << bytes;
    ASSERT_TRUE(SqliteStore::Open(file));
  }
  EXPECT_EQ(CountAside(dir), 3);
}

// Another program holding the store is no damage: the file stays as it is, and this session keeps
// its scores in memory.
TEST(SqliteStore, AStoreLockedByAnotherProgramIsLeftAloneWithOneWarning) {
  TempFolder dir;
  const std::string file = dir.File("store.sqlite");
  {
    auto store = SqliteStore::Open(file);
    ASSERT_TRUE(store);
    store->SetFloat("HighScore", 42);
  }
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    LogCapture log;
    EXPECT_EQ(SqliteStore::Open(file), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("warning: saved data: ", 0), 0u) << log.lines[0];
    EXPECT_TRUE(log.Contains("keeps its scores in memory"));
  }
  EXPECT_EQ(CountAside(dir), 0) << "a locked store is not moved aside";
  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  auto store = SqliteStore::Open(file);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetFloat("HighScore"), 42) << "the best score is still there";
}

TEST(SqliteStore, NoStoreWhereNoFileCanBeMade) {
  TempFolder dir;
  LogCapture log;
  EXPECT_EQ(SqliteStore::Open(dir.File("no-such-folder/store.sqlite")), nullptr);
  EXPECT_EQ(log.lines.size(), 1u);
}

// A writer killed outright, mid-stream: every write it had returned from must be there when the
// store is opened again, and the file must open as it is rather than being moved aside.
TEST(SqliteStore, AWriterKilledMidWritesKeepsEveryCompletedWrite) {
  TempFolder dir;
  const std::string file = dir.File("store.sqlite");
  int progress[2];
  ASSERT_EQ(pipe(progress), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(progress[0]);
    Log::SetEcho(false);
    auto store = SqliteStore::Open(file);
    if (!store) _exit(3);
    for (int i = 0; i < 1'000'000; ++i) {
      store->SetInt("k" + std::to_string(i), i);
      store->SetString("s" + std::to_string(i), std::string(static_cast<size_t>(i % 97), 'x'));
      if (write(progress[1], &i, sizeof i) != sizeof i) _exit(4);
    }
    _exit(0);
  }
  close(progress[1]);
  // Each number arrives after both of its writes returned; a 4-byte pipe write is atomic.
  const auto readCompleted = [&](int& last) { return read(progress[0], &last, sizeof last) == sizeof last; };
  int last = -1;
  while (last < 300 && readCompleted(last)) {
  }
  ASSERT_GE(last, 300) << "the writer stopped early";
  kill(child, SIGKILL);
  while (readCompleted(last)) {
  }
  close(progress[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended before the kill";

  LogCapture log;
  auto store = SqliteStore::Open(file);
  ASSERT_TRUE(store);
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  for (int i = 0; i <= last; ++i) {
    ASSERT_EQ(store->GetInt("k" + std::to_string(i)), i) << "write " << i << " of " << last;
    ASSERT_EQ(store->GetString("s" + std::to_string(i)), std::string(static_cast<size_t>(i % 97), 'x'));
  }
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

TEST(SaveData, StoredScoresThatNoRunCanMakeReadAsAbsentWithAWarning) {
  struct Case {
    double stored;
    const char* shown;
  };
  const Case cases[] = {{1e308, "1e+308"}, {-1, "-1"}, {std::numeric_limits<double>::infinity(), "inf"},
                        {std::nan(""), "nan"}, {1e39, "1e+39"}};
  for (const Case& c : cases) {
    EngineHarness h;
    KeyValueStore& store = *h.engine.services().store;
    store.SetFloat("HighScore", c.stored);
    store.SetFloat("PreviousScore", c.stored);
    EXPECT_EQ(SaveDataManager::HighScore(), 0) << c.shown;
    EXPECT_EQ(SaveDataManager::PreviousScore(), 0) << c.shown;
    EXPECT_TRUE(h.log.Contains(std::string("warning: saved data: \"HighScore\" holds ") + c.shown)) << c.shown;
  }
  EngineHarness h;
  h.engine.services().store->SetFloat("HighScore", 12);
  EXPECT_EQ(SaveDataManager::HighScore(), 12);
}
