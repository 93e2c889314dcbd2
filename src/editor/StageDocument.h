#pragma once

// The stage being edited, and every change made to it as a command that can be undone. The window
// and the headless script drive the same commands; each either changes the stage and records the
// change, or changes nothing and says why.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Math.h"

class StageData;

namespace editor {

struct Obstacle {
  std::string kind;
  platform::Vec3 position;
  std::vector<std::string> params;
  // The position as its file wrote it ("-2.0, 5, 0"), written back while it still reads as
  // `position`, so that saving an unmoved obstacle leaves its line as it was.
  std::string positionText = {};
  bool operator==(const Obstacle& o) const { return kind == o.kind && position == o.position && params == o.params; }
};

struct Stage {
  int level = 1;
  std::string name;  // the file name under the stage folder, without ".json"
  std::vector<Obstacle> obstacles;
  bool operator==(const Stage&) const = default;
};

// The stage in the shipped file format: two-space indent, one obstacle a line, numbers as the
// loader reads them, a final newline.
std::string ToJsonText(const Stage& stage);
// Reads a stage file's text; throws naming `file` and the entry at fault, as the game's loader does,
// and also when an obstacle's list is refused by its kind.
Stage FromJsonText(const std::string& text, const std::string& file, const std::string& name);
// The stage as the game's loader would hold it.
StageData ToStageData(const Stage& stage);

// The result of a command: empty when it was done, otherwise why nothing changed.
using Refusal = std::string;

class Document {
 public:
  Document() = default;
  explicit Document(Stage stage) : stage_(std::move(stage)) {}

  const Stage& stage() const { return stage_; }
  const std::set<std::size_t>& selection() const { return selection_; }
  // Goes up with every change, undo and redo included: a proof of an older revision is stale.
  std::uint64_t revision() const { return revision_; }
  // Whether the stage differs from what was last loaded or saved.
  bool dirty() const { return stage_ != saved_; }
  void MarkSaved() { saved_ = stage_; }

  // A new, empty stage; the history starts again.
  void New(int level, std::string name);
  void Load(Stage stage);

  Refusal SetLevel(int level);
  Refusal SetName(const std::string& name);
  // A new obstacle of `kind` at `at` with the kind's starting list; it becomes the selection.
  Refusal Place(const std::string& kind, platform::Vec2 at);
  // Moves every selected obstacle by `by`; refused when any would leave the stage's bounds.
  Refusal MoveSelection(platform::Vec2 by);
  Refusal MoveTo(std::size_t index, platform::Vec2 at);
  // One entry of an obstacle's list, by field name; refused, naming the range, when the text is not
  // of the field's type or lies outside its range.
  Refusal SetField(std::size_t index, const std::string& field, const std::string& text);
  Refusal DeleteSelection();
  // Copies of the selected obstacles, a little up and to the right; the copies become the selection.
  Refusal DuplicateSelection();

  // Selecting changes no stage and makes no history of its own; undo puts back the selection that
  // went with the stage it puts back.
  Refusal Select(const std::set<std::size_t>& indices);
  void ToggleSelected(std::size_t index);
  void ClearSelection() { selection_.clear(); }

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  Refusal Undo();
  Refusal Redo();

  // Where a placed or moved obstacle may stand, as the loader reads positions.
  static bool InBounds(platform::Vec2 at);

 private:
  struct Snapshot {
    Stage stage;
    std::set<std::size_t> selection;
  };
  // Records the stage as it stands, before a change.
  void Remember();
  void Changed();
  // The state now goes onto `onto`, and the last of `from` comes back: one step of undo or redo.
  void StepThrough(std::vector<Snapshot>& from, std::vector<Snapshot>& onto);

  Stage stage_, saved_;
  std::set<std::size_t> selection_;
  std::vector<Snapshot> undo_, redo_;
  std::uint64_t revision_ = 0;
};

// One command of the editor's script on `doc`: new LEVEL NAME, level N, name NAME, place KIND X Y,
// select I J... | all | none, move DX DY, moveto I X Y, set I FIELD VALUE, handle I FIELD X Y (the
// field's handle dragged to a point), delete, duplicate, undo, redo. Blank lines and lines from '#' do nothing.
Refusal ApplyCommand(Document& doc, const std::string& line);

// The offset a duplicate is placed at, in world units.
inline constexpr float kDuplicateOffset = 0.5f;

}  // namespace editor
