/*
 * Turns a played session into a JSON replay and back, and plays it again. On the way in, a parser
 * feeds ReplayReader one value at a time, and each is checked before it goes into a RunRecord; on
 * the way out, JsonOut streams the same field names. RunRecorder fills a record from live input
 * and state changes, and QueueRecordedInput hands the inputs back to the engine by their times.
 * ReplayControls lets the viewer leave a playback, and CompareWithRecord tells whether it went as
 * recorded. The limits in RunRecord bind both directions, so a change to a field or bound has to
 * be made in the reader and the writer together.
 */
#include "app/Replay.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string_view>
#include <utility>

#include "app/CommandLine.h"
#include "flow/GameManager.h"
#include "platform/core/CharConv.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/services/KeyValueStore.h"
#include "proof/RunProof.h"

using nlohmann::json;
using platform::InputEvent;
using Kind = platform::InputEvent::Kind;

#ifndef PLIMBO_VERSION
// Stands in where the build does not define the macro, so ProgramVersion has a text to return in
// every build.
#define PLIMBO_VERSION "unknown"
#endif

namespace {

// InputField searches this list by name, so a kind that is missing here could be written to a
// replay but would be refused when it is read back.
constexpr Kind kKinds[] = {Kind::PointerDown, Kind::PointerUp, Kind::PointerMove, Kind::Wheel, Kind::KeyDown,
                           Kind::TextInput,   Kind::TextEditing, Kind::FocusLost, Kind::Quit};

// Serves both directions: Write puts these words in the file and InputField compares against them.
// Renaming one makes existing replays unreadable. The "?" is no name the reader accepts.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::PointerDown: return "down";
    case Kind::PointerUp: return "up";
    case Kind::PointerMove: return "move";
    case Kind::Wheel: return "wheel";
    case Kind::KeyDown: return "key";
    case Kind::TextInput: return "text";
    case Kind::TextEditing: return "editing";
    case Kind::FocusLost: return "focusLost";
    case Kind::Quit: return "quit";
  }
  return "?";
}

// These two tests decide which fields of a RecordedInput mean anything. AddInput, Input, Write and
// the reader's Close all branch on the kind, and have to agree on what a shared field holds.
bool IsPointer(Kind k) { return k == Kind::PointerDown || k == Kind::PointerUp || k == Kind::PointerMove; }
bool HasText(Kind k) { return k == Kind::TextInput || k == Kind::TextEditing; }

// What decides how a run starts: the scores shown, and whether the first-play card comes.
const char* const kSavedKeys[] = {"HighScore", "PreviousScore", "IsFirstPlay", "TutorialPending"};
// The highest key number the reader takes; AddInput clamps to it, so a recorded key stays within
// what the reader accepts.
constexpr int kLastKey = static_cast<int>(platform::Key::PadBack);

// The longest start of `text` of at most `bytes` that does not end inside a UTF-8 character.
std::string_view CutText(std::string_view text, std::size_t bytes) {
  // Past this line text[bytes] is a valid index, which the loop below relies on. With a cut at 40
  // and a two-byte character at bytes 39 and 40, text[40] is a continuation byte, so the cut moves
  // back to 39 and the whole character is left out.
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

// ---- reading -----------------------------------------------------------------------------------

// What is wrong with a replay. `notJson`: the bytes are no JSON at all.
struct ReplayFault : std::runtime_error {
  // Only parse_error sets `notJson`; Read uses it to choose between "is not JSON" and a message
  // about one field.
  ReplayFault(const std::string& what, bool notJson = false) : std::runtime_error(what), notJson(notJson) {}
  bool notJson;
};

// Leaves the parser by exception, so reading stops at the first fault and no handler has to pass a
// failure back up.
[[noreturn]] void Fail(const std::string& what) { throw ReplayFault(what); }

// A value as the parser hands it over; null `Scalar*` stands for an array or object.
struct Scalar {
  // Says which one of the members below is set; the others keep their defaults.
  enum class Type { Null, Bool, Integer, Unsigned, Float, Text } type = Type::Null;
  bool boolean = false;
  // The parser reports a whole number with a minus sign as signed and one without as unsigned: -5
  // arrives here, 5 arrives in `whole`. Code that takes a whole number has to look at both.
  std::int64_t integer = 0;
  std::uint64_t whole = 0;
  double number = 0;
  // Borrowed from the parser's callback, so whoever wants the text has to copy it before the
  // callback returns.
  std::string* text = nullptr;

  json ToJson() const {
    switch (type) {
      case Type::Null: return nullptr;
      case Type::Bool: return boolean;
      case Type::Integer: return integer;
      case Type::Unsigned: return whole;
      case Type::Float: return number;
      case Type::Text: return *text;
    }
    return nullptr;
  }
};

std::string Shown(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// Streams a replay into a RunRecord as nlohmann's SAX parser reads it, checking every field on
// its way in: the file is never held whole, nor as a tree, and nesting stops at kMaxDepth.
class ReplayReader {
 public:
  // Writes straight into `r`, which must outlive the reader. After a fault the record is left half
  // filled, which is why Read hands it out only once Finish has passed.
  explicit ReplayReader(RunRecord& r) : r_(r) {}

  bool null() { return Value(Scalar{}); }
  bool boolean(bool b) {
    Scalar s;
    s.type = Scalar::Type::Bool;
    s.boolean = b;
    return Value(s);
  }
  bool number_integer(json::number_integer_t i) {
    Scalar s;
    s.type = Scalar::Type::Integer;
    s.integer = i;
    return Value(s);
  }
  bool number_unsigned(json::number_unsigned_t u) {
    Scalar s;
    s.type = Scalar::Type::Unsigned;
    s.whole = u;
    return Value(s);
  }
  bool number_float(json::number_float_t f, const json::string_t&) {
    Scalar s;
    s.type = Scalar::Type::Float;
    s.number = f;
    return Value(s);
  }
  bool string(json::string_t& text) {
    // Checked ahead of Value, so the length bound also holds for texts in fields that are
    // otherwise ignored.
    CheckText(text, true);
    Scalar s;
    s.type = Scalar::Type::Text;
    s.text = &text;
    return Value(s);
  }
  // The SAX interface asks for this handler; JSON text has no binary values, so parsing text does
  // not reach it.
  bool binary(json::binary_t&) { Fail(Where() + ": binary data"); }
  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
  bool key(json::string_t& k) {
    // At this point the level still carries the previous member's key, so the error has to name
    // the enclosing object and not a member.
    CheckText(k, false);
    levels_.back().key = std::move(k);
    return true;
  }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& e) {
    // nlohmann's message, without its tag and without the token read last (which can be
    // anything, of any length).
    std::string why = e.what();
    // The library's text starts with a tag such as "[json.exception.parse_error.101] "; the two
    // characters of "] " go with it.
    if (const auto tag = why.find("] "); tag != std::string::npos) why.erase(0, tag + 2);
    if (const auto token = why.find("; last read"); token != std::string::npos) why.erase(token);
    why = std::string(CutText(why, 160));
    // Control characters and bytes outside ASCII become '?', so the message stays on one line
    // whatever the file held.
    for (char& c : why) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    }
    // Also reached when CappedFile ends the stream early, since the parser then sees JSON that is
    // cut off. Read replaces this message with the real cause in that case.
    throw ReplayFault("at byte " + std::to_string(at) + ": " + why, true);
  }

  // After the whole text: what must be there, and what can be checked only once it all is.
  void Finish() {
    // Members may come in any order, so absence shows only at the end. The course, frame times,
    // states, summary and saved entries may be left out; the record then keeps its defaults for
    // them.
    for (const auto& [bit, name] : {std::pair{kProgram, "program"}, std::pair{kAssets, "assets"}, std::pair{kSeed, "seed"},
                                    std::pair{kVideo, "video"}, std::pair{kInputs, "inputs"}}) {
      if (!(seen_ & bit)) Fail(std::string("a field is missing: \"") + name + "\"");
    }
    if (!(seen_ & kFormatSeen)) Fail("not a replay of format " + std::to_string(RunRecord::kFormat));
    CheckSavedScores();
    // Can be judged only now, because the frame count may stand in the file ahead of the inputs
    // and frame times that bound it.
    if (const long allowed = r_.FramesAllowed(); r_.frames > allowed) {
      Fail("frames: " + std::to_string(r_.frames) + ", more than its inputs allow: " + std::to_string(allowed) +
           " (to the last input at the shortest recorded frame time, then at most " +
           std::to_string(RunRecord::kMaxIdleFrames) + " with none; never more than " + std::to_string(RunRecord::kMaxFrames) +
           ")");
    }
  }

 private:
  // What the innermost open container is, and so which function gets its values. Tree copies
  // whatever comes into a json value; Skip is for containers under names the reader does not know.
  enum class Ctx { Root, Video, Course, FrameSeconds, Inputs, Input, States, State, Tree, Skip };
  // One entry for each open container, outermost first. Open pushes, Close pops, and the last
  // entry decides where the next value goes.
  struct Level {
    Ctx ctx;
    bool object;
    std::string key;        // the member being read, in an object
    std::size_t index = 0;  // the element being read, in an array
    // Points into the parent container. That holds because the parent gets no new element while
    // this child is open: siblings are added only after Close has popped this level.
    json* tree = nullptr;   // Ctx::Tree: the container being filled
  };
  // Bits for `seen_`, which covers the whole file.
  enum : unsigned { kFormatSeen = 1, kProgram = 2, kAssets = 4, kSeed = 8, kVideo = 16, kInputs = 32 };
  // Bits for `fields_`, which covers one input or one state change and is cleared by Open for the
  // next.
  enum : unsigned { kTime = 1, kKind = 2, kStep = 4, kState = 8 };

  // Where the parser is, as a path: inputs[3].t, video.seconds, summary.a[2]. With `member`
  // false, the path of the innermost object itself.
  std::string Where(bool member = true) const {
    // For the path inputs[3].t there are three levels: the root with key "inputs", the array with
    // index 3, and the input object with key "t". Each adds its part in turn.
    std::string path;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
      const Level& l = levels_[i];
      // Leaves out the last level's own key, so an input without a time is named inputs[3] and not
      // after the member that happened to be read last.
      if (i + 1 == levels_.size() && !member) break;
      if (l.object) {
        if (!path.empty()) path += '.';
        path += CutText(l.key, 40);
        if (l.key.size() > 40) path += "…";
      } else {
        path += "[" + std::to_string(l.index) + "]";
      }
    }
    return path.empty() ? "the top level" : path;
  }

  void CheckText(const std::string& text, bool value) const {
    if (text.size() <= RunRecord::kMaxText) return;
    Fail(Where(value) + ": a " + (value ? "text" : "key") + " of " + std::to_string(text.size()) + " bytes, longer than " +
         std::to_string(RunRecord::kMaxText));
  }

  // Marked as not returning, which is why the functions below need no return value after calling
  // it.
  [[noreturn]] void Wrong(const std::string& expected) const { Fail(Where() + ": not " + expected); }

  // Takes whole numbers too, so a time written as 2 is as good as 2.0. A null `v` means an array
  // or object stood there, and fails like any other wrong type.
  double Number(const Scalar* v, double low, double high, const char* unit) const {
    double n = 0;
    if (v && v->type == Scalar::Type::Integer) n = static_cast<double>(v->integer);
    else if (v && v->type == Scalar::Type::Unsigned) n = static_cast<double>(v->whole);
    else if (v && v->type == Scalar::Type::Float) n = v->number;
    else Wrong(std::string("a number") + unit + " from " + Shown(low) + " to " + Shown(high));
    // Written as a negated "inside the range", so that a NaN, for which both comparisons are
    // false, would be refused as well.
    if (!(n >= low && n <= high)) Wrong(std::string("a number") + unit + " from " + Shown(low) + " to " + Shown(high));
    return n;
  }
  template <class T>
  T Whole(const Scalar* v, T low, T high) const {
    // These comparisons are right across signed and unsigned types. With a plain one, -1 against
    // an unsigned low of 0 would be converted to a huge number and pass. A number written as 3.0
    // arrives as a float and is refused.
    const auto fits = [&](auto n) { return std::cmp_greater_equal(n, low) && std::cmp_less_equal(n, high); };
    if (v && v->type == Scalar::Type::Integer && fits(v->integer)) return static_cast<T>(v->integer);
    if (v && v->type == Scalar::Type::Unsigned && fits(v->whole)) return static_cast<T>(v->whole);
    Wrong("a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  bool Bool(const Scalar* v) const {
    if (!v || v->type != Scalar::Type::Bool) Wrong("true or false");
    return v->boolean;
  }
  const std::string& Text(const Scalar* v, const char* what = "a text") const {
    if (!v || v->type != Scalar::Type::Text) Wrong(what);
    return *v->text;
  }

  // A member of the top-level object; `v` null: an array or object, which only some take.
  void RootField(const std::string& key, const Scalar* v) {
    if (key == "format") {
      const bool ours = v && ((v->type == Scalar::Type::Integer && v->integer == RunRecord::kFormat) ||
                              (v->type == Scalar::Type::Unsigned && v->whole == RunRecord::kFormat));
      // Stops at once, so the members after a foreign format number are not judged by this
      // format's rules.
      if (!ours) Fail("not a replay of format " + std::to_string(RunRecord::kFormat));
      seen_ |= kFormatSeen;
    } else if (key == "program") {
      r_.program = Text(v);
      seen_ |= kProgram;
    } else if (key == "assets") {
      r_.assets = Text(v);
      seen_ |= kAssets;
    } else if (key == "seed") {
      // Seeds use all 64 bits, so values above the signed maximum must pass; they arrive as
      // unsigned.
      r_.seed = Whole<std::uint64_t>(v, 0, std::numeric_limits<std::uint64_t>::max());
      seen_ |= kSeed;
    } else if (key == "lang") {
      const std::string& lang = Text(v, "\"ja\", \"en\" or empty");
      if (!lang.empty() && lang != "ja" && lang != "en") Wrong("\"ja\", \"en\" or empty");
      r_.lang = lang;
    } else if (key == "frames") {
      r_.frames = Whole<long>(v, 0, RunRecord::kMaxFrames);
    } else if (key == "seconds") {
      r_.seconds = Number(v, 0, RunRecord::kMaxSeconds, " of seconds");
    } else if (key == "untilGameOver") {
      r_.untilGameOver = Bool(v);
    } else if (key == "dailyDay") {
      const std::string& day = Text(v, "a day as \"YYYY-MM-DD\"");
      if (!platform::DailyCourse::IsDay(day)) Wrong("a day as \"YYYY-MM-DD\"");
      r_.dailyDay = day;
    } else if (key == "dailySeed") {
      r_.dailySeed = Whole<std::uint64_t>(v, 0, std::numeric_limits<std::uint64_t>::max());
    } else if (key == "dailySecondsLeft") {
      // At most two days, 172800 seconds.
      r_.dailySecondsLeft = Whole<long>(v, 0, 2 * 86400);
    } else if (key == "daily") {
      r_.daily = Bool(v);
    } else if (const char* expected = ContainerExpected(key)) {
      // Reached by a plain value under one of these names, and through Open by a container of the
      // wrong sort, such as an array for "video".
      Wrong(expected);
    } else if (key == "summary") {
      // A summary that is an array or object goes through Open as a Tree instead. A name that
      // matches no branch here has no effect.
      r_.summary = v ? v->ToJson() : json();
    }
  }

  // What a root field that holds an array or an object must be, said when it is a plain value.
  static const char* ContainerExpected(const std::string& key) {
    static constexpr std::pair<std::string_view, const char*> kContainers[] = {
        {"course", "an array of stage names"},   {"frameSeconds", "an array of frame times"},
        {"inputs", "an array of inputs"},        {"states", "an array of state changes"},
        {"video", "an object"},                  {"savedAtStart", "an object of saved entries"},
    };
    for (const auto& [name, expected] : kContainers) {
      if (key == name) return expected;
    }
    return nullptr;
  }

  // Members may be missing, and each then keeps the record's default. A null `v` makes a known
  // name fail and lets an unknown one pass.
  void VideoField(const std::string& key, const Scalar* v) {
    if (key == "seconds") r_.video.seconds = static_cast<float>(Number(v, 0, 600, " of seconds"));
    else if (key == "instant") r_.video.instant = Bool(v);
    else if (key == "failLoad") r_.video.failLoad = Bool(v);
    else if (key == "failPlay") r_.video.failPlay = Bool(v);
  }

  // Members come in any order, so the kind may not be known yet when the others arrive. They wait
  // in `input_`, `wheel_` and `text_` until Close puts them together.
  void InputField(const std::string& key, const Scalar* v) {
    using K = RunRecord;
    if (key == "t") {
      input_.time = Number(v, 0, K::kMaxSeconds, " of seconds");
      fields_ |= kTime;
    } else if (key == "kind") {
      const std::string& name = Text(v, "a kind of input");
      const auto* found = std::find_if(std::begin(kKinds), std::end(kKinds), [&](Kind k) { return name == KindName(k); });
      if (found == std::end(kKinds)) Wrong("one of down, up, move, wheel, key, text, editing, focusLost, quit");
      input_.kind = static_cast<std::uint8_t>(*found);
      fields_ |= kKind;
    } else if (key == "x") {
      input_.x = static_cast<float>(Number(v, -K::kMaxPosition, K::kMaxPosition, ""));
    } else if (key == "y") {
      input_.y = static_cast<float>(Number(v, -K::kMaxPosition, K::kMaxPosition, ""));
    } else if (key == "pointer") {
      input_.pointer = Whole<std::uint16_t>(v, 0, K::kMaxPointer);
    } else if (key == "key") {
      // The mask keeps six bits, 0 to 63. A key numbered 64 would come out as 0, so kLastKey has
      // to stay below 64 for each key to read back as itself.
      input_.key = Whole<std::uint8_t>(v, 0, kLastKey) & 0x3F;
    } else if (key == "alt") {
      input_.alt = Bool(v);
    } else if (key == "shift") {
      input_.shift = Bool(v);
    } else if (key == "wheel") {
      // Kept out of `input_.x`, which a wheel input shares with the pointer position; Close moves
      // it there once the kind is known.
      wheel_ = static_cast<float>(Number(v, -K::kMaxWheel, K::kMaxWheel, ""));
    } else if (key == "text") {
      text_ = Text(v);
    }
  }

  // The state's name is taken as any text here; it gets its meaning later, when states are
  // compared or game overs are counted.
  void StateField(const std::string& key, const Scalar* v) {
    if (key == "step") {
      state_.step = Whole<long>(v, 0, std::numeric_limits<long>::max());
      fields_ |= kStep;
    } else if (key == "state") {
      state_.state = Text(v);
      fields_ |= kState;
    }
  }

  // Into the summary or savedAtStart, each at most kMaxValues values.
  json& AddToTree(const Scalar* v) {
    // Counts values at every depth of the tree, nested containers included, since the counter goes
    // back to zero only when Open starts a new tree at the root.
    if (++treeValues_ > RunRecord::kMaxValues) Fail(Where() + ": more than " + std::to_string(RunRecord::kMaxValues) + " values");
    Level& l = levels_.back();
    json value = v ? v->ToJson() : json();
    // A repeated key replaces the earlier value. The reference returned is the stored value
    // itself, which lets Open fill a nested container in place.
    if (l.object) return (*l.tree)[l.key] = std::move(value);
    l.tree->push_back(std::move(value));
    return l.tree->back();
  }

  bool Value(const Scalar& v) {
    // A value with no container open means the whole text is a single number, text or literal.
    if (levels_.empty()) Fail("not a JSON object");
    Level& l = levels_.back();
    switch (l.ctx) {
      case Ctx::Root: RootField(l.key, &v); break;
      case Ctx::Video: VideoField(l.key, &v); break;
      case Ctx::Input: InputField(l.key, &v); break;
      case Ctx::State: StateField(l.key, &v); break;
      case Ctx::Course:
        // Tested before the push, so the list holds at most kMaxValues names; one more fails
        // instead of being dropped quietly.
        if (r_.course.size() >= RunRecord::kMaxValues) Fail("course: more than " + std::to_string(RunRecord::kMaxValues) + " names");
        r_.course.push_back(Text(&v, "a stage name"));
        break;
      case Ctx::FrameSeconds:
        if (r_.frameSeconds.size() >= RunRecord::kMaxValues) {
          Fail("frameSeconds: more than " + std::to_string(RunRecord::kMaxValues) + " frame times");
        }
        // The lower bound matters beyond this field: FramesAllowed divides by the shortest frame
        // time.
        r_.frameSeconds.push_back(static_cast<float>(Number(&v, Options::kMinDt, Options::kMaxDt, " of seconds")));
        break;
      case Ctx::Inputs: Wrong("an input (an object)");
      case Ctx::States: Wrong("a state change (an object)");
      case Ctx::Tree: AddToTree(&v); break;
      case Ctx::Skip: break;
    }
    // Moved on only after the value was taken, so an error names the element that caused it.
    if (!l.object) ++l.index;
    return true;
  }

  bool Open(bool object) {
    // Compared before the push, so at most kMaxDepth containers are open at once, skipped ones
    // included.
    if (levels_.size() >= static_cast<std::size_t>(RunRecord::kMaxDepth)) {
      Fail(Where() + ": nested deeper than " + std::to_string(RunRecord::kMaxDepth) + " levels");
    }
    // Starts as Skip and stays so unless a branch below knows the container. Under a Skip parent
    // nothing changes it, so a whole unknown subtree is passed over, with its depth and text
    // lengths still checked.
    Level next{Ctx::Skip, object, {}, 0, nullptr};
    if (levels_.empty()) {
      if (!object) Fail("not a JSON object");
      next.ctx = Ctx::Root;
    } else {
      Level& parent = levels_.back();
      const std::string& key = parent.key;
      switch (parent.ctx) {
        case Ctx::Root:
          if (key == "video" && object) {
            next.ctx = Ctx::Video;
            seen_ |= kVideo;
          } else if (key == "course" && !object) {
            next.ctx = Ctx::Course;
            // A name that appears twice starts its list afresh, so the last one counts and the two
            // are not joined.
            r_.course.clear();
          } else if (key == "frameSeconds" && !object) {
            next.ctx = Ctx::FrameSeconds;
            r_.frameSeconds.clear();
          } else if (key == "inputs" && !object) {
            next.ctx = Ctx::Inputs;
            r_.inputs.clear();
            // Must be emptied together with the inputs, whose `textAt` values are offsets into it.
            r_.texts.clear();
            seen_ |= kInputs;
          } else if (key == "states" && !object) {
            next.ctx = Ctx::States;
            r_.states.clear();
          } else if ((key == "summary") || (key == "savedAtStart" && object)) {
            // A summary may be an array or an object; savedAtStart only an object, because
            // CheckSavedScores goes through it by name.
            json& tree = key == "summary" ? r_.summary : r_.savedAtStart;
            tree = object ? json::object() : json::array();
            next.ctx = Ctx::Tree;
            next.tree = &tree;
            treeValues_ = 0;
          } else {
            // With a null value a known name fails with what it expected, and an unknown one
            // returns, which leaves the new level as Skip.
            RootField(key, nullptr);
          }
          break;
        case Ctx::Video: VideoField(key, nullptr); break;
        case Ctx::Input: InputField(key, nullptr); break;
        case Ctx::State: StateField(key, nullptr); break;
        case Ctx::Course: Wrong("a stage name");
        case Ctx::FrameSeconds: Wrong("a number of seconds");
        case Ctx::Inputs:
          if (!object) Wrong("an input (an object)");
          next.ctx = Ctx::Input;
          // Nothing of the previous input may carry over: a member this one leaves out has to read
          // as its default and not as its neighbour's value.
          input_ = {};
          wheel_ = 0;
          text_.clear();
          fields_ = 0;
          break;
        case Ctx::States:
          if (!object) Wrong("a state change (an object)");
          next.ctx = Ctx::State;
          state_ = {0, {}};
          fields_ = 0;
          break;
        case Ctx::Tree: {
          // Adds a null first, counted like any value, then turns it into the container whose
          // address the new level keeps.
          json& child = AddToTree(nullptr);
          child = object ? json::object() : json::array();
          next.ctx = Ctx::Tree;
          next.tree = &child;
          break;
        }
        case Ctx::Skip: break;
      }
    }
    levels_.push_back(std::move(next));
    return true;
  }

  bool Close() {
    const Level& l = levels_.back();
    if (l.ctx == Ctx::Input) {
      if (!(fields_ & kTime)) Fail(Where(false) + ": no time (\"t\")");
      if (!(fields_ & kKind)) Fail(Where(false) + ": no \"kind\"");
      const auto kind = static_cast<Kind>(input_.kind);
      // Overrides whatever "x" the input may have given, as a wheel input keeps its amount in that
      // field.
      if (kind == Kind::Wheel) input_.x = wheel_;
      if (HasText(kind)) {
        // All texts share one string, and an input keeps only its place: with 10 bytes already
        // there, "ab" gets textAt 10 and a length of 2 in `pointer`. The offset has to be taken
        // before the text is appended.
        input_.textAt = static_cast<std::uint32_t>(r_.texts.size());
        input_.pointer = static_cast<std::uint16_t>(text_.size());
        r_.texts += text_;
      }
      r_.inputs.push_back(input_);
    } else if (l.ctx == Ctx::State) {
      if (!(fields_ & kStep)) Fail(Where(false) + ": no \"step\"");
      if (!(fields_ & kState)) Fail(Where(false) + ": no \"state\"");
      // Moving it away is fine, as Open sets a new state line before the next one is read.
      r_.states.push_back(std::move(state_));
    }
    levels_.pop_back();
    // The container just closed was itself one element of the enclosing array; Value does the same
    // step for plain elements.
    if (!levels_.empty() && !levels_.back().object) ++levels_.back().index;
    return true;
  }

  // savedAtStart holds only what ReadSavedScores writes: known entries, each a whole number or a
  // finite number.
  void CheckSavedScores() const {
    for (const auto& [key, value] : r_.savedAtStart.items()) {
      const std::string where = "savedAtStart." + std::string(CutText(key, 40));
      if (std::find(std::begin(kSavedKeys), std::end(kSavedKeys), key) == std::end(kSavedKeys)) {
        Fail(where + ": not an entry the game saves (HighScore, PreviousScore, IsFirstPlay, TutorialPending)");
      }
      // Each test guards the next: value["int"] is looked up only after contains() has found it.
      // The upper bound is there because the store takes a long long. An object with both "int"
      // and "float" has size 2 and fits neither form.
      const bool whole = value.is_object() && value.size() == 1 && value.contains("int") &&
                         (value["int"].is_number_integer() &&
                          (!value["int"].is_number_unsigned() ||
                           value["int"].get<std::uint64_t>() <= static_cast<std::uint64_t>(LLONG_MAX)));
      const bool number = value.is_object() && value.size() == 1 && value.contains("float") && value["float"].is_number() &&
                          std::isfinite(value["float"].get<double>());
      if (!whole && !number) Fail(where + ": not {\"int\": a whole number} or {\"float\": a number}");
    }
  }

  RunRecord& r_;
  std::vector<Level> levels_;
  unsigned seen_ = 0, fields_ = 0;
  std::size_t treeValues_ = 0;
  RecordedInput input_;
  float wheel_ = 0;
  std::string text_;
  RunRecord::StateLine state_{0, {}};
};

// Follows a JSON text's bytes far enough to tell where a text or a number starts and ends, and
// stops at the first one longer than kMaxTokenBytes. nlohmann's lexer holds a whole token before
// the reader sees it, and again as the text it quotes in an error: a text or number of tens of
// megabytes would cost several times that before the reader could refuse it.
class TokenWatch {
 public:
  // Takes the next `n` bytes; how many of them come before the first token over the bound (all
  // of them where there is none).
  std::size_t Feed(const char* bytes, std::size_t n) {
    // The state carries over between calls, so a token split across two buffers is counted as one.
    // `at_` is an offset from the start of the text: after 65536 bytes, a stop at index 10 gives
    // 65546.
    for (std::size_t i = 0; i < n; ++i) {
      if (!Take(bytes[i])) {
        long_ = true;
        at_ += i;
        return i;
      }
    }
    at_ += n;
    return n;
  }
  bool tooLong() const { return long_; }
  // One line on the token that was too long, for a replay's error.
  std::string Why() const {
    const std::string bound = std::to_string(RunRecord::kMaxTokenBytes);
    if (in_ == In::Number) return "at byte " + std::to_string(at_) + ": a number longer than " + bound + " characters";
    return "at byte " + std::to_string(at_) + ": a text longer than " + bound + " bytes as written (it may hold at most " +
           std::to_string(RunRecord::kMaxText) + ")";
  }

 private:
  // Escape stands for the single byte after a backslash, so that an escaped quote does not end the
  // text.
  enum class In { Between, Text, Escape, Number };

  bool Take(char c) {
    switch (in_) {
      case In::Text:
        if (c == '"') {
          in_ = In::Between;
          return true;
        }
        if (c == '\\') in_ = In::Escape;
        return ++run_ <= RunRecord::kMaxTokenBytes;
      case In::Escape:
        in_ = In::Text;
        return ++run_ <= RunRecord::kMaxTokenBytes;
      case In::Number:
        if ((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') {
          return ++run_ <= RunRecord::kMaxTokenBytes;
        }
        in_ = In::Between;
        // The byte that ends a number is not part of it and may itself open a text, so it has to
        // be looked at again as one between tokens.
        [[fallthrough]];
      case In::Between:
        run_ = 0;
        if (c == '"') in_ = In::Text;
        else if (c == '-' || (c >= '0' && c <= '9')) in_ = In::Number, run_ = 1;
        return true;
    }
    return true;
  }

  In in_ = In::Between;
  std::size_t run_ = 0;
  std::uintmax_t at_ = 0;
  bool long_ = false;
};

// A file read through a buffer of its own that reports the end of the file once more than `cap`
// bytes have come, or a token too long for a replay: whatever the file is (a pipe, one still
// growing), no more than that is read, and the parser never holds more than a token's bound.
class CappedFile : public std::streambuf {
 public:
  // Does not own `file`, which has to stay open as long as the buffer is read.
  CappedFile(std::FILE* file, std::uintmax_t cap) : file_(file), cap_(cap) {}
  bool over() const { return over_; }
  const TokenWatch& tokens() const { return tokens_; }

 protected:
  int_type underflow() override {
    if (over_ || tokens_.tooLong()) return traits_type::eof();
    const std::size_t n = std::fread(buffer_, 1, sizeof buffer_, file_);
    if (n == 0) return traits_type::eof();
    read_ += n;
    // `read_` already includes the block just read, and a block that goes past the cap is dropped
    // whole. A file of exactly `cap` bytes still passes.
    if (read_ > cap_) {
      over_ = true;
      return traits_type::eof();
    }
    const std::size_t fine = tokens_.Feed(buffer_, n);
    // Without this, a block that starts with the refused byte would leave an empty read area and
    // yet hand out buffer_[0].
    if (fine == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + fine);
    // Converted through the traits, so that a byte 0xFF is not taken for the end of the file.
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::FILE* file_;
  std::uintmax_t cap_, read_ = 0;
  bool over_ = false;
  TokenWatch tokens_;
  char buffer_[1 << 16];
};

// Rounds down to whole MiB: 1.5 MiB shows as 1.
std::string Megabytes(std::uintmax_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Runs `feed`, which drives the parser into the reader, and turns whatever goes wrong into one
// runtime_error that starts with `name`.
template <class Feed>
RunRecord Read(const std::string& name, Feed&& feed, const CappedFile* capped = nullptr) {
  RunRecord r;
  ReplayReader reader(r);
  try {
    feed(reader);
    reader.Finish();
    // Catches the file whose JSON was complete before the cap cut it, with only blanks after it,
    // where the parser has nothing to object to. The handler below replaces this message.
    if (capped && capped->over()) Fail("over the cap");
  } catch (const ReplayFault& e) {
    // The two limits come before the parser's complaint: once input is cut off, the syntax error
    // is only a result of the cut.
    if (capped && capped->over()) throw std::runtime_error(name + " is larger than " + Megabytes(RunRecord::kMaxFileBytes));
    if (capped && capped->tokens().tooLong()) throw std::runtime_error(name + ": " + capped->tokens().Why());
    if (e.notJson) throw std::runtime_error(name + " is not JSON (" + e.what() + ")");
    throw std::runtime_error(name + ": " + e.what());
  } catch (const json::exception& e) {
    throw std::runtime_error(name + ": " + std::string(CutText(e.what(), 200)));
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(name + ": too large to hold");
  }
  return r;
}

// ---- writing -----------------------------------------------------------------------------------

class JsonOut {
 public:
  explicit JsonOut(std::ostream& out) : out_(out) {}
  JsonOut& Raw(std::string_view text) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    return *this;
  }
  // Bytes that are not valid UTF-8 are written as the replacement character; in its default mode
  // dump would throw on them and end the save.
  JsonOut& Text(const std::string& text) { return Raw(json(text).dump(-1, ' ', false, json::error_handler_t::replace)); }
  JsonOut& Tree(const json& tree) { return Raw(tree.dump(-1, ' ', false, json::error_handler_t::replace)); }
  JsonOut& Bool(bool b) { return Raw(b ? "true" : "false"); }
  template <class T>
  JsonOut& Whole(T n) {
    // Enough for any 64-bit number: the longest take 20 characters, with the sign.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, n).ptr;
    return Raw(std::string_view(text, static_cast<std::size_t>(end - text)));
  }
  // The shortest text that reads back as the same double.
  JsonOut& Number(double n) {
    // JSON has no way to write infinity or NaN.
    if (!std::isfinite(n)) return Raw("0");
    char text[32];
    const auto end = platform::ToChars(text, text + sizeof text, n).ptr;
    return Raw(std::string_view(text, static_cast<std::size_t>(end - text)));
  }
  // The shortest text that reads back, as a double then narrowed, as the same float; the
  // double's own text where the float's shortest would round differently on that way.
  JsonOut& Number(float n) {
    if (!std::isfinite(n)) return Raw("0");
    char text[32];
    const auto end = platform::ToChars(text, text + sizeof text, n).ptr;
    double back = 0;
    platform::FromChars(text, end, back);
    // Makes the same trip the reader will: text to double to float. For 0.1f the short "0.1" comes
    // back equal and is kept; otherwise the longer text of the exact double is used.
    if (static_cast<float>(back) != n) return Number(static_cast<double>(n));
    return Raw(std::string_view(text, static_cast<std::size_t>(end - text)));
  }

 private:
  std::ostream& out_;
};

}  // namespace

std::string ProgramVersion() { return PLIMBO_VERSION; }

std::string HashAssetsFolder(const std::string& folder) { return HashFolders(folder, {"."}); }

// Notes the type with each value, for example {"HighScore":{"int":12}}, so that WriteSavedScores
// can put it back as the same type. Entries the store lacks are left out.
json ReadSavedScores(platform::KeyValueStore& store) {
  json saved = json::object();
  for (const char* key : kSavedKeys) {
    if (auto i = store.GetInt(key)) saved[key] = {{"int", *i}};
    else if (auto f = store.GetFloat(key)) saved[key] = {{"float", *f}};
  }
  return saved;
}

// Nothing may throw out of here, as noexcept would end the program; so each type and range is
// tested before the value is fetched, and entries that do not fit are passed over. Names absent
// from `saved` keep what the store has.
void WriteSavedScores(const json& saved, platform::KeyValueStore& store) noexcept {
  if (!saved.is_object()) return;
  for (const auto& [key, value] : saved.items()) {
    if (!value.is_object()) continue;
    const auto i = value.find("int"), f = value.find("float");
    if (i != value.end() && i->is_number_integer() &&
        !(i->is_number_unsigned() && i->get<std::uint64_t>() > static_cast<std::uint64_t>(LLONG_MAX))) {
      store.SetInt(key, i->get<long long>());
    } else if (f != value.end() && f->is_number() && std::isfinite(f->get<double>())) {
      store.SetFloat(key, f->get<double>());
    }
  }
}

void RunRecord::AddInput(const InputEvent& e) {
  RecordedInput r;
  // Kept inside what a replay may hold, so that every recording loads again.
  r.time = std::isfinite(e.time) ? std::clamp(e.time, 0.0, kMaxSeconds) : 0.0;
  r.kind = static_cast<std::uint8_t>(e.kind);
  // Clamps to both sides of zero, and turns NaN and infinities into 0, which clamp alone would not
  // do for a NaN.
  const auto within = [](float v, float bound) { return std::isfinite(v) ? std::clamp(v, -bound, bound) : 0.0f; };
  if (IsPointer(e.kind)) {
    r.x = within(e.position.x, kMaxPosition);
    r.y = within(e.position.y, kMaxPosition);
    r.pointer = static_cast<std::uint16_t>(std::clamp(e.pointer, 0, kMaxPointer));
  } else if (e.kind == Kind::Wheel) {
    r.x = within(e.wheel, kMaxWheel);
  } else if (e.kind == Kind::KeyDown) {
    r.key = static_cast<std::uint8_t>(std::clamp(static_cast<int>(e.key), 0, kLastKey)) & 0x3F;
    r.alt = e.alt;
    r.shift = e.shift;
  } else if (HasText(e.kind)) {
    const std::string_view text = CutText(e.text, kMaxText);
    // `textAt` has 32 bits, so an input whose text would push the shared string past that range is
    // left out altogether.
    if (texts.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) return;
    r.textAt = static_cast<std::uint32_t>(texts.size());
    r.pointer = static_cast<std::uint16_t>(text.size());
    texts += text;
  }
  inputs.push_back(r);
}

long RunRecord::FramesAllowed() const {
  double last = 0;
  // Looks at every input, since the last one in the list need not be the latest.
  for (const RecordedInput& r : inputs) last = std::max(last, r.time);
  // The shortest frame time gives the most frames, so the result is an upper bound. For a last
  // input at 10 s and a shortest frame of 0.0625 s, where kMinDt is no larger, that is 160 frames
  // plus kMaxIdleFrames.
  const double frame = frameSeconds.empty() ? kWindowFrameSeconds : *std::min_element(frameSeconds.begin(), frameSeconds.end());
  // Input times are bounded, frame times are not zero: the quotient is finite.
  const double toLast = std::ceil(last / std::max(frame, Options::kMinDt));
  return static_cast<long>(std::min<double>(kMaxFrames, toLast + static_cast<double>(kMaxIdleFrames)));
}

// The reverse of AddInput, undoing the same sharing of fields by kind. `i` must be below
// inputs.size().
InputEvent RunRecord::Input(std::size_t i) const {
  const RecordedInput& r = inputs[i];
  InputEvent e;
  e.time = r.time;
  e.kind = static_cast<Kind>(r.kind);
  if (IsPointer(e.kind)) {
    e.position = {r.x, r.y};
    e.pointer = r.pointer;
  } else if (e.kind == Kind::Wheel) {
    e.wheel = r.x;
  } else if (e.kind == Kind::KeyDown) {
    e.key = static_cast<platform::Key>(r.key);
    e.alt = r.alt;
    e.shift = r.shift;
  } else if (HasText(e.kind)) {
    e.text.assign(texts, r.textAt, r.pointer);
  }
  return e;
}

// The names have to match those in the reader's field functions, which ignore a name they do not
// know, so a misspelt optional field would be lost on loading without an error.
void RunRecord::Write(std::ostream& out) const {
  JsonOut o(out);
  o.Raw("{\"format\":").Whole(kFormat);
  o.Raw(",\"program\":").Text(program).Raw(",\"assets\":").Text(assets);
  o.Raw(",\"seed\":").Whole(seed).Raw(",\"lang\":").Text(lang);
  o.Raw(",\"course\":[");
  for (std::size_t i = 0; i < course.size(); ++i) o.Raw(i ? "," : "").Text(course[i]);
  o.Raw("],\"frameSeconds\":[");
  for (std::size_t i = 0; i < frameSeconds.size(); ++i) o.Raw(i ? "," : "").Number(frameSeconds[i]);
  o.Raw("],\"frames\":").Whole(frames).Raw(",\"seconds\":").Number(seconds);
  o.Raw(",\"untilGameOver\":").Bool(untilGameOver);
  // Only in sessions that had a course of the day: every other file reads as before.
  if (!dailyDay.empty()) {
    o.Raw(",\"dailyDay\":").Text(dailyDay).Raw(",\"dailySeed\":").Whole(dailySeed);
    o.Raw(",\"dailySecondsLeft\":").Whole(dailySecondsLeft);
  }
  if (daily) o.Raw(",\"daily\":true");
  o.Raw(",\"video\":{\"seconds\":").Number(video.seconds).Raw(",\"instant\":").Bool(video.instant);
  o.Raw(",\"failLoad\":").Bool(video.failLoad).Raw(",\"failPlay\":").Bool(video.failPlay).Raw("}");
  o.Raw(",\"savedAtStart\":").Tree(savedAtStart);
  // One input a line: a long session streams out as it is, and reads well in a diff.
  o.Raw(",\"inputs\":[");
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const RecordedInput& r = inputs[i];
    const auto kind = static_cast<Kind>(r.kind);
    o.Raw(i ? ",\n{\"t\":" : "\n{\"t\":").Number(r.time).Raw(",\"kind\":\"").Raw(KindName(kind)).Raw("\"");
    if (IsPointer(kind)) {
      o.Raw(",\"x\":").Number(r.x).Raw(",\"y\":").Number(r.y);
      // Left out when zero, as are the false flags below: Open starts each input from an empty
      // one, so absent members read back the same.
      if (r.pointer) o.Raw(",\"pointer\":").Whole(r.pointer);
    } else if (kind == Kind::Wheel) {
      o.Raw(",\"wheel\":").Number(r.x);
    } else if (kind == Kind::KeyDown) {
      o.Raw(",\"key\":").Whole(static_cast<int>(r.key));
      if (r.alt) o.Raw(",\"alt\":true");
      if (r.shift) o.Raw(",\"shift\":true");
    } else if (HasText(kind)) {
      o.Raw(",\"text\":").Text(texts.substr(r.textAt, r.pointer));
    }
    o.Raw("}");
  }
  o.Raw("],\n\"states\":[");
  for (std::size_t i = 0; i < states.size(); ++i) {
    o.Raw(i ? ",{\"step\":" : "{\"step\":").Whole(states[i].step).Raw(",\"state\":").Text(states[i].state).Raw("}");
  }
  o.Raw("],\n\"summary\":").Tree(summary).Raw("}\n");
}

RunRecord RunRecord::Parse(std::string_view text) {
  if (text.size() > kMaxFileBytes) throw std::runtime_error("the replay is larger than " + Megabytes(kMaxFileBytes));
  TokenWatch tokens;
  // Goes over the whole text before parsing starts, so an oversized token is refused before the
  // parser has copied any of it.
  if (tokens.Feed(text.data(), text.size()) < text.size()) throw std::runtime_error("the replay: " + tokens.Why());
  return Read("the replay", [&](ReplayReader& reader) { json::sax_parse(text.begin(), text.end(), &reader); });
}

RunRecord RunRecord::Load(const std::string& path) {
  const std::string name = "the replay " + path;
  std::error_code ec;
  // Asked first because fopen can succeed on a folder for reading, and the failure would then show
  // up only as an empty file.
  if (std::filesystem::is_directory(path, ec)) throw std::runtime_error("cannot read " + name + ": it is a folder");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot read " + name + " (" + std::strerror(errno) + ")");
  // Closes the file on every way out, and is declared ahead of the buffer so that it outlives it.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
  // Said before anything is read, where the size is known.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // Only a regular file has a size to trust here; for a pipe, or a file that grows meanwhile,
  // CappedFile keeps the bound during reading.
  if (!ec && std::filesystem::is_regular_file(path, ec) && size > kMaxFileBytes) {
    throw std::runtime_error(name + " is larger than " + Megabytes(kMaxFileBytes) + " (" + std::to_string(size) + " bytes)");
  }
  CappedFile buffer(file, kMaxFileBytes);
  std::istream in(&buffer);
  return Read(name, [&](ReplayReader& reader) { json::sax_parse(in, &reader); }, &buffer);
}

// Writes beside the target and renames over it at the end, so `path` holds either its old content
// or the complete new one.
bool WriteWhole(const std::string& path, const std::function<void(std::ostream&)>& write, std::string* error) {
  const auto failed = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  const auto systemError = [] { return std::string(errno ? std::strerror(errno) : "the write failed"); };
  // In the target's own folder, because a rename cannot cross file systems. The process id keeps
  // two programs saving to the same path out of each other's way.
  const std::string temp = path + ".tmp-" + std::to_string(::getpid());
  {
    // Cleared so that systemError does not report an error left over from some earlier call.
    errno = 0;
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return failed(systemError());
    write(out);
    // Closed before the check: buffered bytes reach the disk only now, so a full disk may not show
    // until here.
    out.close();
    if (!out) {
      const std::string why = systemError();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return failed(why);
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (!ec) return true;
  // The rename's error is the one to tell; the clean-up's own outcome must not overwrite it.
  std::error_code ignored;
  std::filesystem::remove(temp, ignored);
  return failed(ec.message());
}

bool RunRecord::Save(const std::string& path, std::string* error) const {
  return WriteWhole(path, [this](std::ostream& out) { Write(out); }, error);
}

// The filter and the subscription hold `this`, and the record and engine are kept by reference, so
// both must outlive the recorder. Returning false for every event, the filter only takes notes.
RunRecorder::RunRecorder(platform::Engine& engine, RunRecord& record) : engine_(engine), record_(record) {
  filter_ = engine.AddEventFilter([this](const InputEvent& e) {
    Keep(e);
    return false;
  });
  states_ = GameManager::stateChanged.Subscribe(
      [this](GameState s) { record_.states.push_back({engine_.stepCount(), ToString(s)}); });
}

void RunRecorder::Keep(const InputEvent& e) {
  if (e.kind == Kind::Quit) return;
  // Undated input (the autoplayer's, a test's) was handled at the start of its frame: just past
  // that frame's start, a replay hands it to the same frame, before the same step.
  const double time = e.time < 0 ? platform::Time::unscaledTime() - platform::Time::unscaledDeltaTime() + 1e-6 : e.time;
  // `pressed_` tells a drag, whose moves are recorded, from a bare hover, whose moves are not.
  const auto held = std::find(pressed_.begin(), pressed_.end(), e.pointer);
  switch (e.kind) {
    case Kind::PointerDown:
      if (held == pressed_.end()) pressed_.push_back(e.pointer);
      if (e.pointer == 0) hover_.reset();  // the press puts the mouse where it is
      break;
    case Kind::PointerUp:
      if (held != pressed_.end()) pressed_.erase(held);
      if (e.pointer == 0) hover_.reset();
      break;
    case Kind::PointerMove:
      if (held != pressed_.end()) break;
      if (e.pointer == 0) {
        // Only the latest hover of pointer 0 is kept, and only a wheel event brings it into the
        // record. Otherwise each idle mouse move would add a line to the file.
        hover_ = e;
        hover_->time = time;
      }
      return;
    case Kind::Wheel:
      // Written just ahead of the wheel, so that in playback the mouse is in place before the
      // scroll arrives. It is then dropped, so that further wheel events at the same spot do not
      // repeat it.
      if (hover_) record_.AddInput(*hover_);
      hover_.reset();
      break;
    case Kind::FocusLost:
      pressed_.clear();  // every press ends with the focus
      break;
    default:
      break;
  }
  if (e.time >= 0) {
    record_.AddInput(e);
    return;
  }
  InputEvent dated = e;
  // With the clock at 2.016 s and a frame of 0.016 s, the frame began at 2.000 s and the input is
  // dated 2.000001 s.
  dated.time = time;
  record_.AddInput(dated);
}

// The filter calls into this object, so it has to go before the object does.
RunRecorder::~RunRecorder() { engine_.RemoveEventFilter(filter_); }

namespace {
constexpr platform::Vec2 kSkipSize{280, 100};
// Whether the result screen is up, whose card fills the middle of the canvas.
bool OnResult() {
  // There may be no GameManager, which counts as not being on the result.
  const GameManager* gm = GameManager::Instance();
  return gm && gm->GetCurrentState() == GameState::GameOver;
}
}  // namespace

platform::CanvasRect ReplayControls::SkipArea(bool onResult) {
  // In play, under the label and clear of the pause control; on the result, in the band above
  // the card, at the right, where the pause control is gone by then.
  const platform::Vec2 centre = onResult ? platform::Vec2{880, 1850} : platform::Vec2{200, 1680};
  // From a centre to a corner: in play 200 - 140 gives x 60, level with the label's left edge, and
  // 1680 - 50 gives y 1630. Drawing and hit test both use this rectangle, so they cannot drift
  // apart.
  return {centre.x - kSkipSize.x / 2, centre.y - kSkipSize.y / 2, kSkipSize.x, kSkipSize.y};
}

// Call it once, and before EndAtLastGameOver, which does nothing without an engine. `skip` is kept
// by address and must outlive this object; it is only ever set to true here, so the caller clears
// it.
void ReplayControls::Attach(platform::Engine& engine, bool& skip, std::string player) {
  engine_ = &engine;
  skip_ = &skip;
  filter_ = engine.AddEventFilter([this, &skip](const InputEvent& e) {
    if (e.kind == InputEvent::Kind::Quit) return false;
    // What the record holds from its last game over on is the result screen's, not the run's.
    if (e.replayed) return endedAt_.has_value();
    if (e.kind == InputEvent::Kind::KeyDown &&
        (e.key == platform::Key::Escape || e.key == platform::Key::S || e.key == platform::Key::Return)) {
      skip = true;
    }
    // Event positions are fractions of the canvas: (0.5, 0.5) is its centre, and scaling brings
    // them into the rectangle's units.
    if (e.kind == InputEvent::Kind::PointerDown &&
        SkipArea(OnResult()).Contains({e.position.x * platform::kCanvasWidth, e.position.y * platform::kCanvasHeight})) {
      skip = true;
    }
    // The viewer's own input ends here, so that it cannot mix with the recorded input and change
    // the run.
    return true;
  });
  const bool japanese = engine.services().language == "ja";
  drawer_ = engine.AddScreenDrawer([japanese, player = std::move(player)](platform::DrawList& list) {
    // Static because the layer stores the shape's address, which must stay valid after this
    // function returns.
    static const platform::Shape pill = platform::Shape::Rounded(0.5f);
    const bool onResult = OnResult();
    const platform::CanvasRect area = SkipArea(onResult);
    platform::DrawList::Layer& layer = list.AddLayer();
    layer.order = 1 << 20;  // over every canvas
    layer.shapes.push_back({&pill, area.Center(), {area.w, area.h}, 0, {1, 1, 1, 0.9f}});
    const char* skipText = onResult ? (japanese ? "閉じる" : "Close") : (japanese ? "スキップ" : "Skip");
    list.AddText(layer).SetCentred(skipText, area.Center(), 52, {0.2f, 0.2f, 0.25f, 1}).bold = true;
    platform::TextItem& label = list.AddText(layer).SetCentred(japanese ? "リプレイ ×1" : "Replay ×1", {60, 1850}, 52, {1, 1, 1, 1});
    // Puts the anchor at the text's left edge, so it starts at x 60 whatever its length.
    label.pivot = {0, 0.5f};
    label.bold = true;
    label.outline = 4;
    // On the result the card says who it was; in play, the line under the label does.
    if (player.empty() || onResult) return;
    platform::TextItem& name = list.AddText(layer).SetCentred(player, {60, 1775}, 44, {1, 1, 1, 1});
    name.pivot = {0, 0.5f};
    name.fitWidth = 560;
    name.outline = 4;
  });
}

// Counts the record's game overs and lets the live ones count them down. With three in the record,
// the first two leave 2 and 1, and the third notes the time. The record is read only during this
// call.
void ReplayControls::EndAtLastGameOver(const RunRecord& record) {
  if (!engine_) return;
  gameOversLeft_ = static_cast<int>(std::count_if(record.states.begin(), record.states.end(),
                                                  [](const RunRecord::StateLine& s) { return s.state == "GameOver"; }));
  // A run that never reached a game over gets no automatic end.
  if (gameOversLeft_ == 0) return;
  states_ = GameManager::stateChanged.Subscribe([this](GameState s) {
    // The test for more than zero keeps a later game over from moving the end time.
    if (s == GameState::GameOver && gameOversLeft_ > 0 && --gameOversLeft_ == 0) {
      endedAt_ = platform::Time::unscaledTime();
    }
  });
  hook_ = engine_->AddFrameHook([this](float) {
    // Waits kEndSeconds on the result before asking to stop; meanwhile the filter already holds
    // back the recorded input.
    if (endedAt_ && platform::Time::unscaledTime() - *endedAt_ >= kEndSeconds) *skip_ = true;
  });
}

// A null engine means Attach never ran and there is nothing to take back. The hook is there only
// if EndAtLastGameOver set one.
ReplayControls::~ReplayControls() {
  if (!engine_) return;
  engine_->RemoveEventFilter(filter_);
  engine_->RemoveScreenDrawer(drawer_);
  if (hook_) engine_->RemoveFrameHook(hook_);
}

// The engine's source keeps `record` by reference, so the record must stay alive and unchanged
// while the engine may still ask for input.
void QueueRecordedInput(platform::Engine& engine, const RunRecord& record) {
  // A frame takes every input dated up to its end, in the record's order (as if all had been
  // queued at once). Recordings are nearly always in time order; where they are not (events
  // dated before their frame's start), an index in time order finds each frame's share.
  std::vector<std::uint32_t> byTime;
  const bool ordered = std::is_sorted(record.inputs.begin(), record.inputs.end(),
                                      [](const RecordedInput& a, const RecordedInput& b) { return a.time < b.time; });
  if (!ordered) {
    byTime.resize(record.inputs.size());
    for (std::uint32_t i = 0; i < byTime.size(); ++i) byTime[i] = i;
    // Stable, so inputs with equal times keep the order they were recorded in.
    std::stable_sort(byTime.begin(), byTime.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return record.inputs[a].time < record.inputs[b].time; });
  }
  // `next` lives in the lambda from one call to the next, so each input is handed out once;
  // `batch` stays there too, to reuse its memory.
  engine.SetInputSource([&record, byTime = std::move(byTime), next = std::size_t{0}, batch = std::vector<std::uint32_t>{}](
                            double realEnd, std::vector<InputEvent>& out) mutable {
    const std::size_t n = record.inputs.size();
    if (byTime.empty()) {
      for (; next < n && record.inputs[next].time <= realEnd; ++next) {
        // The mark below lets ReplayControls tell recorded input from the viewer's own.
        out.push_back(record.Input(next));
        out.back().replayed = true;
      }
      return;
    }
    batch.clear();
    for (; next < n && record.inputs[byTime[next]].time <= realEnd; ++next) batch.push_back(byTime[next]);
    // Time decides which inputs belong to the frame, the record decides their order. For times
    // 1.0, 0.9 and 2.0 with the frame ending at 1.5, the batch comes as 1, 0 and is put back to 0,
    // 1.
    std::sort(batch.begin(), batch.end());
    for (std::uint32_t i : batch) {
      out.push_back(record.Input(i));
      out.back().replayed = true;
    }
  });
}

// Returns an empty text when the runs agree, otherwise one line on the first difference.
std::string CompareWithRecord(const RunRecord& recorded, const RunRecord& replayed) {
  const std::size_t n = std::min(recorded.states.size(), replayed.states.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!(recorded.states[i] == replayed.states[i])) {
      return "state " + std::to_string(i + 1) + ": " + replayed.states[i].state + " at step " +
             std::to_string(replayed.states[i].step) + ", recorded " + recorded.states[i].state + " at step " +
             std::to_string(recorded.states[i].step);
    }
  }
  // Comes after the common part, so a run that went another way is reported by the state where it
  // parted, and a mere count only when one list is the start of the other.
  if (recorded.states.size() != replayed.states.size()) {
    return std::to_string(replayed.states.size()) + " state changes, recorded " + std::to_string(recorded.states.size());
  }
  // Frames differ with the frame rate; what they show does not.
  json a = recorded.summary, b = replayed.summary;
  // Works on copies, so the records keep their frame counts.
  if (a.is_object()) a.erase("frames");
  if (b.is_object()) b.erase("frames");
  // A record without a summary has nothing to compare, and the states alone decide.
  if (!a.is_null() && a != b) {
    return "summary " + b.dump(-1, ' ', false, json::error_handler_t::replace) + ", recorded " +
           a.dump(-1, ' ', false, json::error_handler_t::replace);
  }
  return {};
}
