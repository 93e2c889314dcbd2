#pragma once

#include <string_view>

// What a name on the board may be: the same table the ranking server checks by
// (server/name-rule.json, built into the program), so that the game never sends a name the
// server would refuse. The server also stores a name in NFC; the board shows it as stored. A name
// of blanks is a name: what is refused is nothing at all, and what draws as nothing or acts on
// the text around it (controls, formatting, default-ignorable code points).
class NameRule {
 public:
  enum class Verdict { Fine, Empty, Hidden, TooLong, NotText };
  static Verdict Check(std::string_view utf8);
};
