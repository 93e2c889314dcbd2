/*
 * Builds a whole PNG in memory. EncodePng lays the rows out as one byte stream, frames it as zlib
 * data, and passes header, data and end mark through Chunk, which adds length and checksum. The
 * one shared state is the CRC table, filled on first use and constant afterwards.
 */
#include "platform/services/PngEncoder.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace platform {
namespace {

const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

void Big32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  Big32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  // The CRC covers type and data but not the length, so it runs over `body`.
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char c : body) crc = CrcTable()[(crc ^ c) & 0xff] ^ (crc >> 8);
  Big32(out, crc ^ 0xffffffffu);
}

}  // namespace

std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return {};
  // Each row behind its filter byte (0: none), in zlib's stored blocks of at most 65535 bytes.
  std::string raw;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');
    raw.append(reinterpret_cast<const char*>(rgba.data()) + y * row, row);
  }
  std::string zlib("\x78\x01", 2);
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    // A 128x128 picture gives 128 * 513 = 65664 bytes: a block of 65535, then a last one of 129,
    // its length written low byte first as 81 00 and the complement as 7e ff.
    const bool last = at + n == raw.size();
    zlib.push_back(last ? '\x01' : '\x00');
    zlib.push_back(static_cast<char>(n & 0xff));
    zlib.push_back(static_cast<char>(n >> 8));
    zlib.push_back(static_cast<char>(~n & 0xff));
    zlib.push_back(static_cast<char>((~n >> 8) & 0xff));
    zlib.append(raw, at, n);
    at += n;
    if (last) break;
  }
  // Adler-32 of the bytes without their block headers, reduced at each step so neither sum
  // overflows.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Big32(zlib, (b << 16) | a);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Big32(header, static_cast<std::uint32_t>(width));
  Big32(header, static_cast<std::uint32_t>(height));
  // The explicit length keeps the zero bytes, where a plain C string would end.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter choice, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", {});
  return png;
}

}  // namespace platform
