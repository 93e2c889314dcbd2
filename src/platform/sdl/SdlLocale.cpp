/*
 * Copies the first locale's language into a string before freeing the array SDL handed over.
 */
#include "platform/sdl/SdlLocale.h"

#include <SDL.h>

namespace platform {

std::string SdlPreferredLanguage() {
  SDL_Locale* locales = SDL_GetPreferredLocales();
  if (!locales) return {};
  const std::string first = locales[0].language ? locales[0].language : "";
  SDL_free(locales);
  return first;
}

}  // namespace platform
