#pragma once

#include <string>

namespace platform {

// The first of the system's preferred languages as SDL reports it ("ja", "en", ...); empty when
// it reports none.
std::string SdlPreferredLanguage();

}  // namespace platform
