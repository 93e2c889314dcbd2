#pragma once

#include <sqlite3.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Harness.h"

// A small file system of its own (tmpfs), for the failures a real disk shows rarely: no room left,
// or no writes at all. Mounting needs the right to (root, as CI runs); without it `mounted()` is
// false and a test skips.
class ScratchDisk {
 public:
  explicit ScratchDisk(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    mounted_ = ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~ScratchDisk() {
    if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
  }
  ScratchDisk(const ScratchDisk&) = delete;
  ScratchDisk& operator=(const ScratchDisk&) = delete;

  bool mounted() const { return mounted_; }
  std::string File(const std::string& name) const { return folder_.File(name); }
  std::string path() const { return folder_.path(); }

  // Takes every byte that is left, so that the next write that needs room fails.
  void Fill() const {
    std::ofstream filler(File("filler"), std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  // No write of any kind from here on, root's included.
  bool MakeReadOnly() const {
    return ::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  TempFolder folder_{"plimbo-disk"};
  bool mounted_ = false;
};

// Every file below a folder with its size and a digest of its bytes: what a test compares before
// and after to show that nothing was moved, replaced or changed.
inline std::map<std::string, std::string> FolderContents(const std::string& folder) {
  std::map<std::string, std::string> contents;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = std::filesystem::relative(it->path(), folder).generic_string();
    if (it->is_directory()) {
      contents[name + "/"] = "";
      continue;
    }
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string all = bytes.str();
    contents[name] = std::to_string(all.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(all));
  }
  return contents;
}

// Another program's connection to an SQLite file, holding the lock its statement takes (say
// "BEGIN IMMEDIATE", or "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE") until Release.
class LockHolder {
 public:
  LockHolder(const std::string& path, const char* lock) {
    ok_ = sqlite3_open(path.c_str(), &db_) == SQLITE_OK && Take(lock);
  }
  ~LockHolder() {
    Release();
    sqlite3_close(db_);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool ok() const { return ok_; }
  bool Take(const char* lock) { return sqlite3_exec(db_, lock, nullptr, nullptr, nullptr) == SQLITE_OK; }
  void Release() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
  bool ok_ = false;
};
