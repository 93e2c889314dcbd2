#pragma once

// Handles on a selected obstacle: small squares standing where a size or an angle of the kind
// shows at the obstacle's start, each tied to one field. A handle dragged to a point gives the
// field's new text, which goes through the document's own `set`, so that a drag is refused
// exactly where typing the value into the panel is.

#include <optional>
#include <string>
#include <vector>

#include "editor/StageDocument.h"
#include "platform/core/Math.h"

namespace editor {

struct Handle {
  // How a point maps to the field, seen from the obstacle's position: its distance along `axis`,
  // or its angle from `axis` in degrees, counter-clockwise; either times `scale` (a width centred
  // on the obstacle is twice its half, a heading counted clockwise is the angle negated).
  enum class Kind { Length, Angle };
  std::string field;
  Kind kind = Kind::Length;
  platform::Vec2 at;    // where the handle stands, in world units
  platform::Vec2 axis;  // a unit direction
  float scale = 1;
};

// The handles of `o`'s kind, placed by its current fields; none for a kind without any, or for a
// list its kind cannot read.
std::vector<Handle> HandlesOf(const Obstacle& o);
// The handle of `o` tied to `field`, if its kind has one.
std::optional<Handle> FindHandle(const Obstacle& o, const std::string& field);

// The field's text when `handle` of `o` is dragged to `to`: lengths to a twentieth of a unit, angles
// to a whole degree. Out of the field's range as it may be: the document refuses that.
std::string HandleValue(const Obstacle& o, const Handle& handle, platform::Vec2 to);

// Drags obstacle `index`'s handle of `field` to `to`: one undoable `set`, or a refusal naming the
// range, and the stage stays as it was.
Refusal DragHandle(Document& doc, std::size_t index, const std::string& field, platform::Vec2 to);

}  // namespace editor
