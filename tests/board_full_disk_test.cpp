// The embedded board on a disk with no room left: each refused write is one line that names the
// full disk and what becomes of the score, and the board keeps what it had.
#include <gtest/gtest.h>

#include <filesystem>

#include "Harness.h"
#include "ScratchDisk.h"
#include "platform/services/LocalMobileBackend.h"

using namespace platform;

TEST(BoardFullDisk, AWriteThatFindsNoRoomSaysSoAndTheBoardKeepsWhatItHad) {
  ScratchDisk disk(256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a scratch file system here";
  LocalMobileBackend board(disk.File("board.sqlite"), LocalMobileBackend::BoardFile::Named);
  auto kept = std::make_shared<CloudObject>("HighScore");
  kept->Set("Name", std::string("champion"));
  kept->Set("Score", 90);
  board.Save(kept, {});
  board.Poll();
  ASSERT_FALSE(kept->objectId().empty());
  disk.Fill();

  LogCapture log;
  // A new record and an update of the old one, each too large for what is left.
  auto created = std::make_shared<CloudObject>("HighScore");
  created->Set("Name", std::string(20000, 'x'));
  created->Set("Score", 5);
  auto renamed = std::make_shared<CloudObject>("HighScore");
  renamed->SetObjectId(kept->objectId());
  renamed->Set("Name", std::string(50000, 'y'));
  for (const auto& object : {created, renamed}) {
    std::optional<BackendError> error;
    log.lines.clear();
    board.Save(object, [&error](std::optional<BackendError> e) { error = e; });
    board.Poll();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, BackendError::kStorage);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("the disk is full (SQLITE_FULL)"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("stays on the device to be sent again"), std::string::npos) << log.lines[0];
    EXPECT_EQ(log.lines[0].find("rollback"), std::string::npos) << log.lines[0];
  }

  std::filesystem::remove(disk.File("filler"));
  std::vector<std::string> names;
  board.Find(CloudQuery("HighScore").OrderByDescending("Score"), [&](std::vector<CloudObject> found, auto) {
    for (const CloudObject& r : found) names.push_back(r.GetString("Name").value_or("?"));
  });
  board.Poll();
  EXPECT_EQ(names, std::vector<std::string>{"champion"});
}
