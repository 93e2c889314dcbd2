#pragma once

// The one way JSON comes in from outside: an asset, a stage, a proof, a server's answer. Every
// reader goes through nlohmann's iterative SAX parser with a handler that counts depth and
// measures every text, so that no input costs more than its limits allow: the tree is never
// built deeper than the depth, a file is never read past its size, and nothing recurses on what
// the input says.

#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace platform {

struct JsonLimits {
  // Far deeper than any file of ours nests, and shallow enough that nothing built from it, nor
  // anything that walks it, runs out of stack.
  static constexpr int kDepth = 64;
  // Ten times the largest data or stage file shipped is still far below this; a file above it is
  // refused by its size, before a byte of it is read.
  static constexpr std::size_t kFileBytes = std::size_t{1} << 20;
  // Any one text or key: names, parameters, messages.
  static constexpr std::size_t kTextBytes = std::size_t{64} << 10;

  int depth = kDepth;
  std::size_t bytes = kFileBytes;
  std::size_t text = kTextBytes;
};

// What is wrong with an input, as one line: "SOURCE: PROBLEM". `problem()` is the part after the
// source, for readers that put it in words of their own.
class JsonInputError : public std::runtime_error {
 public:
  enum class Kind { Malformed, Overflow, TooLarge, TooDeep, TextTooLong, Unreadable };
  JsonInputError(Kind kind, const std::string& source, std::string problem)
      : std::runtime_error(source.empty() ? problem : source + ": " + problem), kind_(kind), problem_(std::move(problem)) {}
  Kind kind() const { return kind_; }
  const std::string& problem() const { return problem_; }

 private:
  Kind kind_;
  std::string problem_;
};

// Puts limits around any nlohmann SAX handler: every event is passed on once it is within them.
// A streaming reader (one that checks fields as they come rather than building a tree) wraps
// itself in this and calls SaxParseJson; malformed input and a limit passed throw JsonInputError
// naming `source`.
template <class Handler>
class BoundedSax {
 public:
  using json = nlohmann::json;
  BoundedSax(Handler& inner, const JsonLimits& limits, const std::string& source)
      : inner_(inner), limits_(limits), source_(source) {}

  bool null() { return inner_.null(); }
  bool boolean(bool b) { return inner_.boolean(b); }
  bool number_integer(json::number_integer_t i) { return inner_.number_integer(i); }
  bool number_unsigned(json::number_unsigned_t u) { return inner_.number_unsigned(u); }
  bool number_float(json::number_float_t f, const json::string_t& s) { return inner_.number_float(f, s); }
  bool string(json::string_t& s) {
    Measure(s, "text");
    return inner_.string(s);
  }
  bool binary(json::binary_t& b) { return inner_.binary(b); }
  bool key(json::string_t& k) {
    Measure(k, "key");
    return inner_.key(k);
  }
  bool start_object(std::size_t n) {
    Deeper();
    return inner_.start_object(n);
  }
  bool start_array(std::size_t n) {
    Deeper();
    return inner_.start_array(n);
  }
  bool end_object() {
    --depth_;
    return inner_.end_object();
  }
  bool end_array() {
    --depth_;
    return inner_.end_array();
  }
  bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception& e);

 private:
  void Deeper();
  void Measure(const std::string& text, const char* what) const;

  Handler& inner_;
  const JsonLimits& limits_;
  const std::string& source_;
  int depth_ = 0;
};

// Runs `handler` over `text` (or over a stream, which is read no further than `limits.bytes`).
template <class Handler>
void SaxParseJson(std::string_view text, Handler& handler, const std::string& source, const JsonLimits& limits = {});
template <class Handler>
void SaxParseJson(std::istream& in, Handler& handler, const std::string& source, const JsonLimits& limits = {});

// The tree of a JSON text within its limits.
nlohmann::json ParseJson(std::string_view text, const std::string& source, const JsonLimits& limits = {});
// The tree of a file, whose size is checked before it is read: `file` is the source named.
nlohmann::json ReadJsonFile(const std::string& file, const JsonLimits& limits = {});
// Throws naming `file` when it is larger than `bytes`, before anything reads it. A file that cannot
// be sized is left to its reading to say so.
void CheckFileSize(const std::string& file, std::size_t bytes);
// Whole bytes of a size, as the error lines name a cap: "1 MiB", "64 KiB", "300 bytes".
std::string ShownBytes(std::size_t bytes);
// At most `bytes` + 1 bytes of `in`, read as they come (nothing is set aside for the cap itself):
// one byte past the cap is enough to tell a text that is too large.
std::string ReadAtMost(std::istream& in, std::size_t bytes);

// ---- details -----------------------------------------------------------------------------------

namespace json_input {
[[noreturn]] void Throw(JsonInputError::Kind kind, const std::string& source, std::string problem);
}  // namespace json_input

template <class Handler>
bool BoundedSax<Handler>::parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& e) {
  // A number beyond a double is well-formed text that no reader here can hold. Otherwise only
  // the place: nlohmann's message quotes the bytes read last, which can be anything.
  if (e.id == 406) json_input::Throw(JsonInputError::Kind::Overflow, source_, e.what());
  json_input::Throw(JsonInputError::Kind::Malformed, source_, "malformed JSON at byte " + std::to_string(at));
}

template <class Handler>
void BoundedSax<Handler>::Deeper() {
  if (++depth_ <= limits_.depth) return;
  json_input::Throw(JsonInputError::Kind::TooDeep, source_, "nested deeper than " + std::to_string(limits_.depth) + " levels");
}

template <class Handler>
void BoundedSax<Handler>::Measure(const std::string& text, const char* what) const {
  if (text.size() <= limits_.text) return;
  json_input::Throw(JsonInputError::Kind::TextTooLong, source_,
                    std::string("a ") + what + " longer than " + ShownBytes(limits_.text));
}

template <class Handler>
void SaxParseJson(std::string_view text, Handler& handler, const std::string& source, const JsonLimits& limits) {
  if (text.size() > limits.bytes) {
    json_input::Throw(JsonInputError::Kind::TooLarge, source, "larger than the cap of " + ShownBytes(limits.bytes));
  }
  BoundedSax<Handler> bounded(handler, limits, source);
  nlohmann::json::sax_parse(text.begin(), text.end(), &bounded);
}

template <class Handler>
void SaxParseJson(std::istream& in, Handler& handler, const std::string& source, const JsonLimits& limits) {
  const std::string text = ReadAtMost(in, limits.bytes);
  SaxParseJson(std::string_view(text), handler, source, limits);
}

}  // namespace platform
