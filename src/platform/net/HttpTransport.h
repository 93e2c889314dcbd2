#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/MobileBackend.h"

namespace platform {

// One HTTP exchange as the ranking client asks for it.
struct HttpRequest {
  std::string method;  // GET, POST, PUT
  std::string url;     // with its query, already encoded
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;  // sent as it is; none for a GET
  long connectTimeoutMs = 5000;
  long requestTimeoutMs = 10000;
  // An answer larger than this is not read to its end: the exchange fails with kBadAnswer.
  std::size_t maxAnswerBytes = 4u << 20;
};

// What came back: a status and the whole body, or why the exchange did not happen. The error is
// one of kUnreachable ("cannot reach the server (...)"), kTimedOut ("no answer in time (...)") and
// kBadAnswer ("the answer is too large", "the exchange broke off (...)"); an HTTP error status is
// an answer like any other, for the protocol above to read.
struct HttpAnswer {
  std::optional<BackendError> error;
  long status = 0;
  std::string body;
};

// How the ranking client's requests travel. Two kinds exist: a blocking one (libcurl, on the
// desktop's worker thread), whose `done` has run by the time Send returns, and an asynchronous one
// (the browser's fetch), whose `done` runs on the same thread in a later turn of its event loop.
// Either way `done` runs exactly once per Send, unless the transport is destroyed first: then it
// never runs, and the exchanges under way are abandoned.
class HttpTransport {
 public:
  using Done = std::function<void(HttpAnswer)>;
  virtual ~HttpTransport() = default;
  virtual void Send(HttpRequest request, Done done) = 0;
};

}  // namespace platform
