#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A PNG of 8-bit RGBA pixels, rows top to bottom, stored without compression: for small pictures
// the game draws itself and hands to the renderer as one (Shape::EncodedPicture), where a few KiB
// of size do not matter and no image library is at hand. Empty for a size that does not match.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace platform
