/*
 * Turns a run into one line of JSON and back, and reduces folders of files to a short hash. Write
 * stores the actions as differences between steps and Parse adds them up again, so the two must
 * agree on field names, action letters and number forms. Parse takes its text as outside input:
 * the small readers below check kind and range before a value is used, and refuse through Fail
 * with one line naming the cause. The hashing at the end shares no state with the proof code.
 */
#include "proof/RunProof.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/CharConv.h"
#include "platform/core/JsonInput.h"

using nlohmann::json;

namespace {

[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error("not a run proof: " + why); }

// Zero means that no letter is written, which is how Write marks a tap. The other letters must
// match the switch in ParseActions, or written proofs would not read back.
char Letter(RunProof::Action a) {
  switch (a) {
    case RunProof::Action::Tap: return 0;
    case RunProof::Action::Pause: return 'p';
    case RunProof::Action::Resume: return 'u';
    case RunProof::Action::Revive: return 'v';
  }
  return 0;
}

std::string Number(float value) {
  char buf[32];
  const auto r = platform::ToChars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// The reference points into `j`, so it holds only while `j` lives.
const json& Field(const json& j, const char* name) {
  const auto it = j.find(name);
  if (it == j.end()) Fail(std::string("\"") + name + "\" is missing");
  return *it;
}

std::string Text(const json& j, const char* name, bool mayBeEmpty = false) {
  const json& v = Field(j, name);
  if (!v.is_string()) Fail(std::string("\"") + name + "\" is not a text");
  const std::string& s = v.get_ref<const std::string&>();
  if (s.size() > RunProof::kMaxText) Fail(std::string("\"") + name + "\" is longer than " + std::to_string(RunProof::kMaxText) + " bytes");
  if (s.empty() && !mayBeEmpty) Fail(std::string("\"") + name + "\" is empty");
  return s;
}

long Whole(const json& j, const char* name, long max) {
  const json& v = Field(j, name);
  // An unsigned value too large for long long turns negative in the conversion, so the first
  // comparison refuses it as well.
  if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > max) {
    Fail(std::string("\"") + name + "\" is not a whole number from 0 to " + std::to_string(max));
  }
  return static_cast<long>(v.get<long long>());
}

float Figure(const json& j, const char* name) {
  const json& v = Field(j, name);
  if (!v.is_number()) Fail(std::string("\"") + name + "\" is not a number");
  const double d = v.get<double>();
  // Put as a negation so that a NaN, which fails every comparison, is refused too.
  if (!(d >= 0 && d <= 1e9)) Fail(std::string("\"") + name + "\" is out of range");
  return static_cast<float>(d);
}

// Each number is the distance from the step before, so the steps can't go down. "12,5p,0u" gives a
// tap at 12, a pause at 17 and a resume also at 17. An empty text is a run without actions.
std::vector<RunProof::Step> ParseActions(std::string_view text) {
  std::vector<RunProof::Step> steps;
  long at = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    long delta = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), delta);
    // from_chars reads a minus sign for a signed type, hence the separate test for a negative
    // step.
    if (r.ec != std::errc() || delta < 0) Fail("\"actions\": a step is not a whole number at byte " + std::to_string(i));
    i = static_cast<std::size_t>(r.ptr - text.data());
    // Testing `delta` first keeps the subtraction from going negative, and comparing this way
    // never forms a sum that could overflow. With a limit of 90000 and `at` at 89990, a delta of
    // 10 passes and 11 is refused.
    if (delta > RunProof::kMaxSteps || at > RunProof::kMaxSteps - delta) Fail("\"actions\": a step beyond the longest run there can be");
    at += delta;
    RunProof::Action action = RunProof::Action::Tap;
    if (i < text.size() && text[i] != ',') {
      switch (text[i]) {
        case 'p': action = RunProof::Action::Pause; break;
        case 'u': action = RunProof::Action::Resume; break;
        case 'v': action = RunProof::Action::Revive; break;
        default: Fail(std::string("\"actions\": no action is called '") + text[i] + "'");
      }
      ++i;
    }
    // Tested before the push, so a list of exactly kMaxActions still passes.
    if (steps.size() == RunProof::kMaxActions) Fail("\"actions\": more than " + std::to_string(RunProof::kMaxActions));
    steps.push_back({at, action});
    if (i < text.size()) {
      if (text[i] != ',') Fail("\"actions\": expected ',' at byte " + std::to_string(i));
      if (++i == text.size()) Fail("\"actions\": ends with ','");
    }
  }
  return steps;
}

}  // namespace

std::string RunProof::Write() const {
  std::string actionText;
  actionText.reserve(actions.size() * 4);
  long at = 0;
  // Steps 12, 17 and 17 (tap, pause, resume) become "12,5p,0u".
  for (const Step& s : actions) {
    if (!actionText.empty()) actionText += ',';
    actionText += std::to_string(s.step - at);
    if (const char c = Letter(s.action)) actionText += c;
    at = s.step;
  }
  json j = json::object();
  j["format"] = kFormat;
  j["simulation"] = simulation;
  j["assets"] = assets;
  // As text: a 64-bit seed is more than a JavaScript number holds exactly.
  j["seed"] = std::to_string(seed.seed);
  j["drawn"] = seed.drawn;
  j["seedId"] = seedId;
  j["course"] = course;
  j["actions"] = std::move(actionText);
  j["gameOverStep"] = gameOverStep;
  // The figures in their shortest exact form, which reads back to the same float.
  std::string out = j.dump();
  // Drops the closing brace so that the two figures can be appended as raw text; the brace is put
  // back after them.
  out.pop_back();
  out += ",\"score\":" + Number(score) + ",\"maxHeight\":" + Number(maxHeight) + "}";
  return out;
}

RunProof RunProof::Parse(std::string_view text) {
  if (text.size() > kMaxBytes) Fail("more than " + std::to_string(kMaxBytes) + " bytes");
  json j;
  try {
    // Flat by design: anything nested deeper than the course's list is not a proof, and is
    // refused before it is built. The actions are one text, as long as the proof may be.
    j = platform::ParseJson(text, "", {.depth = 2, .bytes = kMaxBytes, .text = kMaxBytes});
  } catch (const platform::JsonInputError& e) {
    if (e.kind() == platform::JsonInputError::Kind::TooDeep) Fail("nested deeper than a proof is");
    Fail("not JSON (" + e.problem() + ")");
  }
  if (!j.is_object()) Fail("not a JSON object");
  RunProof p;
  // Checked before the other fields, so a proof of another format is refused as such and not for a
  // field it lacks.
  if (Whole(j, "format", 1000) != kFormat) Fail("format " + Field(j, "format").dump() + " is not " + std::to_string(kFormat));
  p.simulation = Text(j, "simulation");
  p.assets = Text(j, "assets");
  const std::string seed = Text(j, "seed");
  const auto r = std::from_chars(seed.data(), seed.data() + seed.size(), p.seed.seed);
  // The end pointer must reach the end of the text, or "12x" would pass as 12. A minus sign or a
  // value past 64 bits fails in from_chars itself.
  if (r.ec != std::errc() || r.ptr != seed.data() + seed.size()) Fail("\"seed\" is not a whole number");
  // The generator skips what it drew before the run: bounded, so that a proof cannot make the
  // checker skip for ever.
  p.seed.drawn = static_cast<std::uint64_t>(Whole(j, "drawn", 100'000'000));
  p.seedId = Text(j, "seedId", true);
  const json& course = Field(j, "course");
  if (!course.is_array()) Fail("\"course\" is not a list");
  if (course.size() > kMaxCourse) Fail("\"course\" names more than " + std::to_string(kMaxCourse) + " stages");
  for (const json& name : course) {
    // The kind is tested first because get_ref throws its own error on anything but a string.
    if (!name.is_string() || name.get_ref<const std::string&>().empty() || name.get_ref<const std::string&>().size() > kMaxText) {
      Fail("\"course\" holds something that is not a stage's name");
    }
    p.course.push_back(name.get<std::string>());
  }
  const json& actions = Field(j, "actions");
  if (!actions.is_string()) Fail("\"actions\" is not a text");
  p.actions = ParseActions(actions.get_ref<const std::string&>());
  p.gameOverStep = Whole(j, "gameOverStep", kMaxSteps);
  p.score = Figure(j, "score");
  p.maxHeight = Figure(j, "maxHeight");
  return p;
}

std::string HashFolders(const std::string& root, const std::vector<std::string>& subfolders, std::uintmax_t wholeUpTo) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  // Out of memory is no other set of files: a fingerprint of what could be listed or read would
  // name other assets than these.
  const auto noMemory = [](const std::error_code& error) {
    if (error == std::errc::not_enough_memory) throw std::bad_alloc();
  };
  // A subfolder that can't be opened adds no files, and its error is cleared so that the next one
  // starts fresh.
  for (const std::string& sub : subfolders) {
    const fs::path start = sub == "." ? fs::path(root) : fs::path(root) / sub;
    for (fs::recursive_directory_iterator it(start, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), root, ec).generic_string());
    }
    noMemory(ec);
    ec.clear();
  }
  // Directory order is unspecified; sorting makes the hash depend on the files alone.
  std::sort(files.begin(), files.end());
  // FNV-1a, 64 bits.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      // Through unsigned char, because a signed char from 0x80 up would be sign-extended and
      // change the hash between platforms.
      h ^= static_cast<unsigned char>(data[i]);
      h *= 1099511628211ull;
    }
  };
  for (const std::string& name : files) {
    // The terminating zero is hashed too, so name "ab" with content "c" differs from name "a" with
    // content "bc".
    mix(name.c_str(), name.size() + 1);
    if (const std::uintmax_t size = fs::file_size(fs::path(root) / name, ec); !ec && size > wholeUpTo) {
      const std::string shown = std::to_string(size) + " bytes";
      mix(shown.c_str(), shown.size() + 1);
      continue;
    }
    // Cleared so that an error left by an earlier call isn't taken for this open's.
    errno = 0;
    std::ifstream in(fs::path(root) / name, std::ios::binary);
    if (!in) noMemory(std::error_code(errno, std::generic_category()));
    // The last read usually comes up short and fails, yet gcount still tells what arrived: 10000
    // bytes are mixed as 8192 and then 1808.
    char buf[8192];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) mix(buf, static_cast<std::size_t>(in.gcount()));
  }
  // Sixteen hex digits, leading zeros kept, and the terminator.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

std::string CourseAssetsFingerprint(const std::string& folder) {
  return HashFolders(folder, {"Data", "Stages"}, platform::JsonLimits::kFileBytes);
}
