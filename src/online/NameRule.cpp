/*
 * Judges a proposed name by decoding its UTF-8 into code points, then testing their number and
 * values against limits parsed once from an embedded JSON table. The first failing test decides
 * the verdict, so undecodable bytes give NotText before length or refused ranges are looked at.
 */
#include "online/NameRule.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/NameRuleTable.h"

namespace {

struct Table {
  std::size_t maxCharacters = 0;
  std::vector<std::pair<char32_t, char32_t>> refused;
};

const Table& Rule() {
  // If the parse or a lookup throws, the table stays uninitialised and the next call tries again.
  static const Table table = [] {
    const nlohmann::json j = nlohmann::json::parse(kNameRuleJson);
    Table t;
    t.maxCharacters = j.at("maxCharacters").get<std::size_t>();
    for (const auto& r : j.at("refused")) t.refused.emplace_back(r.at(0).get<char32_t>(), r.at(1).get<char32_t>());
    return t;
  }();
  return table;
}

bool In(const std::vector<std::pair<char32_t, char32_t>>& ranges, char32_t c) {
  for (const auto& [first, last] : ranges) {
    if (c >= first && c <= last) return true;
  }
  return false;
}

// The code points of well-formed UTF-8; false for anything else (a stray byte, an overlong form,
// a surrogate).
bool Decode(std::string_view s, std::vector<char32_t>& out) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xE3 >> 4 is 14, so 3; a stray 0x80 matches no pattern and
    // gives 0.
    const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + static_cast<std::size_t>(n) > s.size()) return false;
    char32_t c = n == 1 ? b : b & (0x7f >> n);
    for (int k = 1; k < n; ++k) {
      const auto next = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((next >> 6) != 2) return false;
      c = (c << 6) | (next & 0x3f);
    }
    // Indexed by length: C0 AF decodes to 0x2F, below the two-byte minimum 0x80, so it is refused.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[n] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
    out.push_back(c);
    i += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

NameRule::Verdict NameRule::Check(std::string_view utf8) {
  std::vector<char32_t> codePoints;
  if (!Decode(utf8, codePoints)) return Verdict::NotText;
  const Table& rule = Rule();
  if (codePoints.empty()) return Verdict::Empty;
  // Counts code points, not bytes: two three-byte characters count as 2.
  if (codePoints.size() > rule.maxCharacters) return Verdict::TooLong;
  for (const char32_t c : codePoints) {
    if (In(rule.refused, c)) return Verdict::Hidden;
  }
  return Verdict::Fine;
}
