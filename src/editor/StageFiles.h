#pragma once

// Stage files on disk: found through the stage index (Data/AllStageData.json names the folder
// every stage of the course is read from), and written whole or not at all.

#include <string>
#include <vector>

#include "editor/StageDocument.h"

namespace editor {

// The stage folder the index of `assets` names. Throws naming the index when it cannot be read.
std::string StageFolder(const std::string& assets);
std::string StageFile(const std::string& assets, const std::string& name);
// The names of the stages in the folder, sorted.
std::vector<std::string> StageNames(const std::string& assets);
// Throws naming the file and the entry at fault.
Stage LoadStage(const std::string& assets, const std::string& name);
// The named stage, or a new one of that name at level 1 when the folder has none; an empty name
// starts an unnamed one.
Document OpenDocument(const std::string& assets, const std::string& name);
// Writes the stage as `name`.json: a temporary file beside it, flushed to disk, then renamed over
// it, so that a failure leaves the old file as it was. The folder is the course's own, so a new
// stage is in the course from the next run on. Returns why it failed, or empty.
std::string SaveStage(const std::string& assets, const Stage& stage);

}  // namespace editor
