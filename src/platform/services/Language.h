#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The device's language as the game sees it: "ja" when the system's preferred language is
// Japanese, "en" for anything else. The POSIX locale settings LC_ALL, LC_MESSAGES and LANG decide
// where one is set (the first that is set wins, as for any program's messages); otherwise
// `preferredLocale`, the platform's own answer, asked only then because it may be slow.
std::string DetectSystemLanguage(const std::function<std::string()>& preferredLocale = {});

// "ja" for a locale or language tag that names Japanese ("ja", "ja_JP.UTF-8", "ja-JP"), "en" for
// anything else, an empty or unnamed one included.
std::string LanguageFromLocale(std::string_view tag);

}  // namespace platform
