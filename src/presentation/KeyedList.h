#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// The one entry of a keyed asset list whose `key_name` is exactly `key`; throws for none or
// several, naming the key and the list (`noun` is the entries' name, as in "sound").
template <class Entry>
const Entry& OnlyByKey(const std::vector<Entry>& entries, const std::string& key, const std::string& noun) {
  const Entry* found = nullptr;
  int matches = 0;
  for (const Entry& e : entries) {
    if (e.key_name != key) continue;
    found = &e;
    ++matches;
  }
  if (matches == 0) throw std::runtime_error("no " + noun + " \"" + key + "\" in the " + noun + " list");
  if (matches > 1) {
    throw std::runtime_error(std::to_string(matches) + " " + noun + "s \"" + key + "\" in the " + noun + " list");
  }
  return *found;
}
