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
#include "ScratchDisk.h"
#include "platform/services/SqliteStore.h"
#include "save/SaveDataInitializer.h"
#include "save/SaveDataManager.h"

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
  auto holder = std::make_unique<LockHolder>(file, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;");
  ASSERT_TRUE(holder->ok());
  {
    LogCapture log;
    EXPECT_EQ(SqliteStore::Open(file), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("warning: saved data: ", 0), 0u) << log.lines[0];
    EXPECT_TRUE(log.Contains("keeps its scores in memory"));
  }
  EXPECT_EQ(CountAside(dir), 0) << "a locked store is not moved aside";
  holder.reset();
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
  EXPECT_FALSE(SaveDataManager::IsFirstPlay()) << "the wipe runs once, in whichever scene comes first";
  EXPECT_TRUE(SaveDataManager::TutorialPending()) << "and the first-play card is owed from then on";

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

namespace {

// A store file with one raw row, of a kind the store may or may not write (9 is none of its kinds).
std::unique_ptr<SqliteStore> StoreWithRow(const TempFolder& dir, const char* key, const char* kindAndValue) {
  const std::string file = dir.File("store.sqlite");
  auto store = SqliteStore::Open(file);
  EXPECT_TRUE(store);
  if (!store) return store;
  store->SetString("Id", "kept-id");
  store->SetFloat("PreviousScore", 7);
  if (kindAndValue) {
    store.reset();
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    const std::string sql = std::string("INSERT INTO entries VALUES('") + key + "', " + kindAndValue + ")";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
    store = SqliteStore::Open(file);
  }
  return store;
}

}  // namespace

// Only a plainly absent flag or the integer 1 is a first play: anything else stored there, or
// anything that cannot be read, keeps every entry, and says so when it is no integer.
TEST(SaveData, OnlyAnAbsentFlagOrOneWipesTheStore) {
  struct Case {
    const char* stored;  // kind and value, as the store's row holds them; null: absent
    bool firstPlay;
    bool warned;
  };
  const Case cases[] = {
      {nullptr, true, false},        {"1, 1", true, false},   {"1, 0", false, false},
      {"1, 2", false, false},        {"1, 4294967297", false, false},  // 2^32 + 1, which an int cast makes 1
      {"2, 1.0", false, true},       {"3, '1'", false, true}, {"9, 1", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "absent");
    TempFolder dir;
    EngineHarness h;
    h.engine.services().store = StoreWithRow(dir, "IsFirstPlay", c.stored);
    KeyValueStore& store = *h.engine.services().store;
    EXPECT_EQ(SaveDataManager::IsFirstPlay(), c.firstPlay);
    h.scene().CreateObject("Init").AddComponent<SaveDataInitializer>();
    EXPECT_EQ(store.Has("Id"), !c.firstPlay) << "wiped only on a first play";
    EXPECT_EQ(store.Has("PreviousScore"), !c.firstPlay);
    EXPECT_EQ(h.log.Contains("warning: saved data: \"IsFirstPlay\" holds"), c.warned);
  }
}

// A best stored as a whole number of another kind is still the best, and one that cannot be read
// as a score is said, never quietly taken for 0.
TEST(SaveData, ABestOfAnotherKindIsReadOrSaid) {
  struct Case {
    const char* stored;
    float read;
    const char* line;
  };
  const Case cases[] = {{"2, 12.0", 12, nullptr},
                        {"1, 50", 50, nullptr},
                        {"3, '50'", 0, "warning: saved data: \"HighScore\" holds a text, which is no score"},
                        {"9, 50", 0, "warning: saved data: \"HighScore\" holds an entry that cannot be read"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TempFolder dir;
    EngineHarness h;
    h.engine.services().store = StoreWithRow(dir, "HighScore", c.stored);
    EXPECT_EQ(SaveDataManager::HighScore(), c.read);
    if (c.line) {
      EXPECT_TRUE(h.log.Contains(c.line)) << (h.log.lines.empty() ? "" : h.log.lines.back());
    } else {
      EXPECT_TRUE(h.log.lines.empty()) << h.log.lines.front();
    }
  }
}

// A file whose entries table is not the store's would fail every read and write while a first
// play deleted its rows: it is a damaged store, kept aside whole.
TEST(SqliteStore, AnEntriesTableOfAnotherShapeIsMovedAsideWhole) {
  const char* const shapes[] = {
      "CREATE TABLE entries (k TEXT, v)",
      "CREATE TABLE entries (key TEXT, kind INTEGER, value)",
      "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL, extra NOT NULL)",
  };
  for (const char* shape : shapes) {
    SCOPED_TRACE(shape);
    TempFolder dir;
    const std::string file = dir.File("store.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, shape, nullptr, nullptr, nullptr), SQLITE_OK);
    const int columns = std::string(shape).find("extra") != std::string::npos ? 4 : std::string(shape).find("kind") != std::string::npos ? 3 : 2;
    for (int i = 0; i < 7; ++i) {
      std::string row = "INSERT INTO entries VALUES('k" + std::to_string(i) + "'";
      for (int c = 1; c < columns; ++c) row += ", " + std::to_string(c);
      ASSERT_EQ(sqlite3_exec(db, (row + ")").c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << row;
    }
    sqlite3_close(db);
    LogCapture log;
    auto store = SqliteStore::Open(file);
    ASSERT_TRUE(store);
    EXPECT_TRUE(log.Contains("its entries table is not a store's"));
    EXPECT_EQ(CountAside(dir), 1);
    store->SetInt("IsFirstPlay", 0);
    EXPECT_EQ(store->GetInt("IsFirstPlay"), 0) << "the fresh store takes writes";
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("store.sqlite.corrupt-", 0) != 0 || name.ends_with("-wal") || name.ends_with("-shm")) continue;
      sqlite3* aside = nullptr;
      ASSERT_EQ(sqlite3_open(entry.path().c_str(), &aside), SQLITE_OK);
      sqlite3_stmt* count = nullptr;
      sqlite3_prepare_v2(aside, "SELECT count(*) FROM entries", -1, &count, nullptr);
      ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
      EXPECT_EQ(sqlite3_column_int(count, 0), 7) << "every row is kept";
      sqlite3_finalize(count);
      sqlite3_close(aside);
    }
  }
}

// Another program's write lock: a write returns at once and waits in memory, reads see it, and it
// reaches the file once the lock goes; what never can is named when the store closes.
TEST(SqliteStore, WritesWaitInMemoryWhileAnotherProgramHoldsTheLock) {
  TempFolder dir;
  const std::string file = dir.File("store.sqlite");
  auto store = SqliteStore::Open(file);
  ASSERT_TRUE(store);
  store->SetFloat("HighScore", 10);
  LockHolder holder(file, "BEGIN IMMEDIATE");
  ASSERT_TRUE(holder.ok());
  LogCapture log;
  const auto before = std::chrono::steady_clock::now();
  store->SetFloat("HighScore", 25);
  store->SetInt("IsFirstPlay", 0);
  store->DeleteKey("Missing");
  // The busy wait this store uses at opening is 2 s; a write in a frame must not come near it.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
  EXPECT_EQ(store->GetFloat("HighScore"), 25) << "reads see the waiting write";
  EXPECT_EQ(store->waitingWrites(), 3u);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].rfind("warning: saved data: ", 0), 0u) << log.lines[0];
  holder.Release();
  EXPECT_TRUE(store->Flush());
  EXPECT_EQ(store->waitingWrites(), 0u);
  EXPECT_TRUE(log.Contains("saved data: 3 waiting changes reached"));
  {
    auto other = SqliteStore::Open(file);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetFloat("HighScore"), 25);
    EXPECT_EQ(other->GetInt("IsFirstPlay"), 0);
  }

  // Still locked when the store closes: after its last wait, one line names what is lost.
  ASSERT_TRUE(holder.Take("BEGIN IMMEDIATE"));
  store->SetFloat("HighScore", 40);
  log.lines.clear();
  store.reset();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.Contains("error: saved data: 1 change could not be written")) << log.lines[0];
  holder.Release();
  EXPECT_EQ(SqliteStore::Open(file)->GetFloat("HighScore"), 25) << "the last written best stays";
}

// A store on a disk that takes no writes: its scores are shown, this session's wait in memory,
// and the file stays as it was.
TEST(SqliteStore, AReadOnlyStoreIsReadAndLeftAsItWas) {
  ScratchDisk disk(256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a scratch file system here";
  const std::string file = disk.File("store.sqlite");
  SqliteStore::Open(file)->SetFloat("HighScore", 33);
  ASSERT_TRUE(disk.MakeReadOnly());
  const auto before = FolderContents(disk.path());
  LogCapture log;
  auto store = SqliteStore::Open(file);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetFloat("HighScore"), 33);
  store->SetFloat("HighScore", 50);
  EXPECT_EQ(store->GetFloat("HighScore"), 50) << "this session sees its own best";
  store.reset();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.Contains("this session's are not kept")) << log.lines[0];
  EXPECT_EQ(FolderContents(disk.path()), before);
}

// Two programs on one data folder, both holding a new best back while a third holds the lock: the
// higher best stays whichever of them reaches the file last, and it stays with its own run.
TEST(SqliteStore, AWaitingLowerBestNeverReplacesAHigherOne) {
  for (const bool lowerFlushesLast : {true, false}) {
    SCOPED_TRACE(lowerFlushesLast ? "the lower best reaches the file last" : "the lower best reaches the file first");
    TempFolder dir;
    const std::string file = dir.File("store.sqlite");
    auto first = SqliteStore::Open(file);
    auto second = SqliteStore::Open(file);
    ASSERT_TRUE(first && second);
    first->Commit({{"HighScore", 10.0}, {"BestRun", std::string("run of 10")}});
    LockHolder holder(file, "BEGIN IMMEDIATE");
    ASSERT_TRUE(holder.ok());
    const auto keep = [](SqliteStore& store, double score) {
      const WriteGuard higher{{{"HighScore", score}}};
      return store.Commit({{"HighScore", score}, {"BestRun", "run of " + std::to_string(static_cast<int>(score))}}, &higher);
    };
    EXPECT_TRUE(keep(*first, 16));
    EXPECT_TRUE(keep(*second, 13)) << "13 beats the 10 this program can see";
    EXPECT_EQ(second->GetFloat("HighScore"), 13) << "reads see the waiting best";
    holder.Release();
    SqliteStore& lower = *second;
    SqliteStore& higher = *first;
    if (lowerFlushesLast) {
      EXPECT_TRUE(higher.Flush());
      EXPECT_TRUE(lower.Flush());
    } else {
      EXPECT_TRUE(lower.Flush());
      EXPECT_TRUE(higher.Flush());
    }
    auto reader = SqliteStore::Open(file);
    EXPECT_EQ(reader->GetFloat("HighScore"), 16);
    EXPECT_EQ(reader->GetString("BestRun"), "run of 16");
    EXPECT_EQ(lower.GetFloat("HighScore"), 16) << "the lower program now reads the higher best";
    EXPECT_FALSE(keep(lower, 14)) << "and does not offer a best below it";
  }
}

// A change of several entries is one transaction: a reader never sees part of it.
TEST(SqliteStore, ACommitOfSeveralEntriesIsReadWholeOrNotAtAll) {
  TempFolder dir;
  const std::string file = dir.File("store.sqlite");
  auto store = SqliteStore::Open(file);
  store->Commit({{"DailyDay", std::string("2027-01-03")}, {"DailyScore", 7LL}});
  LockHolder holder(file, "BEGIN IMMEDIATE");
  ASSERT_TRUE(holder.ok());
  store->Commit({{"DailyDay", std::string("2027-01-04")}, {"DailyScore", 0LL}, {"DailyRun", std::nullopt}});
  auto other = SqliteStore::Open(file);
  const auto before = other->ReadMany({"DailyDay", "DailyScore"});
  EXPECT_EQ(before[0], StoredValue(std::string("2027-01-03")));
  EXPECT_EQ(before[1], StoredValue(7LL));
  holder.Release();
  ASSERT_TRUE(store->Flush());
  const auto after = other->ReadMany({"DailyDay", "DailyScore", "DailyRun"});
  EXPECT_EQ(after[0], StoredValue(std::string("2027-01-04")));
  EXPECT_EQ(after[1], StoredValue(0LL));
  EXPECT_FALSE(after[2]);
}

// A disk with no room: the line says so, not what SQLite says of the rollback that follows.
TEST(SqliteStore, AFullDiskIsNamedAsTheCauseOfWaitingWrites) {
  ScratchDisk disk(256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a scratch file system here";
  auto store = SqliteStore::Open(disk.File("store.sqlite"));
  ASSERT_TRUE(store);
  store->SetFloat("HighScore", 5);
  disk.Fill();
  LogCapture log;
  const std::string big(64 * 1024, 'x');
  for (int i = 0; i < 8 && store->waitingWrites() == 0; ++i) store->SetString("BestRun" + std::to_string(i), big);
  ASSERT_GT(store->waitingWrites(), 0u) << "the full disk refused a write";
  ASSERT_FALSE(log.lines.empty());
  EXPECT_TRUE(log.Contains("the disk is full (SQLITE_FULL)")) << log.lines[0];
  EXPECT_FALSE(log.Contains("cannot rollback")) << log.lines[0];
  log.lines.clear();
  store.reset();
  EXPECT_TRUE(log.Contains(": the disk is full (SQLITE_FULL); it is lost")) << (log.lines.empty() ? "" : log.lines[0]);
}

// Writes held back by a lock and what follows them: a delete of all but the settings keeps the
// waiting writes of settings, and the first write after the lock goes (with no flush, read or
// close) takes every waiting one to the file.
TEST(SqliteStore, WaitingWritesMeetALaterBulkDeleteAndALaterWrite) {
  TempFolder dir;
  const std::string file = dir.File("store.sqlite");
  auto store = SqliteStore::Open(file);
  ASSERT_TRUE(store);
  LogCapture log;
  {
    LockHolder holder(file, "BEGIN IMMEDIATE");
    ASSERT_TRUE(holder.ok());
    store->SetInt("Settings.Mute", 1);
    store->SetFloat("HighScore", 12);
    store->DeleteAllExcept("Settings.");
    EXPECT_EQ(store->GetInt("Settings.Mute"), 1);
    EXPECT_FALSE(store->Has("HighScore"));
  }
  store->SetInt("IsFirstPlay", 0);
  auto reader = SqliteStore::Open(file);
  EXPECT_EQ(reader->GetInt("Settings.Mute"), 1) << "the waiting write of a kept key reached the file";
  EXPECT_EQ(reader->GetInt("IsFirstPlay"), 0);
  EXPECT_FALSE(reader->Has("HighScore"));
  EXPECT_EQ(store->waitingWrites(), 0u);
}

// The journal beside the file stays small however many writes are made: 500 writes of 1 KiB
// leave it under 256 KiB (SQLite's own default lets it reach 4 MiB and keeps it at that size).
TEST(SqliteStore, TheJournalStaysSmallAfterManyWrites) {
  TempFolder dir;
  const std::string file = dir.File("store.sqlite");
  auto store = SqliteStore::Open(file);
  ASSERT_TRUE(store);
  const std::string run(1024, 'r');
  for (int i = 0; i < 500; ++i) store->SetString("BestRun" + std::to_string(i % 50), run + std::to_string(i));
  std::error_code ec;
  const auto wal = fs::file_size(file + "-wal", ec);
  ASSERT_FALSE(ec) << "no journal file";
  EXPECT_LT(wal, 256u * 1024) << wal << " bytes";
  EXPECT_EQ(store->GetString("BestRun49"), run + "499");
}
