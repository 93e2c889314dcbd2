/*
 * Finds, parses and caches JSON assets, from files or from texts handed to Put. Load looks in the
 * cache first, then among the held texts, then on disk, so a held text hides a file of the same
 * path.
 */
#include "platform/services/AssetStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace platform {
namespace {
// Shared by all stores and starting at 1, so no store has generation 0.
std::uint64_t nextGeneration = 1;
}

AssetStore::AssetStore(std::string folder) : folder_(std::move(folder)), generation_(nextGeneration++) {}

std::string AssetStore::FileOf(const std::string& resourcePath) const { return folder_ + "/" + resourcePath + ".json"; }

bool AssetStore::Exists(const std::string& resourcePath) const {
  return held_.contains(resourcePath) || std::filesystem::is_regular_file(FileOf(resourcePath));
}

void AssetStore::Put(const std::string& resourcePath, std::string text) {
  held_[resourcePath] = std::move(text);
  // Without this, Load would go on returning the old parse. It also ends the life of any reference
  // Load gave out for this path.
  cache_.erase(resourcePath);
  generation_ = nextGeneration++;
}

const nlohmann::json& AssetStore::Load(const std::string& resourcePath) {
  if (auto it = cache_.find(resourcePath); it != cache_.end()) return it->second;
  const std::string file = FileOf(resourcePath);
  nlohmann::json parsed;
  try {
    if (auto held = held_.find(resourcePath); held != held_.end()) {
      parsed = nlohmann::json::parse(held->second);
    } else {
      std::ifstream in(file);
      if (!in) throw std::runtime_error(file + ": cannot be read");
      parsed = nlohmann::json::parse(in);
    }
  } catch (const nlohmann::json::parse_error& e) {
    throw std::runtime_error(file + ": malformed JSON at byte " + std::to_string(e.byte));
  } catch (const nlohmann::json::exception& e) {
    // A number too large for a double, for one: the parser's own words, under the file's name.
    throw std::runtime_error(file + ": " + e.what());
  }
  // References into an unordered_map survive later insertions, so loading other assets leaves this
  // one valid.
  return cache_.emplace(resourcePath, std::move(parsed)).first->second;
}

std::vector<std::string> AssetStore::List(const std::string& folderPath) const {
  std::vector<std::string> out;
  // With an error code, a folder missing on disk gives an empty loop rather than an exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/" + folderPath, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    out.push_back(folderPath + "/" + entry.path().stem().string());
  }
  for (const auto& [path, text] : held_) {
    const std::size_t slash = path.rfind('/');
    // Only direct children match: for "Data", "Data/A" is listed and "Data/Sub/A" is not.
    if (slash != std::string::npos && path.compare(0, slash, folderPath) == 0 && slash == folderPath.size()) {
      out.push_back(path);
    }
  }
  // An asset both on disk and held is in the list twice; unique drops only neighbours, hence the
  // sort first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace platform
