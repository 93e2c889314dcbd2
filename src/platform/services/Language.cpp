#include "platform/services/Language.h"

#include <SDL.h>

#include <cstdlib>

namespace platform {

std::string LanguageFromLocale(std::string_view tag) {
  const bool ja = tag.size() >= 2 && tag[0] == 'j' && tag[1] == 'a' &&
                  (tag.size() == 2 || tag[2] == '_' || tag[2] == '-' || tag[2] == '.' || tag[2] == '@');
  return ja ? "ja" : "en";
}

std::string DetectSystemLanguage() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) return LanguageFromLocale(value);
  }
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    const char* first = locales[0].language;
    const std::string language = LanguageFromLocale(first ? first : "");
    SDL_free(locales);
    return language;
  }
  return "en";
}

}  // namespace platform
