/*
 * Checks that a requested screen capture reaches disk whole or not at all, and that its callback
 * reports which. Tests queue captures on an engine, run a frame to take them, then either run more
 * frames until the callback comes or call FinishCaptures to wait for the writing. Failures are
 * provoked with a tiny in-memory disk mounted over the data folder, or a folder standing where the
 * picture should go. The last test plants files named after running and ended processes to see
 * which ones a start clears. Mounts must precede the harness, and scratch folders must outlive it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "GameHarness.h"
#include "platform/engine/CaptureWriter.h"

using namespace platform;

namespace {

// A whole PNG: its signature first and its closing IEND chunk last.
bool IsCompletePng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string signature = "\x89PNG\r\n\x1a\n";
  // The closing chunk is 4 bytes of length, 4 of type and 4 of checksum, so its type begins 8
  // bytes before the end: at byte 92 of a 100-byte file. The size test comes first because on a
  // shorter file the subtraction would wrap around.
  return bytes.size() > 20 && bytes.compare(0, signature.size(), signature) == 0 &&
         bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
}

// Runs frames until the callback has come, giving the worker a moment between them; nothing here
// asserts how long that takes.
void FramesUntil(EngineHarness& h, const bool& flag) {
  // The flag is a reference, read again on each pass, since the callback sets it from inside
  // Frames. After 5000 passes the loop gives up quietly, so the caller has to assert the flag
  // itself.
  for (int n = 0; !flag && n < 5000; ++n) {
    h.Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

TEST(ScreenCapture, TheFileAppearsWholeAndTheCallbackFollowsOnTheMainThread) {
  TempFolder folder;
  GameHarness h;
  const std::string path = folder.File("screenshot.png");
  bool called = false, ok = false, existedAtCallback = false;
  std::thread::id thread;
  h.engine.RequestCapture(path, [&](bool result) {
    called = true;
    ok = result;
    thread = std::this_thread::get_id();
    // Checked inside the callback: a look afterwards would also pass if the file were completed
    // too late.
    existedAtCallback = IsCompletePng(path);
  });
  h.Frames(1);
  EXPECT_FALSE(called) << "the callback waits for the worker, at the earliest for the next frame";
  FramesUntil(h, called);
  ASSERT_TRUE(called);
  EXPECT_TRUE(ok);
  EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_TRUE(existedAtCallback) << "the file is complete when its callback runs";
  EXPECT_FALSE(std::filesystem::exists(CaptureWriter::TemporaryPath(path)));
}

TEST(ScreenCapture, CapturesToOnePathLandInOrderAndFailuresAreReported) {
  TempFolder folder;
  GameHarness h;
  std::vector<std::string> outcomes;
  const std::string path = folder.File("shot.png");
  // The middle path lies in a folder that does not exist. Using the first path again after it
  // shows that a failure does not hold up later captures.
  for (const std::string& to : {path, folder.File("missing/folder/shot.png"), path}) {
    // The path is captured by copy because the callbacks run in FinishCaptures, after the loop's
    // list is gone.
    h.engine.RequestCapture(to, [&outcomes, to](bool ok) { outcomes.push_back((ok ? "ok " : "failed ") + to); });
  }
  h.Frames(1);
  h.engine.FinishCaptures();
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0], "ok " + path);
  EXPECT_EQ(outcomes[1], "failed " + folder.File("missing/folder/shot.png"));
  EXPECT_EQ(outcomes[2], "ok " + path);
  EXPECT_TRUE(h.log.Contains("cannot write the screen capture " + folder.File("missing/folder/shot.png")));
  EXPECT_TRUE(IsCompletePng(path));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file left";
}

TEST(ScreenCapture, AnEngineThatEndsWithACaptureUnderWayStillLeavesTheWholeFile) {
  TempFolder folder;
  const std::string path = folder.File("screenshot.png");
  {
    // The inner scope destroys the engine before the file is checked, while the folder outside it
    // lives on.
    GameHarness h;
    h.engine.RequestCapture(path);
    h.Frames(1);
  }
  EXPECT_TRUE(IsCompletePng(path));
}

TEST(ScreenCapture, ABackendThatCannotDrawFailsEveryCaptureWithoutAFile) {
  TempFolder folder;
  HeadlessBackend blind;
  LogCapture log;
  Engine engine(blind);
  // Starts as true, so that a false result can come only from the callback.
  bool called = false, ok = true;
  engine.RequestCapture(folder.File("x.png"), [&](bool result) {
    called = true;
    ok = result;
  });
  engine.Iterate();
  EXPECT_TRUE(called);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(std::filesystem::exists(folder.File("x.png")));
  EXPECT_FALSE(std::filesystem::exists(CaptureWriter::TemporaryPath(folder.File("x.png"))));
}

namespace {

// A tmpfs of 64 KiB over a folder, in a mount namespace of this process's own: nothing outside
// sees it, and nothing stays mounted should the test die. None where mounting is not allowed.
class TinyDisk {
 public:
  static std::unique_ptr<TinyDisk> Over(const std::string& folder) {
    // Static, so the process leaves the shared mount namespace once and later calls reuse the
    // answer. Making the whole tree private stops new mounts from spreading back to the namespace
    // it came from. Threads started afterwards inherit the namespace, which is why the disk is
    // made before the engine.
    static const bool ownMounts =
        unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!ownMounts || mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) return nullptr;
    return std::unique_ptr<TinyDisk>(new TinyDisk(folder));
  }
  // A lazy unmount succeeds even if a file on the disk is still open. It has to come before the
  // folder underneath is deleted.
  ~TinyDisk() { umount2(folder_.c_str(), MNT_DETACH); }
  bool MakeReadOnly() { return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") == 0; }
  // Takes every byte but `room` with a file of its own.
  void Fill(std::size_t room) {
    // The spare file reserves the room, the filler takes what is left, and deleting the spare
    // frees the room again. With 8192, the spare holds two blocks of 4096, and those are what a
    // capture finds free. The filler stays behind, so tests must expect it in listings.
    const std::string spare = folder_ + "/spare", filler = folder_ + "/filler";
    WriteUntilFull(spare, room);
    WriteUntilFull(filler, SIZE_MAX);
    std::filesystem::remove(spare);
  }

 private:
  explicit TinyDisk(std::string folder) : folder_(std::move(folder)) {}
  static void WriteUntilFull(const std::string& path, std::size_t most) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::vector<char> block(4096, 'x');
    for (std::size_t written = 0; written < most;) {
      // The last block is cut to fit: 10000 bytes go out as 4096, 4096 and 1808. For the filler
      // the limit is out of reach, and the failed write on a full disk ends the loop.
      const ssize_t n = ::write(fd, block.data(), std::min(block.size(), most - written));
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  std::string folder_;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  // Directory order is unspecified, so names are sorted before they are compared.
  std::sort(out.begin(), out.end());
  return out;
}

enum class Disk { Full, NotRoomEnough, FolderInPlace, ReadOnly };
struct WriteFailure {
  const char* name;
  Disk disk;
  const char* reason;  // what the warning line ends with
};
// Found by GoogleTest to print a case by its name instead of its raw bytes.
void PrintTo(const WriteFailure& c, std::ostream* os) { *os << c.name; }
class CaptureWriteFailure : public ::testing::TestWithParam<WriteFailure> {};

}  // namespace

// A capture over an earlier picture that cannot be written: one warning line naming why, the
// earlier picture as it was, and no temporary file.
TEST_P(CaptureWriteFailure, IsOneLineAndLeavesTheEarlierPictureAsItWas) {
  const WriteFailure& c = GetParam();
  TempFolder folder;
  const std::string data = folder.File("data");
  std::filesystem::create_directory(data);
  std::unique_ptr<TinyDisk> disk;
  // A folder in the way needs no mount, so that case runs without special rights while the others
  // may be skipped.
  if (c.disk != Disk::FolderInPlace) {
    disk = TinyDisk::Over(data);
    if (!disk) GTEST_SKIP() << "cannot mount a tmpfs here (needs root and mount namespaces)";
  }
  const std::string path = data + "/screenshot.png";
  const std::string earlier = "the picture of the run before";
  std::vector<std::string> names = {"screenshot.png"};
  if (c.disk == Disk::FolderInPlace) std::filesystem::create_directory(path);
  switch (c.disk) {
    case Disk::Full:
    case Disk::NotRoomEnough:
      // The earlier picture is written first, as a full or read-only disk would refuse it.
      std::ofstream(path, std::ios::binary) << earlier;
      disk->Fill(c.disk == Disk::Full ? 0 : 8192);
      names.push_back("filler");
      break;
    case Disk::FolderInPlace:
      std::ofstream(path + "/kept.txt") << earlier;
      break;
    case Disk::ReadOnly:
      std::ofstream(path, std::ios::binary) << earlier;
      ASSERT_TRUE(disk->MakeReadOnly());
      break;
  }
  std::sort(names.begin(), names.end());

  GameHarness h;
  // Empty until the callback runs, so a callback that does not come fails the check just as a true
  // result does.
  std::optional<bool> ok;
  h.engine.RequestCapture(path, [&](bool result) { ok = result; });
  h.Frames(1);
  h.engine.FinishCaptures();

  EXPECT_EQ(ok, false);
  EXPECT_EQ(h.log.Count("warning: cannot write the screen capture " + path + ": " + c.reason), 1)
      << (h.log.lines.empty() ? "" : h.log.lines.back());
  int warnings = 0;
  // Counts lines that begin with the prefix, which also catches a second warning in other words.
  for (const auto& line : h.log.lines) warnings += line.rfind("warning: ", 0) == 0;
  EXPECT_EQ(warnings, 1);
  const std::string now = Contents(c.disk == Disk::FolderInPlace ? path + "/kept.txt" : path);
  // Compared as a bool so that a failure prints a size, not the bytes of a picture.
  EXPECT_TRUE(now == earlier) << "the earlier picture now holds " << now.size() << " bytes";
  EXPECT_EQ(Names(data), names) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Disks, CaptureWriteFailure,
    ::testing::Values(WriteFailure{"FullDisk", Disk::Full, "No space left on device"},
                      WriteFailure{"NotRoomEnough", Disk::NotRoomEnough, "No space left on device"},
                      WriteFailure{"AFolderInPlaceOfTheFile", Disk::FolderInPlace, "Is a directory"},
                      WriteFailure{"ReadOnlyFolder", Disk::ReadOnly, "Read-only file system"}),
    [](const ::testing::TestParamInfo<WriteFailure>& info) { return std::string(info.param.name); });

namespace {

// The id of a process that has ended.
long EndedPid() {
  const pid_t child = fork();
  // The child leaves through _exit so that it does not run the test program's exit handlers or
  // flush its copied buffers. Waiting for it then matters: until it is reaped, its id still counts
  // as an existing process.
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

}  // namespace

// What a start clears from the data folder: our own temporary files whose process is gone, and
// nothing else.
TEST(ScreenCaptureLeftovers, OnlyTemporaryFilesOfEndedRunsAreCleared) {
  TempFolder folder;
  const std::string ended = std::to_string(EndedPid());
  const std::string alive = std::to_string(static_cast<long>(getpid()));
  const std::vector<std::string> cleared = {"screenshot.png." + ended + ".part", "title.png." + ended + ".part"};
  // The last four names each break the pattern of picture, process id and ending differently: no
  // id, letters in the id, an empty id, and no picture name.
  const std::vector<std::string> kept = {
      "screenshot.png",
      "screenshot.png." + alive + ".part",  // a run still writing
      "screenshot.png.1.part",              // likewise: process 1 always runs
      "notes.part",                         // not of our naming
      "screenshot.png.12ab.part",
      "screenshot.png..part",
      "." + ended + ".part",
  };
  for (const auto& name : cleared) folder.Write(name, "half a picture");
  for (const auto& name : kept) folder.Write(name, "kept");
  // A folder whose name fits the pattern, with an ended process, must stay too.
  std::filesystem::create_directory(folder.File("shots." + ended + ".part"));

  LogCapture log;
  EXPECT_EQ(CaptureWriter::ClearLeftovers(folder.path()), 2);
  std::vector<std::string> expected = kept;
  expected.push_back("shots." + ended + ".part");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(folder.path()), expected);
  // Two files cleared still make one log line.
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(CaptureWriter::ClearLeftovers(folder.path()), 0);
  EXPECT_EQ(CaptureWriter::ClearLeftovers(folder.File("missing")), 0);
  EXPECT_EQ(log.lines.size(), 1u) << "nothing cleared, nothing said";
}
