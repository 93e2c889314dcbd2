#include "editor/Kinds.h"

#include <cmath>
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

// One probe of the kind's Init: where it stopped and why, or nothing when it took the list.
struct Refusal {
  std::size_t index = 0;  // counted from 0
  std::string field;
  std::string problem;
};

std::optional<Refusal> Probe(const KindEntry& kind, const std::vector<std::string>& list) {
  auto probe = kind.make();
  try {
    probe->Init(list);
    return std::nullopt;
  } catch (const std::runtime_error& e) {
    // "<Kind>: parameter <n> (<field>) ["<entry>" ]<problem>"
    const std::string m = e.what();
    const std::size_t p = m.find(": parameter ");
    const std::size_t open = m.find(" (", p);
    const std::size_t close = m.find(") ", open);
    if (p == std::string::npos || open == std::string::npos || close == std::string::npos) {
      throw std::logic_error(std::string(kind.name) + " refuses a list in a way the editor cannot read: " + m);
    }
    Refusal r;
    r.index = std::stoul(m.substr(p + 12, open - p - 12)) - 1;
    r.field = m.substr(open + 2, close - open - 2);
    std::string rest = m.substr(close + 2);
    if (rest.starts_with("\"")) {
      const std::size_t end = rest.find("\" ");
      rest = end == std::string::npos ? rest : rest.substr(end + 2);
    }
    r.problem = rest;
    return r;
  }
}

double Number(const std::string& text) { return std::stod(text); }

// "between A and B unit", "at least A unit", "at most B unit"
void ReadRange(const std::string& problem, FieldInfo& f) {
  const std::string lead = "is out of range: ";
  if (!problem.starts_with(lead)) return;
  std::string r = problem.substr(lead.size());
  auto word = [&r]() {
    const std::size_t space = r.find(' ');
    std::string w = r.substr(0, space);
    r = space == std::string::npos ? "" : r.substr(space + 1);
    return w;
  };
  if (r.starts_with("between ")) {
    r = r.substr(8);
    f.min = Number(word());
    word();  // "and"
    f.max = Number(word());
  } else if (r.starts_with("at least ")) {
    r = r.substr(9);
    f.min = Number(word());
  } else if (r.starts_with("at most ")) {
    r = r.substr(8);
    f.max = Number(word());
  }
  f.unit = r;
}

KindInfo Read(const KindEntry& kind) {
  KindInfo info;
  info.name = kind.name;
  std::vector<std::string> list;
  for (std::size_t guard = 0; guard < 64; ++guard) {
    const std::optional<Refusal> missing = Probe(kind, list);
    if (!missing) break;
    if (missing->index != list.size()) {
      throw std::logic_error(std::string(kind.name) + " refuses entry " + std::to_string(missing->index + 1) +
                             " of a list it should take: " + missing->problem);
    }
    FieldInfo f;
    f.name = missing->field;
    auto refusedHere = [&](const std::string& text) {
      std::vector<std::string> trial = list;
      trial.push_back(text);
      const auto r = Probe(kind, trial);
      return r && r->index == list.size() ? r : std::nullopt;
    };
    if (!refusedHere("False")) {
      f.type = FieldType::Bool;
    } else {
      const auto half = refusedHere("0.5");
      f.type = half && half->problem.find("not an integer") != std::string::npos ? FieldType::Int : FieldType::Float;
      const bool isInt = f.type == FieldType::Int;
      if (auto high = refusedHere(isInt ? "2147483647" : "3e38")) ReadRange(high->problem, f);
      if (auto low = refusedHere(isInt ? "-2147483648" : "-3e38")) {
        FieldInfo lowOnly;
        ReadRange(low->problem, lowOnly);
        if (lowOnly.min) f.min = lowOnly.min;
        if (f.unit.empty()) f.unit = lowOnly.unit;
      }
    }
    // Any accepted value moves the probe on to the next entry.
    std::string value = "False";
    if (f.type != FieldType::Bool) {
      double v = 0;
      if (f.min && v < *f.min) v = *f.min;
      if (f.max && v > *f.max) v = *f.max;
      value = f.type == FieldType::Int ? gimmick_params::FormatInt(static_cast<std::int32_t>(v))
                                       : gimmick_params::FormatFloat(static_cast<float>(v));
    }
    list.push_back(value);
    info.fields.push_back(std::move(f));
  }
  info.starter = Canonical(kind.name, kind.starter);
  return info;
}

std::string Bound(const FieldInfo& f, double v) {
  return f.type == FieldType::Int ? gimmick_params::FormatInt(static_cast<std::int32_t>(v))
                                  : gimmick_params::FormatFloat(static_cast<float>(v));
}

}  // namespace

std::string FieldInfo::RangeText() const {
  if (type == FieldType::Bool) return "True / False";
  std::string r;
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

const KindInfo* FindKind(const std::string& name) {
  for (const KindInfo& k : Kinds()) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

std::unique_ptr<StageGimmick> MakeGimmick(const std::string& kind) {
  for (const KindEntry& e : Entries()) {
    if (kind == e.name) return e.make();
  }
  throw std::runtime_error("no obstacle kind named \"" + kind + "\"");
}

std::vector<std::string> Canonical(const std::string& kind, const std::vector<std::string>& list) {
  auto g = MakeGimmick(kind);
  g->Init(list);
  return g->GetInitData();
}

}  // namespace editor
