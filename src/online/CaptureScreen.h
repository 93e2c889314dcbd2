#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Captures the screen for sharing: the frame after the request goes to screenshot.png in the data
// folder.
// The file changes some time after the request (once the frame is drawn and written), so every
// request has a number, and the number of the newest capture written is kept: a share that wants
// this very screen waits until that number has reached its own.
class CaptureScreen {
 public:
  // Returns the request's number, or 0 when there is no data folder to keep a capture in.
  static std::uint64_t Capture();
  // The same for a screen still coming up (the result screen fading in): the frame taken is the
  // first drawn once `seconds` of real time have passed, or the frame of the player's next press
  // or key if that comes first, so the picture shows what the player saw before acting.
  static std::uint64_t CaptureWhenSettled(float seconds);
  // The number of the newest request, written or not.
  static std::uint64_t LastRequested() { return requested_.load(std::memory_order_acquire); }
  static std::string ScreenshotPath();
  // The number of the newest request whose file is complete on disk (or that will never be
  // written: its engine ended first). Safe from any thread: the file may be written off the main
  // thread.
  static std::uint64_t LastWritten() { return written_.load(std::memory_order_acquire); }

 private:
  static void Written(std::uint64_t number);
  static inline std::atomic<std::uint64_t> requested_{0};
  static inline std::atomic<std::uint64_t> written_{0};
};
