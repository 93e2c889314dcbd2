/*
 * Performs one HTTP exchange per Send and turns curl's result into an HttpAnswer. Send sets the
 * options on a reused easy handle, Transfer drives it to its end through the multi handle, and
 * OnData gathers the body into a local of Send on the way. Stop shares only the stop flag and the
 * multi handle with the sending thread. The destructor frees both handles, so no Send may still be
 * running by then.
 */
#include "platform/net/CurlTransport.h"

#include <curl/curl.h>

#include <mutex>
#include <string>

namespace platform {

namespace {

struct Received {
  std::string body;
  std::size_t cap = 0;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* received = static_cast<Received*>(user);
  const size_t n = size * count;
  // Taking fewer bytes than offered makes curl end the transfer with CURLE_WRITE_ERROR, which Send
  // reports as too large. With a cap of 10 and 8 bytes held, a piece of 2 fits and one of 3 is
  // refused.
  if (received->body.size() + n > received->cap) return 0;
  received->body.append(data, n);
  return n;
}

}  // namespace

CurlTransport::CurlTransport() {
  static std::once_flag global;
  std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  // Made before the worker starts, so that stopping can always wake a transfer's wait.
  multi_ = curl_multi_init();
}

CurlTransport::~CurlTransport() {
  if (curl_) curl_easy_cleanup(curl_);
  if (multi_) curl_multi_cleanup(multi_);
}

void CurlTransport::Stop() {
  // Set before the wake-up, so that a woken Transfer finds it and leaves its loop; it is never
  // cleared, which ends later exchanges too.
  stopping_ = true;
  if (multi_) curl_multi_wakeup(multi_);
}

// The one transfer, driven through the multi handle: its wait is a poll that stopping wakes at
// once, where the easy interface would only notice at its next progress call, up to a second on.
int CurlTransport::Transfer() {
  if (curl_multi_add_handle(multi_, curl_) != CURLM_OK) return CURLE_FAILED_INIT;
  // Stands when stopping ends the loop before curl reports a result; Send's default case then says
  // the exchange broke off.
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  for (bool done = false; !done && !stopping_;) {
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE || message->easy_handle != curl_) continue;
      result = message->data.result;
      done = true;
    }
    // A wake-up sent just before this poll is not lost: curl keeps it for the next poll, which
    // then returns at once.
    if (!done && !stopping_ && curl_multi_poll(multi_, nullptr, 0, 1000, nullptr) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
  }
  // Detached on every way out of the loop, so that the next Send can add the same handle again.
  curl_multi_remove_handle(multi_, curl_);
  return result;
}

void CurlTransport::Send(HttpRequest request, Done done) {
  HttpAnswer answer;
  if (multi_ && !curl_) curl_ = curl_easy_init();
  if (!curl_) {
    answer.error = BackendError{BackendError::kUnreachable, "the HTTP client could not start"};
    done(std::move(answer));
    return;
  }
  CURL* curl = curl_;
  // Clears the last exchange's options, among them pointers to locals of a Send that has returned.
  curl_easy_reset(curl);
  Received received;
  received.cap = request.maxAnswerBytes;
  char errorText[CURL_ERROR_SIZE] = {0};

  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  // An empty value removes the header, so curl does not hold back a larger body waiting for a "100
  // Continue".
  headers = curl_slist_append(headers, "Expect:");

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.body) {
    // curl keeps only the pointer, so request must outlive Transfer; the explicit size lets a body
    // contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body->size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.requestTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
#if LIBCURL_VERSION_NUM >= 0x075700
  // A name still being looked up when the game closes is left to its resolver thread, not waited for.
  curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
#endif

  const auto result = static_cast<CURLcode>(Transfer());
  curl_slist_free_all(headers);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_off_t connectedAfter = 0;
  curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectedAfter);
  const std::string curlText = errorText[0] ? errorText : curl_easy_strerror(result);

  switch (result) {
    case CURLE_OK:
      answer.body = std::move(received.body);
      break;
    case CURLE_OPERATION_TIMEDOUT:
      // Still zero when no connection was made. Connected after 40 ms and then silent until the
      // 10000 ms limit, it holds 40000 microseconds and the error is kTimedOut.
      if (connectedAfter == 0) {
        answer.error = BackendError{BackendError::kUnreachable, "cannot reach the server (" + curlText + ")"};
      } else {
        answer.error = BackendError{BackendError::kTimedOut, "no answer in time (" + curlText + ")"};
      }
      break;
    case CURLE_WRITE_ERROR:
      answer.error = BackendError{BackendError::kBadAnswer, "the answer is too large"};
      break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      answer.error = BackendError{BackendError::kUnreachable, "cannot reach the server (" + curlText + ")"};
      break;
    default:
      answer.error = BackendError{BackendError::kBadAnswer, "the exchange broke off (" + curlText + ")"};
      break;
  }
  // A failed exchange may already have received a status, such as 200 before a body over the cap;
  // it must not pass for an answer.
  if (answer.error) answer.status = 0;
  done(std::move(answer));
}

}  // namespace platform
