#pragma once

#include <string>

namespace platform {

// The device's language as the game sees it: "ja" when the system's preferred language is
// Japanese, "en" for anything else. Reads SDL's preferred locales, then LC_ALL, LC_MESSAGES, LANG.
std::string DetectSystemLanguage();

}  // namespace platform
