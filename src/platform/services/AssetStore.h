#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// Data assets by resource path: "Data/AllStageData" is the file Data/AllStageData.json under the
// assets folder. Parsed files are cached for the life of the store, so scene reloads read no disk.
// Failures throw std::runtime_error naming the file: one that is malformed, or that passes a
// limit of JsonLimits (size, depth, text length), is a JsonInputError.
class AssetStore {
 public:
  explicit AssetStore(std::string folder);

  const std::string& folder() const { return folder_; }
  // The parsed JSON of one asset.
  const nlohmann::json& Load(const std::string& resourcePath);
  bool Exists(const std::string& resourcePath) const;
  // The resource paths of the JSON assets directly in a folder, sorted by name.
  std::vector<std::string> List(const std::string& folderPath) const;
  // The file an asset is read from.
  std::string FileOf(const std::string& resourcePath) const;
  // Distinct for every store ever made, and new after every Put: lets class-wide caches notice a
  // store, or an asset, they did not load from.
  std::uint64_t generation() const { return generation_; }
  // Serves `text` as the asset at `resourcePath` in place of any file there, and lists it in its
  // folder: fuzzing and tests feed bytes through the same parsing the game does.
  void Put(const std::string& resourcePath, std::string text);

 private:
  std::string folder_;
  std::uint64_t generation_;
  std::unordered_map<std::string, nlohmann::json> cache_;
  std::unordered_map<std::string, std::string> held_;  // from Put
};

}  // namespace platform
