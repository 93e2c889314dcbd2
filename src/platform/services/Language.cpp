/*
 * Reduces the first non-empty locale setting, or else the platform's answer, to "ja" or "en".
 */
#include "platform/services/Language.h"

#include <cstdlib>

namespace platform {

std::string LanguageFromLocale(std::string_view tag) {
  // The third character must end the language part: "ja_JP" passes, while "jav" gives "en".
  const bool ja = tag.size() >= 2 && tag[0] == 'j' && tag[1] == 'a' &&
                  (tag.size() == 2 || tag[2] == '_' || tag[2] == '-' || tag[2] == '.' || tag[2] == '@');
  return ja ? "ja" : "en";
}

std::string DetectSystemLanguage(const std::function<std::string()>& preferredLocale) {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) return LanguageFromLocale(value);
  }
  return LanguageFromLocale(preferredLocale ? preferredLocale() : "");
}

}  // namespace platform
