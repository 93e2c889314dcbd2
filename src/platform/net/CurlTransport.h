#pragma once

#include <atomic>

#include "platform/net/HttpTransport.h"

namespace platform {

// HTTP over libcurl, blocking: Send performs the whole exchange and runs `done` before it returns.
// Meant for one worker thread, which alone calls Send; Stop may come from any thread.
class CurlTransport final : public HttpTransport {
 public:
  CurlTransport();
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  void Send(HttpRequest request, Done done) override;
  // Ends the exchange under way at once, and every later one before it starts (each completes with
  // "the exchange broke off").
  void Stop();

 private:
  int Transfer();

  // libcurl's multi and easy handles, kept out of this header; the easy one is made on the thread
  // that sends.
  void* multi_ = nullptr;
  void* curl_ = nullptr;
  std::atomic<bool> stopping_{false};
};

}  // namespace platform
