#include "editor/Handles.h"

#include <cmath>
#include <map>

#include "editor/Kinds.h"
#include "gimmicks/StageGimmick.h"

namespace editor {
namespace {

using platform::Vec2;

// Where the angle handles stand beyond the length they turn: near enough to read as one, far
// enough apart to grab either.
constexpr float kAngleReach = 0.5f;
constexpr float kRadToDeg = 57.29577951308232f;

// The numeric fields of `o` by name, as its list holds them.
std::map<std::string, float> Numbers(const Obstacle& o) {
  std::map<std::string, float> out;
  const KindInfo* kind = FindKind(o.kind);
  if (!kind) return out;
  for (std::size_t i = 0; i < kind->fields.size() && i < o.params.size(); ++i) {
    if (kind->fields[i].type == FieldType::Bool) continue;
    if (const auto v = gimmick_params::ParseFloat(o.params[i])) out[kind->fields[i].name] = *v;
  }
  return out;
}

Handle Length(const std::string& field, Vec2 from, Vec2 axis, float value, float scale) {
  return {field, Handle::Kind::Length, from + axis * (value / scale), axis, scale};
}

Handle Angle(const std::string& field, Vec2 at, Vec2 axis, float scale) {
  return {field, Handle::Kind::Angle, at, axis, scale};
}

}  // namespace

std::vector<Handle> HandlesOf(const Obstacle& o) {
  const std::map<std::string, float> n = Numbers(o);
  auto has = [&](std::initializer_list<const char*> fields) {
    for (const char* f : fields) {
      if (!n.contains(f)) return false;
    }
    return true;
  };
  const Vec2 p{o.position.x, o.position.y};
  const Vec2 right{1, 0}, up{0, 1};
  std::vector<Handle> out;
  if (o.kind == "SpinBar" && has({"length", "initAngle"})) {
    // The first bar as it starts: from the pivot along +x, the whole turned by the initial angle.
    const float length = n.at("length");
    const Vec2 bar = platform::Rotate(right, n.at("initAngle"));
    out.push_back(Length("length", p, bar, length, 1));
    out.push_back(Angle("initAngle", p + bar * (length + kAngleReach), right, 1));
  } else if ((o.kind == "MoveWall" && has({"sizeX", "sizeY"})) || (o.kind == "MoveHole" && has({"width", "sizeY"}))) {
    // A block, or the gap between two walls, centred on the obstacle.
    const char* across = o.kind == "MoveWall" ? "sizeX" : "width";
    out.push_back(Length(across, p, right, n.at(across), 2));
    out.push_back(Length("sizeY", p, up, n.at("sizeY"), 2));
  } else if (o.kind == "CrashWall" && has({"maxRange", "sizeY"})) {
    // The walls open until each edge of the gap stands `maxRange` out.
    out.push_back(Length("maxRange", p, right, n.at("maxRange"), 1));
    out.push_back(Length("sizeY", p, up, n.at("sizeY"), 2));
  } else if (o.kind == "FlyingEnemy" && has({"size", "clockwiseDegree"})) {
    // A square `size` wide, its handle on the lower right corner; it flies up turned clockwise.
    const float size = n.at("size");
    const float diagonal = std::sqrt(2.0f);
    out.push_back(Length("size", p, Vec2{1, -1} * (1 / diagonal), size, diagonal));
    const Vec2 heading = platform::Rotate(up, -n.at("clockwiseDegree"));
    out.push_back(Angle("clockwiseDegree", p + heading * (size * 0.5f + kAngleReach), up, -1));
  }
  return out;
}

std::optional<Handle> FindHandle(const Obstacle& o, const std::string& field) {
  for (const Handle& h : HandlesOf(o)) {
    if (h.field == field) return h;
  }
  return std::nullopt;
}

std::string HandleValue(const Obstacle& o, const Handle& handle, Vec2 to) {
  const Vec2 d = to - Vec2{o.position.x, o.position.y};
  if (handle.kind == Handle::Kind::Length) {
    // Twentieths: fine enough for the shipped stages' sizes (0.45 tall walls) to survive a drag.
    float v = std::round((d.x * handle.axis.x + d.y * handle.axis.y) * handle.scale * 20.0f) / 20.0f;
    if (v == 0) v = 0;  // no "-0"
    return gimmick_params::FormatFloat(v);
  }
  const float cross = handle.axis.x * d.y - handle.axis.y * d.x, dot = handle.axis.x * d.x + handle.axis.y * d.y;
  float degrees = std::round(std::atan2(cross, dot) * kRadToDeg * handle.scale);
  if (degrees == 0) degrees = 0;
  if (degrees <= -180) degrees += 360;  // one turn has one name: (-180, 180]
  return gimmick_params::FormatFloat(degrees);
}

Refusal DragHandle(Document& doc, std::size_t index, const std::string& field, Vec2 to) {
  if (index >= doc.stage().obstacles.size()) return "no obstacle " + std::to_string(index);
  const Obstacle& o = doc.stage().obstacles[index];
  const std::optional<Handle> h = FindHandle(o, field);
  if (!h) return o.kind + " has no handle for \"" + field + "\"";
  return doc.SetField(index, field, HandleValue(o, *h, to));
}

}  // namespace editor
