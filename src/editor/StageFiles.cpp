/*
 * Finds, lists, loads and saves the stage files of an assets folder. The stage folder is looked up
 * in AllStageData.json on each call, so an overlay folder works just like the real assets. Loading
 * throws on failure, while saving returns a message, empty on success, and swaps the finished file
 * in by a rename.
 */
#include "editor/StageFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/core/JsonInput.h"
#include "stage/StageData.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

// Sized before it is read: a stage file past the cap costs one line, not its length in memory.
std::string ReadWhole(const std::string& file) {
  platform::CheckFileSize(file, platform::JsonLimits::kFileBytes);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string StageFolder(const std::string& assets) {
  const std::string index = (fs::path(assets) / "Data" / "AllStageData.json").string();
  const nlohmann::json json = platform::ReadJsonFile(index);
  return (fs::path(assets) / AllStageData::DirectoryOf(json, index)).string();
}

std::string StageFile(const std::string& assets, const std::string& name) {
  return (fs::path(StageFolder(assets)) / (name + ".json")).string();
}

std::vector<std::string> StageNames(const std::string& assets) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty list; StageFolder itself
  // may still throw.
  for (const auto& entry : fs::directory_iterator(StageFolder(assets), error)) {
    // A temporary file of SaveStage ends in ".tmp-" and a process id, so it is not listed.
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  }
  // Directory order is unspecified; sorting keeps the list stable.
  std::sort(names.begin(), names.end());
  return names;
}

Stage LoadStage(const std::string& assets, const std::string& name) {
  const std::string file = StageFile(assets, name);
  return FromJsonText(ReadWhole(file), file, name);
}

std::string SaveStage(const std::string& assets, const Stage& stage) {
  std::string text, file;
  // The text is complete before the disk is touched, so a refused stage leaves the old file alone.
  try {
    text = ToJsonText(stage);
    file = StageFile(assets, stage.name);
  } catch (const std::exception& e) {
    return e.what();
  }
  // In the same folder, because a rename cannot cross file systems.
  const std::string temporary = file + ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return temporary + ": " + std::strerror(errno);
  std::size_t written = 0;
  // write may take only part of the text, or be interrupted before taking any, so the loop goes on
  // from `written`.
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = temporary + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(temporary.c_str());
      return why;
    }
    written += static_cast<std::size_t>(n);
  }
  // Synced before the rename, so that after a crash the final name does not stand for data that
  // never reached the disk.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const std::string why = temporary + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return why;
  }
  if (std::rename(temporary.c_str(), file.c_str()) != 0) {
    const std::string why = file + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return why;
  }
  // The rename itself reaches the disk with the folder's entry.
  const int dir = ::open(fs::path(file).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure here is not reported, since the new file is already in place.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace editor
