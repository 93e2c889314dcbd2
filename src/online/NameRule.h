#pragma once

#include <string_view>

// What a name on the board may be: the same table the ranking server checks by
// (server/name-rule.json, built into the program), so that the game never sends a name the
// server would refuse. The server also stores a name in NFC; the board shows it as stored.
class NameRule {
 public:
  enum class Verdict { Fine, Blank, Hidden, TooLong, NotText };
  static Verdict Check(std::string_view utf8);
};
