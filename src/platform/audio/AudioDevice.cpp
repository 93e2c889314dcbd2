#include "platform/audio/AudioDevice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace platform {
namespace {

std::uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

// Read here rather than through a sound library so that a device without sound output still knows
// how long each clip lasts. The formats are those whose sample frames have a fixed block size;
// compressed ones are refused rather than guessed at.
double WavLength(const std::string& file) {
  auto fail = [&](const std::string& why) { return std::runtime_error("cannot read the sound " + file + ": " + why); };
  std::ifstream in(file, std::ios::binary);
  if (!in) throw fail("cannot open the file");
  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    throw fail("not a WAVE file");
  }
  std::uint32_t rate = 0;
  std::uint16_t blockAlign = 0;
  bool haveFormat = false;
  for (;;) {
    unsigned char header[8];
    if (!in.read(reinterpret_cast<char*>(header), 8)) throw fail(haveFormat ? "no data chunk" : "no format chunk");
    const std::uint32_t size = Le32(header + 4);
    const std::streamoff padded = size + (size & 1);
    if (std::memcmp(header, "fmt ", 4) == 0) {
      unsigned char fmt[40] = {};
      if (size < 16) throw fail("a format chunk too short");
      const std::uint32_t keep = std::min<std::uint32_t>(size, sizeof fmt);
      if (!in.read(reinterpret_cast<char*>(fmt), keep)) throw fail("a format chunk cut short");
      in.seekg(padded - keep, std::ios::cur);
      std::uint16_t tag = Le16(fmt);
      constexpr std::uint16_t kExtensible = 0xFFFE;
      if (tag == kExtensible && keep >= 26) tag = Le16(fmt + 24);
      constexpr std::uint16_t kPcm = 1, kFloat = 3, kALaw = 6, kMuLaw = 7;
      if (tag != kPcm && tag != kFloat && tag != kALaw && tag != kMuLaw) {
        throw fail("unsupported sample format " + std::to_string(tag));
      }
      rate = Le32(fmt + 4);
      blockAlign = Le16(fmt + 12);
      haveFormat = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!haveFormat) throw fail("data before the format chunk");
      if (rate == 0 || blockAlign == 0) throw fail("no samples");
      // A data chunk that claims more than the file holds plays what is there, whole frames only.
      const std::streamoff here = in.tellg();
      in.seekg(0, std::ios::end);
      const std::streamoff available = in.tellg() - here;
      const std::streamoff bytes = std::min<std::streamoff>(size, std::max<std::streamoff>(available, 0));
      const auto frames = static_cast<double>(bytes / blockAlign);
      return frames / rate;
    } else {
      in.seekg(padded, std::ios::cur);
    }
  }
}

}  // namespace platform
