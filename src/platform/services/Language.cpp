#include "platform/services/Language.h"

#include <SDL.h>

#include <cstdlib>

namespace platform {
namespace {
bool IsJapanese(const char* tag) { return tag && tag[0] == 'j' && tag[1] == 'a' && (tag[2] == '\0' || tag[2] == '_' || tag[2] == '-' || tag[2] == '.'); }
}  // namespace

std::string DetectSystemLanguage() {
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    const bool ja = locales[0].language && IsJapanese(locales[0].language);
    const bool any = locales[0].language != nullptr;
    SDL_free(locales);
    if (any) return ja ? "ja" : "en";
  }
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) return IsJapanese(value) ? "ja" : "en";
  }
  return "en";
}

}  // namespace platform
