#include "platform/web/FetchTransport.h"

#include <emscripten.h>

#include <cstdlib>
#include <exception>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Log.h"

namespace {

// How an exchange ended, as the script below tells it.
enum FetchEnd { kAnswered = 0, kUnreachable = 1, kTimedOut = 2, kTooLarge = 3, kBrokeOff = 4 };

}  // namespace

// Starts one exchange; its end comes back through plimbo_fetch_done with `id`, unless it is
// aborted first. The answer is read in pieces so that one past `maxBytes` is never held whole.
// Credentials stay home: the ranking's identity is its session header, never a cookie.
EM_JS(void, plimbo_fetch_start,
      (int id, const char* method, const char* url, const char* headers, const char* body, int bodyLength, int hasBody,
       double timeoutMs, double maxBytes),
      {
        var fetches = Module["plimboFetches"] || (Module["plimboFetches"] = {});
        var controller = new AbortController();
        var entry = { controller : controller, timer : 0, why : "", answered : false };
        fetches[id] = entry;
        var end = function(kind, status, data) {
          if (fetches[id] !== entry) return;
          delete fetches[id];
          clearTimeout(entry.timer);
          var bytes = typeof data === "string" ? new TextEncoder().encode(data) : data;
          var ptr = Module["_plimbo_fetch_buffer"](bytes.length);
          HEAPU8.set(bytes, ptr);
          Module["_plimbo_fetch_done"](id, kind, status, ptr, bytes.length);
        };
        var seconds = function(ms) { return (ms / 1000) + " s"; };
        entry.timer = setTimeout(function() {
          entry.why = "timeout";
          controller.abort();
        }, timeoutMs);
        var init = {
          method : UTF8ToString(method),
          headers : JSON.parse(UTF8ToString(headers)),
          signal : controller.signal,
          credentials : "omit",
          cache : "no-store",
          redirect : "manual"
        };
        if (hasBody) init.body = HEAPU8.slice(body, body + bodyLength);
        var tooLarge = function() {
          entry.why = "large";
          controller.abort();
          end(3, 0, "");
        };
        fetch(UTF8ToString(url), init)
            .then(function(response) {
              entry.answered = true;
              if (response.type === "opaqueredirect") {
                end(4, 0, "a redirect, which the client does not follow");
                return;
              }
              if (Number(response.headers.get("Content-Length")) > maxBytes) return tooLarge();
              var reader = response.body.getReader();
              var parts = [];
              var total = 0;
              var pump = function() {
                return reader.read().then(function(step) {
                  if (step.done) {
                    var all = new Uint8Array(total);
                    var at = 0;
                    parts.forEach(function(p) {
                      all.set(p, at);
                      at += p.length;
                    });
                    end(0, response.status, all);
                    return;
                  }
                  total += step.value.length;
                  if (total > maxBytes) return tooLarge();
                  parts.push(step.value);
                  return pump();
                });
              };
              return pump();
            })
            .catch(function(error) {
              var text = String(error && error.message ? error.message : error);
              if (entry.why === "timeout") {
                end(2, 0, "no answer within " + seconds(timeoutMs));
              } else if (entry.why === "large") {
                end(3, 0, "");
              } else if (entry.answered) {
                end(4, 0, text);
              } else {
                // The page is not told why: refused, offline, a name that does not resolve, or an
                // origin the server does not answer all look the same.
                end(1, 0, text + ": the server is down, the network is off, or it does not answer this page");
              }
            });
      });

// Forgets an exchange: its end, whenever it comes, is never told.
EM_JS(void, plimbo_fetch_abort, (int id), {
  var fetches = Module["plimboFetches"] || {};
  var entry = fetches[id];
  if (!entry) return;
  delete fetches[id];
  clearTimeout(entry.timer);
  entry.controller.abort();
});

namespace platform {

namespace {

class FetchTransport;

struct Pending {
  FetchTransport* owner;
  HttpTransport::Done done;
};

// Every exchange under way in the page, by the id its script knows it by.
std::map<int, Pending>& Exchanges() {
  static std::map<int, Pending> exchanges;
  return exchanges;
}

class FetchTransport final : public HttpTransport {
 public:
  ~FetchTransport() override {
    auto& exchanges = Exchanges();
    for (auto it = exchanges.begin(); it != exchanges.end();) {
      if (it->second.owner != this) {
        ++it;
        continue;
      }
      plimbo_fetch_abort(it->first);
      it = exchanges.erase(it);
    }
  }

  void Send(HttpRequest request, Done done) override {
    static int lastId = 0;
    const int id = ++lastId;
    Exchanges()[id] = Pending{this, std::move(done)};
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& header : request.headers) headers[header.first] = header.second;
    const std::string body = request.body.value_or("");
    plimbo_fetch_start(id, request.method.c_str(), request.url.c_str(), headers.dump().c_str(), body.data(),
                       static_cast<int>(body.size()), request.body ? 1 : 0, static_cast<double>(request.requestTimeoutMs),
                       static_cast<double>(request.maxAnswerBytes));
  }
};

}  // namespace

std::unique_ptr<HttpTransport> MakeFetchTransport() { return std::make_unique<FetchTransport>(); }

}  // namespace platform

extern "C" {

// Room for what an exchange brought, which plimbo_fetch_done takes back.
EMSCRIPTEN_KEEPALIVE char* plimbo_fetch_buffer(int size) { return static_cast<char*>(std::malloc(size > 0 ? size : 1)); }

// An exchange's end, from the page's script: between frames, on the page's one thread.
EMSCRIPTEN_KEEPALIVE void plimbo_fetch_done(int id, int end, int status, char* data, int length) {
  using platform::BackendError;
  std::string text(data, static_cast<std::size_t>(length > 0 ? length : 0));
  std::free(data);
  auto& exchanges = platform::Exchanges();
  auto it = exchanges.find(id);
  if (it == exchanges.end()) return;
  platform::HttpTransport::Done done = std::move(it->second.done);
  exchanges.erase(it);

  platform::HttpAnswer answer;
  switch (end) {
    case kAnswered:
      answer.status = status;
      answer.body = std::move(text);
      break;
    case kUnreachable:
      answer.error = BackendError{BackendError::kUnreachable, "cannot reach the server (" + text + ")"};
      break;
    case kTimedOut:
      answer.error = BackendError{BackendError::kTimedOut, "no answer in time (" + text + ")"};
      break;
    case kTooLarge:
      answer.error = BackendError{BackendError::kBadAnswer, "the answer is too large"};
      break;
    default:
      answer.error = BackendError{BackendError::kBadAnswer, "the exchange broke off (" + text + ")"};
      break;
  }
  // Nothing may unwind into the page's script.
  try {
    done(std::move(answer));
  } catch (const std::exception& e) {
    platform::Log::Error(std::string("a ranking exchange failed: ") + e.what());
  } catch (...) {
    platform::Log::Error("a ranking exchange failed");
  }
}

}  // extern "C"
