#include "save/RunProofStore.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <unordered_set>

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

bool KeepBest(platform::KeyValueStore& store, float score, const RunProof* proof) {
  std::optional<platform::StoredValue> run;
  if (proof) {
    try {
      run = proof->Write();
    } catch (const std::exception& e) {
      platform::Log::Warning(std::string("saved data: the run of the new best is not kept (") + e.what() + "); the best is");
    }
  }
  const platform::WriteGuard higher{{{kHighScoreKey, static_cast<double>(score)}}};
  return store.Commit({{kHighScoreKey, static_cast<double>(score)}, {kBestRunKey, std::move(run)}}, &higher);
}

}  // namespace run_proofs

namespace issued_seeds {

std::vector<Seed> Load(platform::KeyValueStore& store) {
  std::vector<Seed> seeds;
  const std::optional<std::string> text = store.GetString(kKey);
  if (!text) return seeds;
  // With exceptions switched off, broken text parses to a discarded value, which is no array and
  // so ends in the empty list.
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
    // Digits followed by anything else, a value beyond 64 bits or an empty id drop this entry
    // alone.
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || seed.id.empty()) continue;
    seeds.push_back(std::move(seed));
  }
  return seeds;
}

namespace {
std::string SeedsText(const std::vector<Seed>& seeds) {
  json list = json::array();
  for (const Seed& s : seeds) list.push_back({{"id", s.id}, {"seed", std::to_string(s.value)}});
  return list.dump();
}

// Never more than a board would hold unused: the oldest go first.
constexpr std::size_t kSpentKept = 32;
std::string SpentText(const std::vector<std::string>& ids) {
  const auto from = ids.size() > kSpentKept ? ids.end() - kSpentKept : ids.begin();
  return json(std::vector<std::string>(from, ids.end())).dump();
}
}  // namespace

void Add(platform::KeyValueStore& store, const std::vector<Seed>& seeds, std::size_t keep) {
  ForgetSpentAndAdd(store, {}, seeds, keep);
}

std::vector<std::string> Spent(platform::KeyValueStore& store) {
  std::vector<std::string> ids;
  const std::optional<std::string> text = store.GetString(kSpentKey);
  // A missing key is read as an empty array, so it gives no ids, just as unreadable text does.
  const json list = text ? json::parse(*text, nullptr, false) : json::array();
  if (!list.is_array()) return ids;
  for (const json& id : list) {
    if (id.is_string()) ids.push_back(id.get<std::string>());
  }
  return ids;
}

void ForgetSpent(platform::KeyValueStore& store, const std::vector<std::string>& given) {
  ForgetSpentAndAdd(store, given, {}, 0);
}

void ForgetSpentAndAdd(platform::KeyValueStore& store, const std::vector<std::string>& given,
                       const std::vector<Seed>& seeds, std::size_t keep) {
  // Sets, not lists: a store holding many ids (written by hand, or by an older program that kept
  // them all) costs one pass, not one pass per id.
  const std::unordered_set<std::string> gone(given.begin(), given.end());
  std::vector<std::string> spent = Spent(store);
  std::erase_if(spent, [&](const std::string& id) { return gone.contains(id); });
  std::vector<platform::EntryChange> changes{{kSpentKey, SpentText(spent)}};
  if (!seeds.empty()) {
    std::vector<Seed> held = Load(store);
    // A seed already played on comes back while its run waits to be sent: never a second run on it.
    std::unordered_set<std::string> known(spent.begin(), spent.end());
    if (const auto inPlay = store.GetString(kInPlayKey)) known.insert(*inPlay);
    for (const Seed& h : held) known.insert(h.id);
    for (const Seed& s : seeds) {
      if (held.size() >= keep) break;
      if (known.insert(s.id).second) held.push_back(s);
    }
    changes.push_back({kKey, SeedsText(held)});
  }
  store.Commit(changes);
}

std::optional<Seed> Take(platform::KeyValueStore& store) {
  std::vector<Seed> held = Load(store);
  // Nothing in play and nothing held: nothing changes.
  if (held.empty() && !store.Has(kInPlayKey)) return std::nullopt;
  std::vector<platform::EntryChange> changes;
  // The run on the seed taken last is over: that seed is spent.
  if (const std::optional<std::string> last = store.GetString(kInPlayKey); last && !last->empty()) {
    std::vector<std::string> spent = Spent(store);
    spent.push_back(*last);
    changes.push_back({kSpentKey, SpentText(spent)});
  }
  std::optional<Seed> first;
  if (!held.empty()) {
    first = held.front();
    held.erase(held.begin());
    changes.push_back({kKey, SeedsText(held)});
  }
  // The seed leaves the held ones and is in play in the same change: a kill between the two could
  // otherwise lose it, or play it twice.
  changes.push_back({kInPlayKey, first ? std::optional<platform::StoredValue>(first->id) : std::nullopt});
  store.Commit(changes);
  return first;
}

}  // namespace issued_seeds
