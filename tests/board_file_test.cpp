// What the embedded board does with the file it is given: only a damaged board the game made is
// ever moved, and every other file is left exactly as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "Harness.h"
#include "ScratchDisk.h"
#include "app/CommandLine.h"
#include "app/MobileBackendFactory.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/LocalMobileBackend.h"

using namespace platform;

namespace {

std::vector<std::string> Names(MobileBackend& backend) {
  std::vector<std::string> names;
  backend.Find(CloudQuery("HighScore").OrderByDescending("Score"), [&](std::vector<CloudObject> found, auto) {
    for (const CloudObject& r : found) names.push_back(r.GetString("Name").value_or("?"));
  });
  backend.Poll();
  return names;
}

bool Create(MobileBackend& backend, const std::string& name, std::int32_t score) {
  auto o = std::make_shared<CloudObject>("HighScore");
  o->Set("Name", name);
  o->Set("Score", score);
  bool ok = false;
  backend.Save(o, [&](std::optional<BackendError> e) { ok = !e; });
  backend.Poll();
  return ok;
}

void MakeBoard(const std::string& path) {
  LocalMobileBackend board(path);
  ASSERT_TRUE(Create(board, "champion", 90));
}

// A board the game made, with pages past its header overwritten: SQLite calls it damaged, and its
// header still carries the board's mark.
void MakeDamagedBoard(const std::string& path) {
  MakeBoard(path);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(4096);
  const std::string garbage(8192, '\x5a');
  file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

void MakeForeignDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('mine')", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

enum class Disk { Normal, Full, ReadOnly };

struct Case {
  const char* name;
  Disk disk;
  // Prepares the folder `at` and returns the path given to --backend local:PATH.
  std::function<std::string(const std::string& at, const std::string& data)> given;
  const char* line;          // the one line the open writes (empty: none)
  bool fallsBack;            // the data folder's own board is used instead
  bool moved;                // a "<name>.corrupt-..." file holds what the path held
  bool championShown;        // the board's record is there to see
  bool newScoresKept;        // a record made now is there after a restart
};

std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : ",") + s;
  return out;
}

class BoardFile : public testing::TestWithParam<Case> {};

TEST_P(BoardFile, OnlyADamagedBoardOfTheGamesIsEverMoved) {
  const Case& c = GetParam();
  TempFolder data("plimbo-data");
  data.Write("store.sqlite", "the player's store");
  std::optional<ScratchDisk> disk;
  std::string at = data.path() + "/elsewhere";
  std::filesystem::create_directories(at);
  if (c.disk != Disk::Normal) {
    disk.emplace(256 * 1024);
    if (!disk->mounted()) GTEST_SKIP() << "no right to mount a scratch file system here";
    at = disk->path();
  }
  const std::string path = c.given(at, data.path());
  if (c.disk == Disk::Full) disk->Fill();
  if (c.disk == Disk::ReadOnly) {
    ASSERT_TRUE(disk->MakeReadOnly());
  }
  auto before = FolderContents(at);
  const auto dataBefore = FolderContents(data.path());

  Options options;
  options.backendPath = path;
  LogCapture log;
  std::unique_ptr<MobileBackend> backend;
  MemoryKeyValueStore store;
  // A lock held by another program for as long as the open waits, and longer.
  std::optional<LockHolder> holder;
  if (std::string(c.name) == "locked_board") {
    holder.emplace(path, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE");
    ASSERT_TRUE(holder->ok());
  }
  backend = CreateMobileBackend(options, data.path(), store);
  ASSERT_TRUE(backend);
  if (*c.line) {
    ASSERT_EQ(log.lines.size(), 1u) << Join(log.lines);
    EXPECT_NE(log.lines[0].find(c.line), std::string::npos) << log.lines[0];
  } else {
    EXPECT_TRUE(log.lines.empty()) << Join(log.lines);
  }
  const auto* local = dynamic_cast<LocalMobileBackend*>(backend.get());
  ASSERT_TRUE(local);
  EXPECT_EQ(local->path() == data.File("ranking.sqlite"), c.fallsBack) << local->path();
  const std::vector<std::string> shown = Names(*backend);
  EXPECT_EQ(!shown.empty() && shown.front() == "champion", c.championShown) << Join(shown);
  Create(*backend, "newcomer", 5);
  backend.reset();
  holder.reset();

  auto after = FolderContents(at);
  if (c.moved) {
    int asides = 0;
    for (const auto& [name, bytes] : after) {
      if (name.find(".corrupt-") == std::string::npos || name.ends_with("-wal") || name.ends_with("-shm")) continue;
      ++asides;
      EXPECT_EQ(bytes, before.at(std::filesystem::path(path).filename().string())) << "kept as it was";
    }
    EXPECT_EQ(asides, 1);
  } else if (path != data.path() && (c.fallsBack || !c.newScoresKept)) {
    // The journal files SQLite leaves beside a file it tried to open are no change to the data.
    std::erase_if(after, [&](const auto& entry) {
      return !before.contains(entry.first) && (entry.first.ends_with("-shm") || entry.first.ends_with("-wal"));
    });
    EXPECT_EQ(after, before) << "the given path is left exactly as it was";
  }
  // The player's own store is never touched by the board, whatever the board's path.
  EXPECT_EQ(FolderContents(data.path()).at("store.sqlite"), dataBefore.at("store.sqlite"));

  // The board the next start sees (once the other program is gone).
  LogCapture quiet;
  auto again = CreateMobileBackend(options, data.path(), store);
  const std::vector<std::string> kept = Names(*again);
  EXPECT_EQ(std::find(kept.begin(), kept.end(), "newcomer") != kept.end(), c.newScoresKept) << Join(kept);
}

const Case kCases[] = {
    {"folder", Disk::Normal,
     [](const std::string& at, const std::string&) {
       std::filesystem::create_directories(at + "/boards");
       std::ofstream(at + "/boards/keep.txt") << "keep me";
       return at + "/boards";
     },
     "error: ranking: ", true, false, false, true},
    {"text_file", Disk::Normal,
     [](const std::string& at, const std::string&) {
       std::ofstream(at + "/notes.txt") << "my notes, not a board";
       return at + "/notes.txt";
     },
     "it is not an SQLite database", true, false, false, true},
    {"the_data_folder", Disk::Normal, [](const std::string&, const std::string& data) { return data; },
     "it is a folder", true, false, false, true},
    {"foreign_database", Disk::Normal,
     [](const std::string& at, const std::string&) {
       MakeForeignDatabase(at + "/other.db");
       return at + "/other.db";
     },
     "an SQLite database of something else", true, false, false, true},
    {"damaged_unmarked_file", Disk::Normal,
     [](const std::string& at, const std::string&) {
       std::ofstream(at + "/odd.db", std::ios::binary) << std::string("SQLite format 3\0", 16) << std::string(8000, '\x7f');
       return at + "/odd.db";
     },
     "it is not an SQLite database", true, false, false, true},
    {"damaged_board", Disk::Normal,
     [](const std::string& at, const std::string&) {
       MakeDamagedBoard(at + "/board.sqlite");
       return at + "/board.sqlite";
     },
     "moved it to", false, true, false, true},
    {"locked_board", Disk::Normal,
     [](const std::string& at, const std::string&) {
       MakeBoard(at + "/board.sqlite");
       return at + "/board.sqlite";
     },
     "warning: ranking: ", false, false, false, false},
    {"new_file", Disk::Normal, [](const std::string& at, const std::string&) { return at + "/new.sqlite"; }, "", false,
     false, false, true},
    {"empty_file", Disk::Normal,
     [](const std::string& at, const std::string&) {
       std::ofstream(at + "/empty.sqlite").close();
       return at + "/empty.sqlite";
     },
     "", false, false, false, true},
    {"read_only_board", Disk::ReadOnly,
     [](const std::string& at, const std::string&) {
       MakeBoard(at + "/board.sqlite");
       return at + "/board.sqlite";
     },
     "new scores are not kept", false, false, true, false},
    {"full_disk", Disk::Full,
     [](const std::string& at, const std::string&) {
       MakeBoard(at + "/board.sqlite");
       return at + "/board.sqlite";
     },
     "new scores are not kept", false, false, true, false},
};

INSTANTIATE_TEST_SUITE_P(Paths, BoardFile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
