/*
 * Holds the parts of the key-value store that do not depend on where entries are kept: the ranking
 * behind write guards, and a commit and a bulk read built on the virtual single-entry calls. A
 * guarded commit first reads the guard's keys and compares them with the guard's values, and
 * touches entries only if that passes.
 */
#include "platform/services/KeyValueStore.h"

#include <type_traits>

namespace platform {

const char* ToString(EntryKind kind) {
  switch (kind) {
    case EntryKind::Absent: return "nothing";
    case EntryKind::Int: return "an integer";
    case EntryKind::Float: return "a float";
    case EntryKind::Text: return "a text";
    case EntryKind::Unreadable: return "an entry that cannot be read";
  }
  return "?";
}

namespace {
// -1, 0 or 1 as `stored` ranks below, with or above `given`; nothing comparable ranks below.
int Rank(const std::optional<StoredValue>& stored, const StoredValue& given) {
  if (!stored) return -1;
  const auto number = [](const StoredValue& v) -> std::optional<double> {
    if (const auto* i = std::get_if<long long>(&v)) return static_cast<double>(*i);
    if (const auto* f = std::get_if<double>(&v)) return *f;
    return std::nullopt;
  };
  const std::optional<double> a = number(*stored), b = number(given);
  // An integer and a float compare as doubles, so a stored 3 ranks below a given 3.5.
  if (a && b) return *a < *b ? -1 : (*a > *b ? 1 : 0);
  const auto* ta = std::get_if<std::string>(&*stored);
  const auto* tb = std::get_if<std::string>(&given);
  // Reached when at least one side is not a number; a text against a number ranks below, whichever
  // side is stored.
  if (!ta || !tb) return -1;
  const int c = ta->compare(*tb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
}  // namespace

bool GuardHolds(const WriteGuard& guard, const std::vector<std::optional<StoredValue>>& stored) {
  for (std::size_t i = 0; i < guard.over.size(); ++i) {
    const int rank = Rank(i < stored.size() ? stored[i] : std::nullopt, guard.over[i].second);
    // The first difference decides and later values are not looked at. With (10, 5) given, a
    // stored (10, 3) passes on the second value, while (11, 0) is refused on the first.
    if (rank != 0) return rank < 0;
  }
  // Reached when every pair is equal, and also for a guard with no values.
  return guard.orEqual;
}

bool KeyValueStore::Commit(const std::vector<EntryChange>& changes, const WriteGuard* guard) {
  if (!Admits(guard)) return false;
  for (const EntryChange& change : changes) {
    // No value means delete, so `*change.value` below is only read when there is one.
    if (!change.value) {
      DeleteKey(change.key);
      continue;
    }
    // The type held in the variant picks the setter, so the entry is stored under the same kind as
    // the value given.
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, long long>) SetInt(change.key, v);
          else if constexpr (std::is_same_v<T, double>) SetFloat(change.key, v);
          else SetString(change.key, v);
        },
        *change.value);
  }
  return true;
}

std::vector<std::optional<StoredValue>> KeyValueStore::ReadMany(const std::vector<std::string>& keys) {
  std::vector<std::optional<StoredValue>> values;
  // One result is added per key, in the order asked, because GuardHolds matches values to the
  // guard by position.
  for (const std::string& key : keys) {
    switch (KindOf(key)) {
      case EntryKind::Int: values.emplace_back(GetInt(key).value_or(0)); break;
      case EntryKind::Float: values.emplace_back(GetFloat(key).value_or(0)); break;
      case EntryKind::Text: values.emplace_back(GetString(key).value_or("")); break;
      default: values.emplace_back(std::nullopt);
    }
  }
  return values;
}

}  // namespace platform
