#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "platform/core/Log.h"

using namespace platform;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keeps the log quiet and points it at a file for one test; closes the file however it ends.
class LogFile : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetEcho(false); }
  void TearDown() override {
    Log::SetFile("");
    Log::SetEcho(true);
  }
  std::string Line(int n) { return "line " + std::to_string(n) + " of the rotation test"; }
  TempFolder folder{"plimbo-log"};
};

TEST_F(LogFile, KeepsTheNewestLinesWholeInBoundedFiles) {
  // Each line is 28 or 29 bytes with its newline: two fit in 64 bytes, a third does not.
  const LogFileLimits limits{64, 3};
  Log::SetFile(folder.File("log.txt"), limits);
  const int total = 20;
  for (int n = 0; n < total; ++n) Log::Info(Line(n));

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"log.1.txt", "log.2.txt", "log.txt"}));

  std::string kept;
  for (const char* name : {"log.2.txt", "log.1.txt", "log.txt"}) {
    const std::string text = Slurp(folder.File(name));
    EXPECT_LE(text.size(), limits.maxBytes) << name;
    EXPECT_FALSE(text.empty()) << name;
    EXPECT_EQ(text.back(), '\n') << name << " ends inside a line";
    kept += text;
  }
  // The kept files, oldest first, are an unbroken run of the last lines written, the last one
  // included.
  std::string expected;
  for (int n = total - 6; n < total; ++n) expected += Line(n) + "\n";
  EXPECT_EQ(kept, expected);
}

TEST_F(LogFile, AnOversizedFileFromAnEarlierSessionIsMovedAsideBeforeTheFirstLine) {
  folder.Write("log.txt", std::string(500, 'x') + "\n");
  Log::SetFile(folder.File("log.txt"), LogFileLimits{100, 2});
  Log::Info("first of this session");
  EXPECT_EQ(Slurp(folder.File("log.txt")), "first of this session\n");
  EXPECT_EQ(Slurp(folder.File("log.1.txt")).size(), 501u);
}

TEST_F(LogFile, ALineLongerThanTheBoundIsWrittenWholeOnItsOwn) {
  Log::SetFile(folder.File("log.txt"), LogFileLimits{16, 2});
  Log::Info("short");
  const std::string longLine(40, 'y');
  Log::Info(longLine);
  Log::Info("after");
  EXPECT_EQ(Slurp(folder.File("log.1.txt")), longLine + "\n");
  EXPECT_EQ(Slurp(folder.File("log.txt")), "after\n");
}

TEST_F(LogFile, OneFileKeptStartsItAfresh) {
  Log::SetFile(folder.File("log.txt"), LogFileLimits{10, 1});
  Log::Info("12345678");
  Log::Info("abc");
  EXPECT_EQ(Slurp(folder.File("log.txt")), "abc\n");
  EXPECT_FALSE(std::filesystem::exists(folder.File("log.1.txt")));
}

}  // namespace
