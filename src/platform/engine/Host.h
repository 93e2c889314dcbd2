#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/services/KeyValueStore.h"

// What the program needs of whatever runs it: a desktop process, or a browser page.
namespace platform::host {

// Calls `frame` once per displayed frame until it returns false. On a desktop this is a plain loop
// that returns when the frame says so. In a browser the page's animation frames call it and the
// call never returns: it unwinds to the page, leaving the callers' stack frames in place so that
// their objects live on for the frames. That holds only while every caller up to main() calls it
// through functions that cannot throw (noexcept), since a caller that could catch would take its
// stack frame back on the way.
void RunFrameLoop(const std::function<bool()>& frame) noexcept;

// The store as the host keeps it between visits. A desktop's SQLite file is durable by itself; a
// page copies its data folder to the browser's storage after every write, and when the browser
// keeps nothing (private browsing) says so once and plays on with this session's data.
std::unique_ptr<KeyValueStore> KeepWrites(std::unique_ptr<KeyValueStore> store);

// Files in the data folder changed outside the store (the embedded ranking's own file, the log):
// a page copies the folder to the browser's storage soon; a desktop's files are already on disk.
void DataFolderChanged();

// A page shows the run's figures (one JSON object) to its scripts; a desktop has nobody to show.
bool WantsFigures();
void PublishFigures(const std::string& json);

}  // namespace platform::host
