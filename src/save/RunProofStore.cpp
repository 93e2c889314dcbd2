/*
 * Keeps the best run's proof and the issued seeds in the key-value store. A seed waits in the held
 * list until Take hands it out and notes its id as in play; the next Take moves that id to the
 * spent list, where it stays until ForgetSpent names it or newer ids push it out. Add checks what
 * arrives against all three places, so a seed still known in one of them is not held again. Stored
 * text that does not read counts as nothing stored.
 */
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

// Failure is logged and not passed on, so a caller cannot tell from the call whether the proof was
// kept.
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
void Store(platform::KeyValueStore& store, const std::vector<Seed>& seeds) {
  json list = json::array();
  for (const Seed& s : seeds) list.push_back({{"id", s.id}, {"seed", std::to_string(s.value)}});
  store.SetString(kKey, list.dump());
}
}  // namespace

void Add(platform::KeyValueStore& store, const std::vector<Seed>& seeds, std::size_t keep) {
  std::vector<Seed> held = Load(store);
  // A seed already played on comes back while its run waits to be sent: never a second run on it.
  std::vector<std::string> spent = Spent(store);
  if (const auto inPlay = store.GetString(kInPlayKey)) spent.push_back(*inPlay);
  for (const Seed& s : seeds) {
    // `keep` bounds the whole list, not the additions: with 4 held and a `keep` of 5, one new seed
    // goes in and the rest are passed over.
    if (held.size() >= keep) break;
    if (std::find(spent.begin(), spent.end(), s.id) != spent.end()) continue;
    if (std::find_if(held.begin(), held.end(), [&](const Seed& h) { return h.id == s.id; }) == held.end()) held.push_back(s);
  }
  Store(store, held);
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

namespace {
void StoreSpent(platform::KeyValueStore& store, const std::vector<std::string>& ids) {
  // Never more than a board would hold unused: the oldest go first.
  constexpr std::size_t kKept = 32;
  // New ids are added at the end, so the cut takes the front: of 33 ids, the first is dropped and
  // 32 are stored.
  const auto from = ids.size() > kKept ? ids.end() - kKept : ids.begin();
  store.SetString(kSpentKey, json(std::vector<std::string>(from, ids.end())).dump());
}
}  // namespace

void ForgetSpent(platform::KeyValueStore& store, const std::vector<std::string>& given) {
  std::vector<std::string> ids = Spent(store);
  // Ids in `given` that are not on the list do nothing. The rest keep their order, on which the
  // cut in StoreSpent depends.
  std::erase_if(ids, [&](const std::string& id) { return std::find(given.begin(), given.end(), id) != given.end(); });
  StoreSpent(store, ids);
}

std::optional<Seed> Take(platform::KeyValueStore& store) {
  // The run on the seed taken last is over: that seed is spent.
  if (const std::optional<std::string> last = store.GetString(kInPlayKey); last && !last->empty()) {
    std::vector<std::string> spent = Spent(store);
    spent.push_back(*last);
    // Stored as spent before the in-play key goes, so the id is on record in at least one of the
    // two throughout.
    StoreSpent(store, spent);
    store.DeleteKey(kInPlayKey);
  }
  std::vector<Seed> held = Load(store);
  // Even with no seed to give, the previous one has been marked spent above, and no key says that
  // a seed is in play.
  if (held.empty()) return std::nullopt;
  Seed first = held.front();
  held.erase(held.begin());
  // The seed leaves the held list before its id is noted as in play, so the two never both hold
  // it.
  Store(store, held);
  store.SetString(kInPlayKey, first.id);
  return first;
}

}  // namespace issued_seeds
