/*
 * Ties each obstacle kind's name to the gimmick class that implements it, and derives the editor's
 * field metadata from that class. The first call to Kinds() walks the entry table, builds one
 * temporary gimmick per entry to copy its field descriptions, and passes the starter list through
 * Canonical. The result stays in a function-local static that later lookups share. Canonical and
 * MakeGimmick read the entry table, not Kinds(), because they run while Kinds() is still
 * initialising and must not re-enter it.
 */
#include "editor/Kinds.h"

#include <functional>
#include <stdexcept>

#include "gimmicks/CrashWall.h"
#include "gimmicks/FlyingEnemy.h"
#include "gimmicks/MoveHole.h"
#include "gimmicks/MoveWall.h"
#include "gimmicks/SpinBar.h"
#include "gimmicks/StageGimmick.h"

namespace editor {
namespace {

using Factory = std::function<std::unique_ptr<StageGimmick>()>;

struct KindEntry {
  const char* name;
  Factory make;
  // Where a new obstacle of the kind starts; checked against the kind as the table is read.
  std::vector<std::string> starter;
};

const std::vector<KindEntry>& Entries() {
  static const std::vector<KindEntry> entries = {
      {"SpinBar", [] { return std::make_unique<SpinBar>(); }, {"True", "2", "1.2", "60", "0"}},
      {"MoveWall", [] { return std::make_unique<MoveWall>(); }, {"False", "1.3", "0.45", "0.8", "70"}},
      {"MoveHole", [] { return std::make_unique<MoveHole>(); }, {"True", "1.6", "1", "0.5", "1", "80"}},
      {"CrashWall", [] { return std::make_unique<CrashWall>(); }, {"True", "1.2", "0.5", "40", "1.2", "1"}},
      {"FlyingEnemy", [] { return std::make_unique<FlyingEnemy>(); }, {"0.6", "90", "1.5", "0.5"}},
  };
  return entries;
}

// Field order is kept as described, since callers pair `fields[i]` with an obstacle's `params[i]`.
KindInfo Read(const KindEntry& kind) {
  KindInfo info;
  info.name = kind.name;
  for (const gimmick_params::FieldDescription& d : kind.make()->DescribeFields()) {
    FieldInfo f;
    f.name = d.name;
    using Type = gimmick_params::FieldDescription::Type;
    f.type = d.type == Type::Bool ? FieldType::Bool : d.type == Type::Int ? FieldType::Int : FieldType::Float;
    f.min = d.min;
    f.max = d.max;
    f.unit = d.unit;
    info.fields.push_back(std::move(f));
  }
  // An exception here leaves the static in Kinds() unset, so the next call builds the list again.
  info.starter = Canonical(kind.name, kind.starter);
  return info;
}

// Formats a limit in the field's own type: an Int bound loses any fraction, a Float bound is
// narrowed from double.
std::string Bound(const FieldInfo& f, double v) {
  return f.type == FieldType::Int ? gimmick_params::FormatInt(static_cast<std::int32_t>(v))
                                  : gimmick_params::FormatFloat(static_cast<float>(v));
}

// The units the kinds' tables name, as a Japanese reader reads them after a number.
std::string JapaneseUnit(const std::string& unit) {
  static const std::pair<const char*, const char*> units[] = {
      {"bars", "本"},          {"units", "ユニット"},        {"units per second", "ユニット/秒"},
      {"degrees", "度"},       {"degrees per second", "度/秒"}, {"percent", "%"},
      {"seconds", "秒"},
  };
  for (const auto& [en, ja] : units) {
    if (unit == en) return ja;
  }
  // A unit without a translation is shown as it came.
  return unit;
}

}  // namespace

// An Int field from 1 to 8 in "bars" reads "1 to 8 bars", or "1〜8 本" in Japanese. Bool fields
// return early, ignoring bounds and unit.
std::string FieldInfo::RangeText(bool japanese) const {
  if (type == FieldType::Bool) return "True / False";
  std::string r;
  if (japanese) {
    if (min && max) r = Bound(*this, *min) + "〜" + Bound(*this, *max);
    else if (min) r = Bound(*this, *min) + " 以上";
    else if (max) r = Bound(*this, *max) + " 以下";
    else r = "制限なし";
    if (!unit.empty()) r += " " + JapaneseUnit(unit);
    return r;
  }
  if (min && max) r = Bound(*this, *min) + " to " + Bound(*this, *max);
  else if (min) r = "at least " + Bound(*this, *min);
  else if (max) r = "at most " + Bound(*this, *max);
  else r = "any";
  if (!unit.empty()) r += " " + unit;
  return r;
}

std::optional<std::size_t> KindInfo::FieldIndex(const std::string& field) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == field) return i;
  }
  return std::nullopt;
}

const std::vector<KindInfo>& Kinds() {
  static const std::vector<KindInfo> kinds = [] {
    std::vector<KindInfo> out;
    for (const KindEntry& e : Entries()) out.push_back(Read(e));
    return out;
  }();
  return kinds;
}

// The pointer stays valid because the list is const once built; an unknown name gives null, which
// callers must check.
const KindInfo* FindKind(const std::string& name) {
  for (const KindInfo& k : Kinds()) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

// Throws on an unknown kind, unlike FindKind, so Canonical can use the result unchecked.
std::unique_ptr<StageGimmick> MakeGimmick(const std::string& kind) {
  for (const KindEntry& e : Entries()) {
    if (kind == e.name) return e.make();
  }
  throw std::runtime_error("no obstacle kind named \"" + kind + "\"");
}

// Normalises by round trip: the gimmick reads the list, then writes out its own form of it.
std::vector<std::string> Canonical(const std::string& kind, const std::vector<std::string>& list) {
  auto g = MakeGimmick(kind);
  g->Init(list);
  return g->GetInitData();
}

}  // namespace editor
