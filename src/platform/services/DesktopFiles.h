#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The user's pictures folder on a desktop: XDG_PICTURES_DIR when set, else what xdg-user-dir
// answers (unless that is the home folder itself, its answer for "not configured"), else
// ~/Pictures. Empty when there is no home either.
std::string UserPicturesFolder();

// Writes `bytes` to a file of its own in `folder` (made, with its parents, when missing): stem +
// extension, or stem-2, stem-3 ... when that name is taken. An existing file is never replaced,
// even by another process writing at the same moment. Returns the path, or nothing with `error`.
std::optional<std::string> WriteNewFile(const std::string& folder, const std::string& stem, const std::string& extension,
                                        std::string_view bytes, std::string& error);

// Starts argv[0] (looked up in PATH) with exactly these arguments, no shell between: nothing in
// them is ever read as a command. Returns the child's id, or -1 with `error`.
int StartProgram(const std::vector<std::string>& argv, std::string& error);
// Runs argv to its end and returns the first line it printed; nothing when it cannot run or fails.
std::optional<std::string> ProgramOutputLine(const std::vector<std::string>& argv);
// Collects the ended ones among `children` (no zombies left), removing them from the list. Each
// that ended is told to `ended`, if given, with whether it exited with status 0.
void ReapEndedPrograms(std::vector<int>& children, const std::function<void(int pid, bool ok)>& ended = {});

}  // namespace platform
