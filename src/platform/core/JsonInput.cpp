/*
 * Turns a file or text into a JSON tree, refusing input beyond its limits. A file passes a size
 * check, then a capped read, then a parse whose events are measured before they reach the tree
 * builder. A limit passed is thrown as JsonInputError naming the source.
 */
#include "platform/core/JsonInput.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace platform {

namespace json_input {

void Throw(JsonInputError::Kind kind, const std::string& source, std::string problem) {
  throw JsonInputError(kind, source, std::move(problem));
}

}  // namespace json_input

std::string ShownBytes(std::size_t bytes) {
  // Only exact multiples get a unit: 65536 gives "64 KiB", but 1536 stays "1536 bytes".
  if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (std::size_t{1} << 10) && bytes % (std::size_t{1} << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

nlohmann::json ParseJson(std::string_view text, const std::string& source, const JsonLimits& limits) {
  nlohmann::json tree;
  nlohmann::detail::json_sax_dom_parser<nlohmann::json> builder(tree);
  SaxParseJson(text, builder, source, limits);
  return tree;
}

void CheckFileSize(const std::string& file, std::size_t bytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size <= bytes) return;
  json_input::Throw(JsonInputError::Kind::TooLarge, file, std::to_string(size) + " bytes, larger than the cap of " + ShownBytes(bytes));
}

std::string ReadAtMost(std::istream& in, std::size_t bytes) {
  std::string text;
  char chunk[1 << 16];
  while (text.size() <= bytes) {
    // With a cap of 100, the first read asks for 101 bytes; the loop condition keeps the remainder
    // at least 1.
    in.read(chunk, static_cast<std::streamsize>(std::min(sizeof chunk, bytes + 1 - text.size())));
    // A short final read sets the stream's fail state yet still delivers bytes, so the count
    // decides when to stop.
    if (in.gcount() <= 0) break;
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  return text;
}

nlohmann::json ReadJsonFile(const std::string& file, const JsonLimits& limits) {
  CheckFileSize(file, limits.bytes);
  std::ifstream in(file, std::ios::binary);
  if (!in) json_input::Throw(JsonInputError::Kind::Unreadable, file, "cannot be read");
  // Read no further than the cap even if the file grew since its size was taken.
  return ParseJson(ReadAtMost(in, limits.bytes), file, limits);
}

}  // namespace platform
