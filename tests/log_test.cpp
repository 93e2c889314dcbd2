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

// A message of any length is one line of at most 8192 bytes (prefix included), so that one huge
// text cannot take a file past its cap; a cut never splits a character and says what it left out.
TEST_F(LogFile, ALongMessageIsCutToEightKibibytesSayingHowMuchIsLeftOut) {
  struct Case {
    const char* name;
    std::string text;
    bool cut;
  };
  // Three-byte characters behind one ASCII byte: the cut falls inside a character.
  std::string wide = "x";
  for (int i = 0; i < 4000; ++i) wide += "あ";
  const Case cases[] = {
      {"just fits with its prefix", std::string(8192 - 7, 'a'), false},
      {"one byte over", std::string(8192 - 6, 'b'), true},
      {"characters across the cut", wide, true},
      {"newlines in a long text", std::string(5000, 'c') + "\n" + std::string(5000, 'd'), true},
      {"ten megabytes", std::string(10 << 20, 'e'), true},
  };
  Log::SetFile(folder.File("log.txt"), LogFileLimits{64 << 10, 2});
  for (const Case& c : cases) {
    LogCapture log;
    Log::Error(c.text);
    ASSERT_EQ(log.lines.size(), 1u) << c.name;
    const std::string& line = log.lines[0];
    EXPECT_LE(line.size(), 8192u) << c.name;
    ASSERT_EQ(line.rfind("error: ", 0), 0u) << c.name;
    EXPECT_EQ(line.find('\n'), std::string::npos) << c.name;
    if (!c.cut) {
      EXPECT_EQ(line, "error: " + c.text) << c.name;
      continue;
    }
    const std::size_t marker = line.rfind("… (");
    ASSERT_NE(marker, std::string::npos) << c.name;
    const std::string kept = line.substr(7, marker - 7);
    EXPECT_EQ(line.substr(marker), "… (" + std::to_string(c.text.size() - kept.size()) + " more bytes)") << c.name;
    EXPECT_GT(kept.size(), 8000u) << c.name << ": most of the room is the message's";
    std::string expected = c.text.substr(0, kept.size());
    for (char& ch : expected) ch = ch == '\n' ? ' ' : ch;
    EXPECT_EQ(kept, expected) << c.name;
    EXPECT_NE(static_cast<unsigned char>(c.text[kept.size()]) & 0xC0, 0x80) << c.name << ": a character split";
  }
  EXPECT_LE(std::filesystem::file_size(folder.File("log.txt")), 64u << 10);
}

}  // namespace
