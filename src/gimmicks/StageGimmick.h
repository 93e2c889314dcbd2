#pragma once

// gimmicks/: the obstacle contract (this file): StageGimmick, SlidingGimmick, the wall pair, and
// the parameter field tables each kind reads and writes its list with; then one file per kind:
// SpinBar, CrashWall, MoveHole, MoveWall, FlyingEnemy.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace platform {
class Camera;
class SpriteRenderer;
}  // namespace platform

namespace gimmick_params {
// A field as a tool shows it (a stage editor's panel): the table's entry without its member.
struct FieldDescription {
  enum class Type { Bool, Int, Float };
  std::string_view name;
  Type type = Type::Float;
  std::optional<double> min, max;
  std::string_view unit;
};
}  // namespace gimmick_params

// The two named walls of a gimmick that closes the course from both sides.
struct WallPairParts {
  platform::Ref<platform::GameObject> wall_left, wall_right;  // set by the template
  float left_half_width = 0;
  float right_half_width = 0;

 private:
  friend class StageGimmick;
  float authoredWallWidth_ = 0;  // wall_left's width as authored, read at the first stretch
};

// An obstacle driven by stage data. Its settings travel as a positional list of strings: Init reads
// them, InitLooks builds the looks from them when the gimmick starts, GetInitData writes them back
// in the same form, so that Init(GetInitData()) changes nothing.
class StageGimmick : public platform::Component {
 public:
  // Stores the settings only; builds and moves nothing. Throws std::runtime_error for a list that is
  // too short or an entry that does not read as its field's type; entries read before it stay read.
  virtual void Init(const std::vector<std::string>& paramList) = 0;
  virtual void InitLooks() = 0;
  virtual std::vector<std::string> GetInitData() const = 0;
  // The fields of the list, in order, as its table reads them: for tools that write lists. A kind
  // without a table (a test's stand-in) describes none.
  virtual std::vector<gimmick_params::FieldDescription> DescribeFields() const { return {}; }

  // What its motion carries from one physics step to the next besides the transforms of its parts,
  // so that a planner can step it ahead and put it back as it was.
  struct Motion {
    bool flag = false;
    float seconds = 0;
  };
  virtual Motion SaveMotion() const { return {}; }
  virtual void RestoreMotion(const Motion&) {}

  // For stage authoring: settings and looks at once, without waiting for the gimmick to start.
  void EditorInit(const std::vector<std::string>& paramList);

 protected:
  // The main camera; throws naming `kind` when the scene has none.
  static platform::Camera& RequireMainCamera(std::string_view kind);
  // World x of the view's left and right edges.
  static float ViewLeft(const platform::Camera& camera);
  static float ViewRight(const platform::Camera& camera);
  // Sets the size of every sprite on this object and its active descendants; their object scales
  // stay, so parts keep their proportions.
  void SetSpriteSizes(platform::Vec2 size);
  // Makes a pair of walls each one view wide per authored unit of the left wall's width (read once:
  // a second call must not read back the width the first set, which would shrink the walls), all
  // sprites `sizeY` tall, and measures the walls' drawn half widths. Throws naming `kind`.
  void StretchWallsToView(std::string_view kind, platform::Ref<platform::Camera>& camera, WallPairParts& walls,
                          float sizeY);
  // The sprite of a part the template must provide; throws naming `kind` and `part` when missing.
  static platform::SpriteRenderer& RequireSprite(const platform::Ref<platform::GameObject>& object,
                                                 std::string_view kind, std::string_view part);
};

// Which gimmick kind each template builds. Stage data is checked against it when it loads, so that
// a stage whose parameters its gimmicks would refuse is known, and left out, before any of it is
// built.
class GimmickKindRegistry {
 public:
  // Throws what the kind's Init throws for the list.
  using ParameterCheck = std::function<void(const std::vector<std::string>&)>;

  template <class Kind>
  static void Register(const std::string& templateName) {
    Checks()[templateName] = [](const std::vector<std::string>& paramList) {
      auto probe = std::make_unique<Kind>();
      probe->Init(paramList);
    };
  }
  // Null for a template that builds no gimmick.
  static const ParameterCheck* Find(const std::string& templateName);

 private:
  static std::map<std::string, ParameterCheck>& Checks();
};

// A gimmick that slides left and right across the view, turning at bounds set in percent of the
// view's edges; the bounds are measured once, at start, and tested against its origin.
class SlidingGimmick : public StageGimmick {
 public:
  bool isRightMove = false;    // the current direction; the parameter gives it at the start
  float speed = 0;             // units per second
  float moveWidthPercent = 0;  // where it turns, in percent of the view edges' x
  platform::Ref<platform::Camera> cameraComponent;
  float viewportRight = 0;
  float viewportLeft = 0;
  platform::Vec2 normalVec{1, 0};

  Motion SaveMotion() const override { return {isRightMove, 0}; }
  void RestoreMotion(const Motion& m) override { isRightMove = m.flag; }

  // Builds the looks, then measures the view's edges.
  void Start() override;
  // Moves along its own axes, then turns at the bounds; the right bound is tested last and wins a
  // tie.
  void FixedUpdate() override;

 protected:
  // The kind's name, for error lines.
  virtual std::string_view kindName() const = 0;
};

// The text forms of parameter entries. The parsers give nothing for text not of their type.
namespace gimmick_params {

// "True" or "False" in any letter case, with blanks around allowed. Digits are no booleans.
std::optional<bool> ParseBool(std::string_view text);
// Decimal digits with an optional sign, within 32 bits.
std::optional<std::int32_t> ParseInt(std::string_view text);
// A finite decimal number with "." as the separator: optional sign, fraction and exponent. The
// same in every locale.
std::optional<float> ParseFloat(std::string_view text);

std::string FormatBool(bool value);
std::string FormatInt(std::int32_t value);
// General format with at most 7 significant digits, "." as the separator in every locale.
std::string FormatFloat(float value);

// Reads one kind's list entry by entry; each failure names the kind, the entry (counted from 1) and
// the field, so that a broken stage file can be mended from the log line alone.
class Reader {
 public:
  Reader(std::string_view kind, const std::vector<std::string>& list) : kind_(kind), list_(list) {}

  bool Bool(std::size_t index, std::string_view field) const;
  std::int32_t Int(std::size_t index, std::string_view field) const;
  float Float(std::size_t index, std::string_view field) const;

  // For checks of a kind's own beyond the type: throws the same way, quoting the entry.
  [[noreturn]] void Fail(std::size_t index, std::string_view field, std::string_view problem) const;
  // Fails unless min <= value <= max (either may be unset); the bounds are written as the field's
  // type is, followed by `unit` when there is one.
  void CheckRange(std::size_t index, std::string_view field, double value, std::optional<double> min,
                  std::optional<double> max, std::string_view unit, bool isFloat) const;

 private:
  const std::string& Entry(std::size_t index, std::string_view field) const;

  std::string_view kind_;
  const std::vector<std::string>& list_;
};

// The ranges authored values must lie in, so that a gimmick stays where the screen can show it and
// physics gets numbers it can work with: sizes and distances within the view's height, speeds that
// take at least a fifth of a second to cross the view, turns of at most ten a second, angles within
// one turn either way, percents from 0 to 100, waits within an hour either way.
namespace limits {
inline constexpr double kMaxSize = 10;        // world units
inline constexpr double kMaxSpeed = 30;       // world units per second
inline constexpr double kMaxTurnSpeed = 3600; // degrees per second
inline constexpr double kMaxAngle = 360;      // degrees
inline constexpr double kMaxPercent = 100;
inline constexpr double kMaxWait = 3600;      // seconds
}  // namespace limits

// One entry of a kind's positional parameter list: its field's name, the member it fills, and the
// range an authored value must lie in (unset: any value of the type). A kind lists its entries once,
// in list order, and that one table drives both reading and writing.
template <class Kind>
struct Field {
  std::string_view name;
  std::variant<bool Kind::*, std::int32_t Kind::*, float Kind::*> member;
  std::optional<double> min = std::nullopt;
  std::optional<double> max = std::nullopt;
  std::string_view unit = {};  // what the range counts ("bars"), for the error line
};

// Fills `target` entry by entry, in table order. Throws at the first entry that is missing, does
// not read as its field's type or lies outside its range; the entries before it stay read.
template <class Kind>
void ReadFields(std::string_view kind, std::span<const Field<Kind>> fields, const std::vector<std::string>& list,
                Kind& target) {
  const Reader in(kind, list);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field<Kind>& f = fields[i];
    std::visit(
        [&](auto member) {
          using Value = std::remove_reference_t<decltype(target.*member)>;
          Value value{};
          if constexpr (std::is_same_v<Value, bool>) {
            value = in.Bool(i, f.name);
          } else {
            value = std::is_same_v<Value, float> ? in.Float(i, f.name) : in.Int(i, f.name);
            in.CheckRange(i, f.name, static_cast<double>(value), f.min, f.max, f.unit, std::is_same_v<Value, float>);
          }
          target.*member = value;
        },
        f.member);
  }
}

// The list that ReadFields reads back into the same values.
template <class Kind>
std::vector<std::string> WriteFields(std::span<const Field<Kind>> fields, const Kind& source) {
  std::vector<std::string> out;
  out.reserve(fields.size());
  for (const Field<Kind>& f : fields) {
    std::visit(
        [&](auto member) {
          using Value = std::remove_cvref_t<decltype(source.*member)>;
          if constexpr (std::is_same_v<Value, bool>) {
            out.push_back(FormatBool(source.*member));
          } else if constexpr (std::is_same_v<Value, float>) {
            out.push_back(FormatFloat(source.*member));
          } else {
            out.push_back(FormatInt(source.*member));
          }
        },
        f.member);
  }
  return out;
}

// The table's entries described, in list order.
template <class Kind>
std::vector<FieldDescription> DescribeFields(std::span<const Field<Kind>> fields) {
  std::vector<FieldDescription> out;
  out.reserve(fields.size());
  for (const Field<Kind>& f : fields) {
    FieldDescription d{f.name, FieldDescription::Type::Float, f.min, f.max, f.unit};
    std::visit(
        [&d](auto member) {
          using Value = std::remove_cvref_t<decltype(std::declval<Kind&>().*member)>;
          if constexpr (std::is_same_v<Value, bool>) d.type = FieldDescription::Type::Bool;
          else if constexpr (std::is_same_v<Value, float>) d.type = FieldDescription::Type::Float;
          else d.type = FieldDescription::Type::Int;
        },
        f.member);
    out.push_back(d);
  }
  return out;
}

}  // namespace gimmick_params
