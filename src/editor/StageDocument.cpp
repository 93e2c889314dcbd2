/*
 * Holds the edited stage, turns it into the stage file's text and back, and carries out the
 * editing commands. A command first checks everything that could refuse it, then calls Remember to
 * store a snapshot of stage and selection, then changes stage_, then calls Changed to raise the
 * revision. Undo and Redo move snapshots between two stacks through StepThrough. Parameter lists
 * are checked by the obstacle kind itself through Canonical, both when a file is read and when a
 * field is set.
 */
#include "editor/StageDocument.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "editor/Kinds.h"
#include "gimmicks/StageGimmick.h"
#include "platform/core/JsonInput.h"
#include "stage/StageData.h"

namespace editor {
namespace {

// dump() adds the quotes and escapes what JSON requires.
std::string Quoted(const std::string& text) { return nlohmann::json(text).dump(); }

std::string Num(float v) { return gimmick_params::FormatFloat(v); }

// A stage name becomes a file name: letters, digits, '_' and '-' only, so that it can be neither a
// path nor a hidden file.
bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// Gives back the file's own text only while it still parses to the present position. "-2.0, 5, 0"
// is kept for an obstacle at (-2, 5, 0); moved to x = -1.5 it is written from the numbers, and an
// undo brings the old text back, since moving never clears positionText.
std::string PositionText(const Obstacle& o) {
  const std::string own = Num(o.position.x) + ", " + Num(o.position.y) + ", " + Num(o.position.z);
  if (o.positionText.empty()) return own;
  nlohmann::json kept;
  try {
    kept = platform::ParseJson("[" + o.positionText + "]", "");
  } catch (const std::runtime_error&) {
    return own;
  }
  if (!kept.is_array() || kept.size() != 3 || !kept[0].is_number() || !kept[1].is_number() || !kept[2].is_number()) return own;
  const platform::Vec3 read{kept[0].get<float>(), kept[1].get<float>(), kept[2].get<float>()};
  return read == o.position ? o.positionText : own;
}

// The text between the brackets of each entry's "position", in file order.
std::vector<std::string> PositionTexts(const std::string& text) {
  // A plain search for this exact spelling, one space after the colon. A file spaced otherwise
  // gives fewer texts than entries, which FromJsonText checks for.
  std::vector<std::string> out;
  const std::string key = "\"position\": [";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const std::size_t end = text.find(']', at);
    if (end == std::string::npos) break;
    out.push_back(text.substr(at + key.size(), end - at - key.size()));
  }
  return out;
}

}  // namespace

// Throws what Canonical throws for a list its kind refuses. A stage without obstacles gets "[]" on
// the line of its key.
std::string ToJsonText(const Stage& stage) {
  std::string out = "{\n  \"level\": " + std::to_string(stage.level) + ",\n  \"gimmickDataArray\": [";
  for (std::size_t i = 0; i < stage.obstacles.size(); ++i) {
    const Obstacle& o = stage.obstacles[i];
    out += i == 0 ? "\n" : ",\n";
    out += "    {\"gimmickName\": " + Quoted(o.kind) + ", \"position\": [" + PositionText(o) + "], \"initData\": [";
    // Through the kind itself, so that every number has the text form the loader reads.
    const std::vector<std::string> params = Canonical(o.kind, o.params);
    for (std::size_t k = 0; k < params.size(); ++k) out += (k ? ", " : "") + Quoted(params[k]);
    out += "]}";
  }
  out += stage.obstacles.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

Stage FromJsonText(const std::string& text, const std::string& file, const std::string& name) {
  const StageData data = StageData::FromJson(platform::ParseJson(text, file), file);
  Stage stage;
  stage.level = data.Level();
  stage.name = name;
  const auto& entries = data.GimmickDataArray();
  const std::vector<std::string> positions = PositionTexts(text);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const GimmickData& e = entries[i];
    if (!FindKind(e.gimmickName)) {
      throw std::runtime_error(file + ": " + EntryLabel(i, e.gimmickName) + ": no obstacle kind of that name");
    }
    // Called only for its refusal: the result is dropped and the list stays as the file wrote it,
    // to be put in canonical form when saved.
    try {
      Canonical(e.gimmickName, e.initData);
    } catch (const std::exception& ex) {
      throw std::runtime_error(file + ": " + EntryLabel(i, e.gimmickName) + ": " + ex.what());
    }
    // Texts are matched to entries by index, so when the counts differ none is used and positions
    // are written from their numbers.
    stage.obstacles.push_back({e.gimmickName, e.position, e.initData,
                               positions.size() == entries.size() ? positions[i] : std::string()});
  }
  return stage;
}

StageData ToStageData(const Stage& stage) {
  StageData data;
  data.level = stage.level;
  data.assetPath = stage.name.empty() ? "(new stage)" : stage.name + ".json";
  for (const Obstacle& o : stage.obstacles) data.gimmickDataArray.emplace_back(o.kind, o.position, o.params);
  return data;
}

// The limits themselves are inside; NaN fails the comparisons and is refused. The refusals in
// Place, MoveSelection and MoveTo spell the range out by hand, so a change of StageLimits has to
// be made there too.
bool Document::InBounds(platform::Vec2 at) {
  return std::abs(at.x) <= StageLimits::kMaxAbsX && at.y >= StageLimits::kMinY && at.y <= StageLimits::kMaxY;
}

// Clamps a level out of range, where SetLevel refuses it.
void Document::New(int level, std::string name) {
  Stage s;
  s.level = std::clamp(level, StageLimits::kMinLevel, StageLimits::kMaxLevel);
  s.name = std::move(name);
  Load(std::move(s));
}

// The revision goes on rising instead of starting again, so a proof of the previous stage cannot
// pass for one of this stage.
void Document::Load(Stage stage) {
  stage_ = std::move(stage);
  saved_ = stage_;
  selection_.clear();
  undo_.clear();
  redo_.clear();
  ++revision_;
}

// Must run before the change and after the last check: later it would store the changed stage,
// earlier a refused command would leave an undo step and lose the redo history.
void Document::Remember() {
  undo_.push_back({stage_, selection_});
  redo_.clear();
}

void Document::Changed() { ++revision_; }

Refusal Document::SetLevel(int level) {
  if (level < StageLimits::kMinLevel || level > StageLimits::kMaxLevel) {
    return "level " + std::to_string(level) + " is out of range: " + std::to_string(StageLimits::kMinLevel) + " to " +
           std::to_string(StageLimits::kMaxLevel);
  }
  // Setting the same value succeeds without an undo step or a new revision.
  if (level == stage_.level) return {};
  Remember();
  stage_.level = level;
  Changed();
  return {};
}

Refusal Document::SetName(const std::string& name) {
  if (!ValidName(name)) return "name \"" + name + "\" must be 1 to 64 letters, digits, '_' or '-'";
  if (name == stage_.name) return {};
  Remember();
  stage_.name = name;
  Changed();
  return {};
}

Refusal Document::Place(const std::string& kind, platform::Vec2 at) {
  const KindInfo* info = FindKind(kind);
  if (!info) return "no obstacle kind named \"" + kind + "\"";
  if (!InBounds(at)) return "the stage holds x from -10 to 10 and y from 0 to 20";
  if (stage_.obstacles.size() >= StageLimits::kMaxEntries) {
    return "a stage holds at most " + std::to_string(StageLimits::kMaxEntries) + " obstacles";
  }
  Remember();
  stage_.obstacles.push_back({kind, {at.x, at.y, 0}, info->starter, {}});
  selection_ = {stage_.obstacles.size() - 1};
  Changed();
  return {};
}

Refusal Document::MoveSelection(platform::Vec2 by) {
  if (selection_.empty()) return "nothing is selected";
  // All targets are checked before any obstacle moves. With x up to 10, a move by 1 of obstacles
  // at 5 and 9.5 is refused for the second, and the first stays too.
  for (std::size_t i : selection_) {
    const platform::Vec3 p = stage_.obstacles[i].position;
    if (!InBounds({p.x + by.x, p.y + by.y})) return "the stage holds x from -10 to 10 and y from 0 to 20";
  }
  Remember();
  for (std::size_t i : selection_) {
    stage_.obstacles[i].position.x += by.x;
    stage_.obstacles[i].position.y += by.y;
  }
  Changed();
  return {};
}

Refusal Document::MoveTo(std::size_t index, platform::Vec2 at) {
  if (index >= stage_.obstacles.size()) return "no obstacle " + std::to_string(index);
  if (!InBounds(at)) return "the stage holds x from -10 to 10 and y from 0 to 20";
  Remember();
  stage_.obstacles[index].position.x = at.x;
  stage_.obstacles[index].position.y = at.y;
  Changed();
  return {};
}

Refusal Document::SetField(std::size_t index, const std::string& field, const std::string& text) {
  if (index >= stage_.obstacles.size()) return "no obstacle " + std::to_string(index);
  Obstacle& o = stage_.obstacles[index];
  const KindInfo* info = FindKind(o.kind);
  const auto k = info ? info->FieldIndex(field) : std::nullopt;
  if (!k) return o.kind + " has no field \"" + field + "\"";
  const FieldInfo& f = info->fields[*k];
  std::vector<std::string> list = o.params;
  // The field's index serves for the list as well, so params must follow the order of
  // KindInfo::fields.
  list[*k] = text;
  // The kind's own reading decides; its message names the entry, and the range where there is one.
  std::vector<std::string> canonical;
  try {
    canonical = Canonical(o.kind, list);
  } catch (const std::exception& e) {
    const std::string why = e.what();
    // A message that already states the range passes as it is; others get the field's name and
    // range added.
    return why.find("out of range:") != std::string::npos ? why : why + " (" + f.name + ": " + f.RangeText() + ")";
  }
  // Compares the whole list, so a text that reads as the value already there makes no undo step.
  if (canonical == o.params) return {};
  Remember();
  o.params = std::move(canonical);
  Changed();
  return {};
}

Refusal Document::DeleteSelection() {
  if (selection_.empty()) return "nothing is selected";
  Remember();
  // From the highest index down, because erasing shifts what follows: with {1, 3} selected,
  // erasing 1 first would move obstacle 3 to index 2.
  for (auto it = selection_.rbegin(); it != selection_.rend(); ++it) {
    stage_.obstacles.erase(stage_.obstacles.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  selection_.clear();
  Changed();
  return {};
}

Refusal Document::DuplicateSelection() {
  if (selection_.empty()) return "nothing is selected";
  if (stage_.obstacles.size() + selection_.size() > StageLimits::kMaxEntries) {
    return "a stage holds at most " + std::to_string(StageLimits::kMaxEntries) + " obstacles";
  }
  Remember();
  // Collected apart, since adding to selection_ while walking it would make the loop copy its own
  // copies.
  std::set<std::size_t> copies;
  for (std::size_t i : selection_) {
    // A copy by value, because push_back may move the vector's storage. The copied positionText no
    // longer matches the shifted position, so PositionText passes over it.
    Obstacle copy = stage_.obstacles[i];
    // Kept inside the stage: a copy that would leave it is shifted the other way.
    copy.position.x += copy.position.x + kDuplicateOffset <= StageLimits::kMaxAbsX ? kDuplicateOffset : -kDuplicateOffset;
    // With y up to 20, a copy of an obstacle at 19.8 would land at 20.3, so it goes to 19.3
    // instead.
    copy.position.y += copy.position.y + kDuplicateOffset <= StageLimits::kMaxY ? kDuplicateOffset : -kDuplicateOffset;
    stage_.obstacles.push_back(std::move(copy));
    copies.insert(stage_.obstacles.size() - 1);
  }
  selection_ = std::move(copies);
  Changed();
  return {};
}

// One bad index refuses the whole set and leaves the selection as it was.
Refusal Document::Select(const std::set<std::size_t>& indices) {
  for (std::size_t i : indices) {
    if (i >= stage_.obstacles.size()) return "no obstacle " + std::to_string(i);
  }
  selection_ = indices;
  return {};
}

void Document::ToggleSelected(std::size_t index) {
  if (index >= stage_.obstacles.size()) return;
  // erase returns 0 when the index was not selected, and only then is it added.
  if (!selection_.erase(index)) selection_.insert(index);
}

Refusal Document::Undo() {
  if (undo_.empty()) return "nothing to undo";
  StepThrough(undo_, redo_);
  return {};
}

Refusal Document::Redo() {
  if (redo_.empty()) return "nothing to redo";
  StepThrough(redo_, undo_);
  return {};
}

// `from` must not be empty, which Undo and Redo check. It pushes directly instead of calling
// Remember, which would clear redo_. saved_ is left alone, so undoing back to the saved stage
// makes the document clean again.
void Document::StepThrough(std::vector<Snapshot>& from, std::vector<Snapshot>& onto) {
  onto.push_back({stage_, selection_});
  stage_ = std::move(from.back().stage);
  selection_ = std::move(from.back().selection);
  from.pop_back();
  Changed();
}

}  // namespace editor
