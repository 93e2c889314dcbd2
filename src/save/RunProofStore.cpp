#include "save/RunProofStore.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/KeyValueStore.h"

using nlohmann::json;

namespace run_proofs {

std::optional<RunProof> StoredBest(platform::KeyValueStore& store) {
  const std::optional<std::string> text = store.GetString(kBestRunKey);
  if (!text) return std::nullopt;
  try {
    return RunProof::Parse(*text);
  } catch (const std::exception& e) {
    platform::Log::Warning(std::string("saved data: the best's run does not read (") + e.what() + ")");
    return std::nullopt;
  }
}

void KeepBest(platform::KeyValueStore& store, const RunProof& proof) {
  try {
    store.SetString(kBestRunKey, proof.Write());
  } catch (const std::exception& e) {
    platform::Log::Warning(std::string("saved data: the run of the new best is not kept (") + e.what() + "); the best is");
  }
}

}  // namespace run_proofs

namespace issued_seeds {

std::vector<Seed> Load(platform::KeyValueStore& store) {
  std::vector<Seed> seeds;
  const std::optional<std::string> text = store.GetString(kKey);
  if (!text) return seeds;
  const json list = json::parse(*text, nullptr, false);
  if (!list.is_array()) return seeds;
  for (const json& entry : list) {
    if (!entry.is_object()) continue;
    const auto id = entry.find("id");
    const auto value = entry.find("seed");
    if (id == entry.end() || value == entry.end() || !id->is_string() || !value->is_string()) continue;
    Seed seed{id->get<std::string>(), 0};
    const std::string& digits = value->get_ref<const std::string&>();
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), seed.value);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || seed.id.empty()) continue;
    seeds.push_back(std::move(seed));
  }
  return seeds;
}

namespace {
void Store(platform::KeyValueStore& store, const std::vector<Seed>& seeds) {
  json list = json::array();
  for (const Seed& s : seeds) list.push_back({{"id", s.id}, {"seed", std::to_string(s.value)}});
  store.SetString(kKey, list.dump());
}
}  // namespace

void Add(platform::KeyValueStore& store, const std::vector<Seed>& seeds, std::size_t keep) {
  std::vector<Seed> held = Load(store);
  for (const Seed& s : seeds) {
    if (held.size() >= keep) break;
    if (std::find_if(held.begin(), held.end(), [&](const Seed& h) { return h.id == s.id; }) == held.end()) held.push_back(s);
  }
  Store(store, held);
}

std::optional<Seed> Take(platform::KeyValueStore& store) {
  std::vector<Seed> held = Load(store);
  if (held.empty()) return std::nullopt;
  Seed first = held.front();
  held.erase(held.begin());
  Store(store, held);
  return first;
}

}  // namespace issued_seeds
