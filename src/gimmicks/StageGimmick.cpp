/*
 * Turns positional lists of strings into checked settings and back, and gives gimmicks their
 * shared camera, sprite and sliding behaviour. A value passes from Entry, which checks that it
 * exists, to ReadInt or ReadFloat, then through CheckRange; a failure on the way ends in Fail,
 * which throws. The Parse functions use the same text readers but give nothing instead of
 * throwing. Settings have to be read before looks are built, and SlidingGimmick measures the view
 * in Start before FixedUpdate tests against it.
 */
#include "gimmicks/StageGimmick.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "platform/core/CharConv.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"

// The map is built on first use, so kinds may register from static initialisers in any order.
std::map<std::string, GimmickKindRegistry::ParameterCheck>& GimmickKindRegistry::Checks() {
  static std::map<std::string, ParameterCheck> checks;
  return checks;
}

// The pointer stays valid while other kinds register, since map nodes do not move. Registering the
// same name again replaces the check behind it.
const GimmickKindRegistry::ParameterCheck* GimmickKindRegistry::Find(const std::string& templateName) {
  const auto& checks = Checks();
  const auto it = checks.find(templateName);
  return it == checks.end() ? nullptr : &it->second;
}

// InitLooks depends on the settings, so Init goes first, and if it throws no looks are built. A
// gimmick whose Start also calls InitLooks must cope with this earlier call.
void StageGimmick::EditorInit(const std::vector<std::string>& paramList) {
  Init(paramList);
  InitLooks();
}

platform::Camera& StageGimmick::RequireMainCamera(std::string_view kind) {
  platform::Camera* camera = platform::Camera::Main();
  if (!camera) throw std::runtime_error(std::string(kind) + ": no main camera (an object tagged \"MainCamera\")");
  return *camera;
}

// Viewport x runs from 0 at the left edge to 1 at the right.
float StageGimmick::ViewLeft(const platform::Camera& camera) { return camera.ViewportToWorldPoint({0, 0, 0}).x; }
float StageGimmick::ViewRight(const platform::Camera& camera) { return camera.ViewportToWorldPoint({1, 0, 0}).x; }

namespace {
// The active sprites of an object and its descendants, walked without collecting them: gimmicks
// set their sizes while they play.
void ResizeSprites(platform::GameObject& object, platform::Vec2 size) {
  // An inactive object ends the walk for its whole subtree.
  if (!object.activeInHierarchy()) return;
  for (const auto& c : object.components()) {
    if (auto* sprite = dynamic_cast<platform::SpriteRenderer*>(c.get())) sprite->size = size;
  }
  for (platform::GameObject* child : object.children()) ResizeSprites(*child, size);
}
}  // namespace

void StageGimmick::SetSpriteSizes(platform::Vec2 size) { ResizeSprites(gameObject(), size); }

void StageGimmick::StretchWallsToView(std::string_view kind, platform::Ref<platform::Camera>& camera,
                                      WallPairParts& walls, float sizeY) {
  if (!camera) camera = platform::Ref<platform::Camera>(&RequireMainCamera(kind));
  const float view = ViewRight(*camera) - ViewLeft(*camera);
  platform::SpriteRenderer& left = RequireSprite(walls.wall_left, kind, "wall_left");
  platform::SpriteRenderer& right = RequireSprite(walls.wall_right, kind, "wall_right");
  // Still 0 before the first stretch; afterwards the stored width is used, because left.size.x
  // then holds the stretched one.
  if (walls.authoredWallWidth_ <= 0) walls.authoredWallWidth_ = left.size.x;
  if (walls.authoredWallWidth_ <= 0) throw std::runtime_error(std::string(kind) + ": wall_left is drawn 0 wide");
  // With a view 6 units wide and an authored width of 2, every active sprite gets size 3 across.
  // The check above keeps the divisor positive.
  SetSpriteSizes({view / walls.authoredWallWidth_, sizeY});
  // Read after the resize, so the half widths match what is now drawn.
  walls.left_half_width = left.bounds().Size().x * 0.5f;
  walls.right_half_width = right.bounds().Size().x * 0.5f;
}

void SlidingGimmick::Start() {
  InitLooks();
  cameraComponent = platform::Ref<platform::Camera>(&RequireMainCamera(kindName()));
  viewportLeft = ViewLeft(*cameraComponent);
  viewportRight = ViewRight(*cameraComponent);
}

void SlidingGimmick::FixedUpdate() {
  const platform::Vec2 direction = isRightMove ? normalVec : normalVec * -1.0f;
  const platform::Vec2 step = platform::Rotate(direction * (speed * platform::Time::fixedDeltaTime()),
                                               transform().rotation());
  transform().Translate({step.x, step.y, 0});
  const float x = transform().position().x;
  // With the left edge at -3 and 50 percent, the turn comes at x = -1.5. The direction is set, not
  // toggled, so a step that overshoots the bound cannot flip it back and forth.
  if (x <= viewportLeft * moveWidthPercent / 100.0f) isRightMove = true;
  if (x >= viewportRight * moveWidthPercent / 100.0f) isRightMove = false;
}

platform::SpriteRenderer& StageGimmick::RequireSprite(const platform::Ref<platform::GameObject>& object,
                                                      std::string_view kind, std::string_view part) {
  platform::GameObject* o = object.Get();
  // An empty reference and an object without a sprite end in the same failure.
  platform::SpriteRenderer* sprite = o ? o->GetComponent<platform::SpriteRenderer>() : nullptr;
  if (!sprite) platform::FailWiring(kind, part, "has no sprite");
  return *sprite;
}

namespace gimmick_params {
namespace {

// OutOfRange is kept apart from Invalid so that Reader can tell a number too large for its type
// from text that is no number.
enum class Status { Ok, Invalid, OutOfRange };

// Fixed character sets, so the locale has no influence on what parses.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns a view into the caller's text, which must outlive it. Text of blanks alone gives an
// empty view.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds only A to Z; other bytes must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// from_chars takes a leading '-' but not '+'. Drops a '+' and makes sure no second sign follows,
// which from_chars would otherwise take as the number's own.
std::optional<std::string_view> SignedBody(std::string_view text) {
  // " +5 " comes out as "5" and "-5" unchanged, while "+-5", "--5" and a lone "+" give nothing.
  std::string_view s = Trim(text);
  const bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  const bool minus = !s.empty() && s.front() == '-';
  if (plus && minus) return std::nullopt;
  const std::string_view body = minus ? s.substr(1) : s;
  if (body.empty() || body.front() == '+' || body.front() == '-') return std::nullopt;
  // At least one character follows any minus here, so callers may look at it without a size check.
  return s;
}

Status ReadInt(std::string_view text, std::int32_t& out) {
  const auto s = SignedBody(text);
  if (!s) return Status::Invalid;
  // Checked before converting, because from_chars would report "99999999999x" as out of range
  // although it is no integer at all.
  for (std::size_t i = s->front() == '-' ? 1 : 0; i < s->size(); ++i) {
    if (!IsDigit((*s)[i])) return Status::Invalid;
  }
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), value);
  if (ec == std::errc::result_out_of_range) return Status::OutOfRange;
  if (ec != std::errc() || end != s->data() + s->size()) return Status::Invalid;
  // Written only on success; a failed read leaves the caller's value alone.
  out = value;
  return Status::Ok;
}

Status ReadFloat(std::string_view text, float& out) {
  const auto s = SignedBody(text);
  if (!s) return Status::Invalid;
  // Digits or a point first: from_chars would also take "inf", "nan" and their spellings.
  const char first = (*s)[s->front() == '-' ? 1 : 0];
  if (!IsDigit(first) && first != '.') return Status::Invalid;
  float value = 0;
  const auto [end, ec] = platform::FromChars(s->data(), s->data() + s->size(), value);
  if (ec == std::errc::result_out_of_range) return Status::OutOfRange;
  // Text left over makes the entry invalid: "1,5" stops at the comma.
  if (ec != std::errc() || end != s->data() + s->size()) return Status::Invalid;
  if (!std::isfinite(value)) return Status::OutOfRange;
  out = value;
  return Status::Ok;
}

// The entry as it can stand in a one-line log message: quoted, control characters escaped, long
// texts cut short.
std::string Quote(std::string_view text) {
  // Counts characters of the source text, so escapes can make the result longer.
  constexpr std::size_t kMax = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < kMax; ++i) {
    // Unsigned, so that bytes above 0x7f pass through instead of comparing as negative and being
    // escaped as control characters.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      // High half first: byte 0x1b becomes \x1b.
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kMax) out += "...";
  out += '"';
  return out;
}

}  // namespace

std::optional<bool> ParseBool(std::string_view text) {
  const std::string_view s = Trim(text);
  if (EqualsIgnoreCase(s, "true")) return true;
  if (EqualsIgnoreCase(s, "false")) return false;
  return std::nullopt;
}

std::optional<std::int32_t> ParseInt(std::string_view text) {
  std::int32_t value = 0;
  if (ReadInt(text, value) != Status::Ok) return std::nullopt;
  return value;
}

std::optional<float> ParseFloat(std::string_view text) {
  float value = 0;
  if (ReadFloat(text, value) != Status::Ok) return std::nullopt;
  return value;
}

std::string FormatBool(bool value) { return value ? "True" : "False"; }

std::string FormatInt(std::int32_t value) {
  // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room.
  std::array<char, 16> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string FormatFloat(float value) {
  std::array<char, 32> buffer{};
  const auto result =
      platform::ToChars(buffer.data(), buffer.data() + buffer.size(), value, 7);
  return std::string(buffer.data(), result.ptr);
}

// The index counts from 0 and is reported from 1: SpinBar: parameter 2 (barCount) "x" is not an
// integer. The entry is quoted only if it exists, because Entry also reports missing ones through
// here.
void Reader::Fail(std::size_t index, std::string_view field, std::string_view problem) const {
  std::string message = std::string(kind_) + ": parameter " + std::to_string(index + 1) + " (" + std::string(field) + ")";
  if (index < list_.size()) message += " " + Quote(list_[index]);
  message += " ";
  message += problem;
  throw std::runtime_error(message);
}

void Reader::CheckRange(std::size_t index, std::string_view field, double value, std::optional<double> min,
                        std::optional<double> max, std::string_view unit, bool isFloat) const {
  // Both bounds are inclusive, and an unset one passes. A barCount of 0 fails with "is out of
  // range: between 1 and 360 bars".
  if ((!min || value >= *min) && (!max || value <= *max)) return;
  auto bound = [&](double b) {
    return isFloat ? FormatFloat(static_cast<float>(b)) : FormatInt(static_cast<std::int32_t>(b));
  };
  std::string range;
  if (min && max) {
    range = "between " + bound(*min) + " and " + bound(*max);
  } else if (min) {
    range = "at least " + bound(*min);
  } else {
    // The early return leaves at least one bound set, so max has a value here.
    range = "at most " + bound(*max);
  }
  if (!unit.empty()) range += " " + std::string(unit);
  Fail(index, field, "is out of range: " + range);
}

// The reference points into the caller's list. Fail throws, so an index past the end never reaches
// the return.
const std::string& Reader::Entry(std::size_t index, std::string_view field) const {
  if (index >= list_.size()) {
    Fail(index, field, "is missing: the list has " + std::to_string(list_.size()) +
                           (list_.size() == 1 ? " entry" : " entries"));
  }
  return list_[index];
}

bool Reader::Bool(std::size_t index, std::string_view field) const {
  const auto value = ParseBool(Entry(index, field));
  if (!value) Fail(index, field, "is not a boolean (True or False)");
  return *value;
}

std::int32_t Reader::Int(std::size_t index, std::string_view field) const {
  std::int32_t value = 0;
  switch (ReadInt(Entry(index, field), value)) {
    case Status::Ok:
      return value;
    case Status::OutOfRange:
      // Fail does not return, so this case cannot run on into the next.
      Fail(index, field, "is out of range for a 32-bit integer");
    case Status::Invalid:
      break;
  }
  Fail(index, field, "is not an integer");
}

float Reader::Float(std::size_t index, std::string_view field) const {
  float value = 0;
  const std::string& text = Entry(index, field);
  switch (ReadFloat(text, value)) {
    case Status::Ok:
      return value;
    case Status::OutOfRange:
      Fail(index, field, "is out of range for a float");
    case Status::Invalid:
      break;
  }
  // A comma gets its own hint, since "1,5" is a likely way to write a decimal.
  if (text.find(',') != std::string::npos) Fail(index, field, "is not a number (the decimal separator is \".\")");
  Fail(index, field, "is not a number");
}

}  // namespace gimmick_params
