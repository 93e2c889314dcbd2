#pragma once

#include "stage/StageData.h"

// The gimmick templates that stage data may name, by object name.
class GimmickList {
 public:
  static constexpr const char* kPath = "Data/GimmickList";
  // The loaded "Data/GimmickList", loaded at first use and again once the asset store changes;
  // null when the asset is missing or is not a gimmick list.
  static GimmickList* Instance();
  // The one template of exactly this (case-sensitive) name; throws for none or several.
  const platform::Template& FindGimmickByName(const std::string& gimmickName) const;

  std::vector<std::string> gimmickList;
};
