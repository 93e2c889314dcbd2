/*
 * Serves JSON assets from a folder on disk, with texts given to Put taking the place of files. A
 * load looks in the parsed cache first, then among the held texts, then on disk, and keeps what it
 * parsed. Each Put drops the cached copy and renews the generation, so the next load parses the
 * new text.
 */
#include "platform/services/AssetStore.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/core/JsonInput.h"

namespace platform {
namespace {
// Shared by the stores of the whole process, so two stores never carry the same generation.
std::uint64_t nextGeneration = 1;
}

AssetStore::AssetStore(std::string folder) : folder_(std::move(folder)), generation_(nextGeneration++) {}

std::string AssetStore::FileOf(const std::string& resourcePath) const { return folder_ + "/" + resourcePath + ".json"; }

bool AssetStore::Exists(const std::string& resourcePath) const {
  return held_.contains(resourcePath) || std::filesystem::is_regular_file(FileOf(resourcePath));
}

void AssetStore::Put(const std::string& resourcePath, std::string text) {
  held_[resourcePath] = std::move(text);
  // Destroys the parsed value, so a reference that Load returned for this path must not be used
  // afterwards.
  cache_.erase(resourcePath);
  generation_ = nextGeneration++;
}

const nlohmann::json& AssetStore::Load(const std::string& resourcePath) {
  if (auto it = cache_.find(resourcePath); it != cache_.end()) return it->second;
  const std::string file = FileOf(resourcePath);
  // Held or on disk, every asset meets the same limits, so that fuzzing sees what the game does.
  const auto held = held_.find(resourcePath);
  nlohmann::json parsed = held != held_.end() ? platform::ParseJson(held->second, file) : platform::ReadJsonFile(file);
  // Parsing that throws never gets here, so a failed asset is not cached and the next call tries
  // again.
  return cache_.emplace(resourcePath, std::move(parsed)).first->second;
}

std::vector<std::string> AssetStore::List(const std::string& folderPath) const {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/" + folderPath, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    out.push_back(folderPath + "/" + entry.path().stem().string());
  }
  for (const auto& [path, text] : held_) {
    // The last slash must end exactly at the folder's name: for "Data", "Data/A" matches, while
    // "Data/Sub/A" has its last slash at 8 and is left out.
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && path.compare(0, slash, folderPath) == 0 && slash == folderPath.size()) {
      out.push_back(path);
    }
  }
  std::sort(out.begin(), out.end());
  // An asset both held and on disk was added twice; unique drops only neighbours, hence the sort
  // before it.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace platform
