/*
 * Records the player's height once per physics step and turns such a record into JSON text and
 * back. RunTracer registers itself at creation, takes its base step and the player at Start, then
 * appends one height in each FixedUpdate until the trace is full. Write and Parse are a pair:
 * Write emits a bare array, while Parse also accepts JSON whitespace and throws through Refuse at
 * the first thing out of place.
 */
#include "sim/RunTrace.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <system_error>

#include "platform/core/CharConv.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "player/Player.h"

namespace {

[[noreturn]] void Refuse(const std::string& why) { throw std::runtime_error("a run trace " + why); }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the JSON number at the start of `s`, 0 when there is none. Checked here rather
// than left to from_chars, which also takes what JSON does not ("1.", "01", "inf").
std::size_t JsonNumberLength(std::string_view s) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i > from;
  };
  if (i < s.size() && s[i] == '-') ++i;
  // A leading zero ends the integer part, so "01" yields length 1 and Parse then refuses the '1'
  // for want of a comma.
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return 0;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return 0;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return 0;
  }
  return i;
}

}  // namespace

RunTrace RunTrace::Through(long step) const {
  // The clamp to -1 comes before the cast, so a negative step gives 0 entries and not a huge
  // unsigned count; step 5 keeps 6, or all when there are fewer.
  const std::size_t end = std::min(heights.size(), static_cast<std::size_t>(std::max(step, -1L) + 1));
  return RunTrace{{heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(end)}};
}

std::string RunTrace::Write() const {
  std::string out;
  out.reserve(heights.size() * 10 + 2);
  out += '[';
  char number[32];
  for (std::size_t i = 0; i < heights.size(); ++i) {
    if (i) out += ',';
    const auto written = platform::ToChars(number, number + sizeof number, heights[i]);
    out.append(number, written.ptr);
  }
  out += ']';
  return out;
}

RunTrace RunTrace::Parse(std::string_view text) {
  if (text.size() > kMaxBytes) Refuse("is more than " + std::to_string(kMaxBytes) + " bytes");
  std::size_t at = 0;
  const auto skipSpace = [&] {
    while (at < text.size() && IsSpace(text[at])) ++at;
  };
  skipSpace();
  if (at >= text.size() || text[at] != '[') Refuse("is not a JSON array of heights");
  ++at;
  RunTrace trace;
  skipSpace();
  if (at < text.size() && text[at] == ']') {
    ++at;
  } else {
    for (;;) {
      const std::string entry = "entry " + std::to_string(trace.heights.size());
      // Tested before the entry is read, so exactly kMaxEntries pass and one more is refused
      // before it is stored.
      if (trace.heights.size() == kMaxEntries) Refuse("has more than " + std::to_string(kMaxEntries) + " entries");
      skipSpace();
      const std::size_t length = JsonNumberLength(text.substr(at));
      if (length == 0) Refuse("has an " + entry + " that is not a number");
      float value = 0;
      const auto read = platform::FromChars(text.data() + at, text.data() + at + length, value);
      // Well-formed text can still fail here: 1e999 is a valid JSON number but beyond a float's
      // range.
      if (read.ec != std::errc{} || read.ptr != text.data() + at + length || !std::isfinite(value)) {
        Refuse("has an " + entry + " that is not a finite number a float holds");
      }
      trace.heights.push_back(value);
      at += length;
      skipSpace();
      if (at >= text.size()) Refuse("ends before its closing ']'");
      if (text[at] == ']') {
        ++at;
        break;
      }
      if (text[at] != ',') Refuse("has no ',' after " + entry);
      // The loop now demands a number, so a trailing comma as in "[1,]" is refused as entry 1.
      ++at;
    }
  }
  skipSpace();
  if (at != text.size()) Refuse("has more after its closing ']'");
  return trace;
}

RunTracer* RunTracer::InScene(platform::Scene& scene) { return scene.Single<RunTracer>(); }

void RunTracer::OnCreate() { scene().RegisterSingle(*this); }

void RunTracer::Start() {
  base_ = platform::Engine::Current().stepCount();
  started_ = true;
  player_ = platform::Ref<Player>(Player::InScene(scene()));
  // All at once (about 360 KB): a frame of play never allocates.
  trace_.heights.reserve(RunTrace::kMaxEntries);
}

long RunTracer::step() const { return started_ ? platform::Engine::Current().stepCount() - base_ : 0; }

void RunTracer::FixedUpdate() {
  const Player* player = player_.Get();
  // Without a player the step adds no entry, and stopping at the reserved count keeps push_back
  // from reallocating.
  if (!player || trace_.heights.size() >= RunTrace::kMaxEntries) return;
  trace_.heights.push_back(player->transform().position().y);
}
