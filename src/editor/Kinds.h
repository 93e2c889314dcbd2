#pragma once

// The obstacle kinds as the editor sees them: each kind's parameter fields (name, type, range,
// unit) described by the kind's own field table, the one its Init reads with, so that the editor
// refuses exactly what a stage load refuses and never carries a second copy of the ranges.

#include <memory>
#include <optional>
#include <string>
#include <vector>

class StageGimmick;

namespace editor {

enum class FieldType { Bool, Int, Float };

struct FieldInfo {
  std::string name;
  FieldType type = FieldType::Float;
  std::optional<double> min, max;
  std::string unit;
  // The range as a person reads it: "1 to 360 bars", "any"; in Japanese "1〜360 本".
  std::string RangeText(bool japanese = false) const;
};

struct KindInfo {
  std::string name;
  std::vector<FieldInfo> fields;
  // A list a freshly placed obstacle starts with: visible, moving and accepted by the kind.
  std::vector<std::string> starter;
  // Index of the field called `field`, if any.
  std::optional<std::size_t> FieldIndex(const std::string& field) const;
};

// Every kind a stage may name, in palette order.
const std::vector<KindInfo>& Kinds();
const KindInfo* FindKind(const std::string& name);

// A bare gimmick of the kind (no object, no looks): for reading and writing parameter lists.
std::unique_ptr<StageGimmick> MakeGimmick(const std::string& kind);

// The list as the kind writes it back: read by the kind's Init, written by its GetInitData, so
// that numbers take the one text form the loader reads. Throws what Init throws.
std::vector<std::string> Canonical(const std::string& kind, const std::vector<std::string>& list);

}  // namespace editor
