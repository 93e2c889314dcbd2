#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/JsonInput.h"

// The reader's caps at their edges: at the cap a text reads, one past it is refused with a line
// naming the source and the cap. The numbers are the ones the README states.

namespace {

std::string Nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(JsonInput, ReadsUpToEachCapAndNamesTheOnePassed) {
  const struct {
    const char* what;
    std::string text;
    const char* refused;  // part of the line; null: read
  } cases[] = {
      {"64 levels", Nested(64), nullptr},
      {"65 levels", Nested(65), "f.json: nested deeper than 64 levels"},
      {"100,000 levels", Nested(100000), "f.json: nested deeper than 64 levels"},
      {"a text of 64 KiB", "[\"" + std::string(65536, 'a') + "\"]", nullptr},
      {"a text past 64 KiB", "[\"" + std::string(65537, 'a') + "\"]", "f.json: a text longer than 64 KiB"},
      {"a key past 64 KiB", "{\"" + std::string(65537, 'k') + "\": 1}", "f.json: a key longer than 64 KiB"},
      {"1 MiB in all", "1" + std::string((1u << 20) - 1, ' '), nullptr},
      {"past 1 MiB", "1" + std::string(1u << 20, ' '), "f.json: larger than the cap of 1 MiB"},
      {"malformed, a byte that is no UTF-8", "[\"\xff\"]", "f.json: malformed JSON at byte 3"},
      {"a number beyond a double", "[1e400]", "number overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      platform::ParseJson(c.text, "f.json");
      EXPECT_EQ(c.refused, nullptr) << "read";
    } catch (const platform::JsonInputError& e) {
      ASSERT_NE(c.refused, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.refused), std::string::npos) << e.what();
      // One line, printable: it goes to the log and into a verifier's JSON answer as it is.
      for (const char ch : std::string(e.what())) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << e.what();
    }
  }
}

TEST(JsonInput, AFileIsSizedBeforeItIsRead) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("plimbo-json-input-" + std::to_string(::getpid()) + ".json");
  {
    std::ofstream out(file, std::ios::binary);
    out << "1" << std::string(1u << 20, ' ');
  }
  try {
    platform::ReadJsonFile(file.string());
    ADD_FAILURE() << "read";
  } catch (const platform::JsonInputError& e) {
    EXPECT_EQ(std::string(e.what()), file.string() + ": 1048577 bytes, larger than the cap of 1 MiB");
  }
  std::filesystem::resize_file(file, 1u << 20);
  EXPECT_EQ(platform::ReadJsonFile(file.string()), 1);
  std::filesystem::remove(file);
}

}  // namespace
