#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace platform {

// Whether an OpenGL driver's GL_RENDERER string names a rasterizer that runs on the CPU (Mesa's
// llvmpipe, softpipe and swrast, as on a machine without a GPU). Drawing through one costs about
// three times what SDL's own software renderer does for the same frame.
inline bool IsSoftwareOpenGl(std::string_view glRenderer) {
  std::string lower(glRenderer);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (lower.find(name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace platform
