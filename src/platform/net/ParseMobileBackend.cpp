#include "platform/net/ParseMobileBackend.h"

#include <curl/curl.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "platform/core/Log.h"

namespace platform {

using nlohmann::json;

struct ParseMobileBackend::Request {
  enum class Kind { Create, Update, Find, Count, IssueSeeds, FetchRun } kind = Kind::Find;
  int count = 0;  // seeds asked for
  std::vector<std::string> spent;  // and given back
  std::string className;
  std::string objectId;
  std::map<std::string, CloudValue> fields;
  std::optional<CloudQuery> query;
  // The device store was wiped (a first play) since the identity was last known: this write is the
  // first of a new anonymous user, and the records of the old one stay its own.
  bool newIdentity = false;
};

struct ParseMobileBackend::Outcome {
  std::optional<BackendError> error;
  std::string objectId;
  std::vector<CloudObject> records;
  int count = 0;
  std::vector<IssuedSeed> seeds;
  std::string proof;
  std::optional<Session> signedIn;
};

namespace {

// An answer larger than any board could be is not read to its end.
constexpr std::size_t kMaxAnswerBytes = 4u << 20;

std::string NewUuid() {
  std::random_device device;
  std::uniform_int_distribution<int> byte(0, 255);
  unsigned char b[16];
  for (auto& v : b) v = static_cast<unsigned char>(byte(device));
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 15];
  }
  return out;
}

json FieldsJson(const std::map<std::string, CloudValue>& fields) {
  json body = json::object();
  // Not a structured binding: clang 14 does not let a lambda capture one.
  for (const auto& field : fields) {
    std::visit([&](const auto& v) { body[field.first] = v; }, field.second);
  }
  return body;
}

BackendError BadAnswer(std::string why) { return {BackendError::kBadAnswer, std::move(why)}; }

ParseMobileBackend::Request QueryRequest(ParseMobileBackend::Request::Kind kind, const CloudQuery& query) {
  ParseMobileBackend::Request r;
  r.kind = kind;
  r.className = query.className;
  r.query = query;
  return r;
}

}  // namespace

// Everything that runs on the worker thread: its own curl handle, its copy of the session, the
// queue of requests in and of outcomes out.
struct ParseMobileBackend::Worker {
  struct Job {
    Request request;
    OnMain onMain;
  };
  struct Finished {
    OnMain onMain;
    Outcome outcome;
  };

  Worker(ParseSettings s, std::optional<Session> known) : settings(std::move(s)), session(std::move(known)) {
    while (!settings.serverUrl.empty() && settings.serverUrl.back() == '/') settings.serverUrl.pop_back();
    static std::once_flag global;
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Made before the thread starts, so that stopping can always wake a transfer's wait.
    multi = curl_multi_init();
    thread = std::thread([this] { Run(); });
  }

  ~Worker() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (multi) curl_multi_wakeup(multi);
    thread.join();
    if (multi) curl_multi_cleanup(multi);
  }

  // For a request that needs no exchange: it completes at the next poll like any other.
  void Finish(OnMain onMain, Outcome outcome) {
    {
      std::lock_guard lock(mutex);
      finished.push_back({std::move(onMain), std::move(outcome)});
    }
    answered.notify_all();
  }

  // Whether an answer is waiting for the caller's thread, or one came before `deadline`.
  bool WaitForAnswer(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex);
    return answered.wait_until(lock, deadline, [&] { return !finished.empty(); });
  }

  void Push(Job job) {
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
    }
    wake.notify_one();
  }

  // Finished jobs go back to the caller's thread whole, so that what their completions hold is
  // released there too.
  std::vector<Finished> TakeFinished() {
    std::lock_guard lock(mutex);
    std::vector<Finished> out;
    out.swap(finished);
    return out;
  }

  void Run() {
    if (multi) curl = curl_easy_init();
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !jobs.empty(); });
        if (stopping) break;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      Outcome outcome;
      try {
        outcome = Perform(job.request);
      } catch (const std::exception& e) {
        outcome.error = BadAnswer(std::string("unexpected answer (") + e.what() + ")");
      }
      {
        std::lock_guard lock(mutex);
        finished.push_back({std::move(job.onMain), std::move(outcome)});
      }
      answered.notify_all();
      if (stopping) break;
    }
    if (curl) curl_easy_cleanup(curl);
    // Jobs left behind hold the caller's objects: they are released with the worker, not here.
  }

  struct Answer {
    std::optional<BackendError> error;
    json body;
  };

  static size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    const size_t n = size * count;
    if (body->size() + n > kMaxAnswerBytes) return 0;
    body->append(data, n);
    return n;
  }

  // The one transfer, driven through the multi handle: its wait is a poll that stopping wakes at
  // once, where the easy interface would only notice at its next progress call, up to a second on.
  CURLcode Transfer() {
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (bool done = false; !done && !stopping;) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != curl) continue;
        result = message->data.result;
        done = true;
      }
      if (!done && !stopping && curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
    }
    curl_multi_remove_handle(multi, curl);
    return result;
  }

  std::string Escape(const std::string& text) {
    char* e = curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
  }

  // One HTTP exchange, read as Parse answers: a JSON object, or {"code", "error"} on failure.
  Answer Send(const char* method, const std::string& path, const std::string& query, const json* body,
              bool withSession) {
    Answer answer;
    if (!curl) {
      answer.error = BackendError{BackendError::kUnreachable, "the HTTP client could not start"};
      return answer;
    }
    curl_easy_reset(curl);
    std::string url = settings.serverUrl + path;
    if (!query.empty()) url += "?" + query;
    std::string received;
    std::string payload = body ? body->dump() : std::string();
    char errorText[CURL_ERROR_SIZE] = {0};

    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("X-Parse-Application-Id: " + settings.appId).c_str());
    if (!settings.clientKey.empty()) {
      headers = curl_slist_append(headers, ("X-Parse-Client-Key: " + settings.clientKey).c_str());
    }
    if (withSession && session && !session->token.empty()) {
      headers = curl_slist_append(headers, ("X-Parse-Session-Token: " + session->token).c_str());
    }
    if (body) headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
    if (body) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
    } else {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, settings.requestTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Worker::OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A name still being looked up when the game closes is left to its resolver thread, not waited for.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
#endif

    const CURLcode result = Transfer();
    curl_slist_free_all(headers);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t connectedAfter = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectedAfter);
    const std::string curlText = errorText[0] ? errorText : curl_easy_strerror(result);

    switch (result) {
      case CURLE_OK:
        break;
      case CURLE_OPERATION_TIMEDOUT:
        if (connectedAfter == 0) {
          answer.error = BackendError{BackendError::kUnreachable, "cannot reach the server (" + curlText + ")"};
        } else {
          answer.error = BackendError{BackendError::kTimedOut, "no answer in time (" + curlText + ")"};
        }
        return answer;
      case CURLE_WRITE_ERROR:
        answer.error = BadAnswer("the answer is too large");
        return answer;
      case CURLE_COULDNT_CONNECT:
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_UNSUPPORTED_PROTOCOL:
      case CURLE_URL_MALFORMAT:
        answer.error = BackendError{BackendError::kUnreachable, "cannot reach the server (" + curlText + ")"};
        return answer;
      default:
        answer.error = BadAnswer("the exchange broke off (" + curlText + ")");
        return answer;
    }

    json parsed = json::parse(received, nullptr, false);
    const bool isObject = parsed.is_object();
    if (status >= 400) {
      if (isObject && parsed.contains("code") && parsed["code"].is_number_integer()) {
        const int code = parsed["code"].get<int>();
        std::string text = parsed.contains("error") && parsed["error"].is_string() ? parsed["error"].get<std::string>() : "";
        answer.error = BackendError{code, "Parse error " + std::to_string(code) + (text.empty() ? "" : ": " + text)};
      } else {
        std::string text = isObject && parsed.contains("error") && parsed["error"].is_string()
                               ? ": " + parsed["error"].get<std::string>()
                               : "";
        answer.error = BadAnswer("HTTP " + std::to_string(status) + text);
      }
      return answer;
    }
    if (status < 200 || status >= 300) {
      answer.error = BadAnswer("unexpected HTTP " + std::to_string(status));
      return answer;
    }
    if (parsed.is_discarded()) {
      answer.error = BadAnswer("the answer is not JSON");
      return answer;
    }
    if (!isObject) {
      answer.error = BadAnswer("the answer is not a JSON object");
      return answer;
    }
    answer.body = std::move(parsed);
    return answer;
  }

  // Signs the installation in as its anonymous user (made on first use), keeping the same auth id
  // so that the records it owns stay its own.
  std::optional<BackendError> SignIn(Outcome& outcome) {
    Session next;
    next.authId = session && !session->authId.empty() ? session->authId : NewUuid();
    const json body = {{"authData", {{"anonymous", {{"id", next.authId}}}}}};
    Answer a = Send("POST", "/users", "", &body, false);
    if (a.error) {
      a.error->message = "sign-in failed: " + a.error->message;
      return a.error;
    }
    const json& b = a.body;
    if (!b.contains("sessionToken") || !b["sessionToken"].is_string() || !b.contains("objectId") ||
        !b["objectId"].is_string() || b["sessionToken"].get<std::string>().empty()) {
      return BadAnswer("sign-in failed: the answer has no session");
    }
    next.token = b["sessionToken"].get<std::string>();
    next.userId = b["objectId"].get<std::string>();
    session = next;
    outcome.signedIn = next;
    return std::nullopt;
  }

  // A write on behalf of the signed-in user: signs in first when there is no session yet, and once
  // more when the server has forgotten it.
  Answer SendSigned(const char* method, const std::string& path, const json& body, Outcome& outcome) {
    if (!session || session->token.empty()) {
      if (auto e = SignIn(outcome)) return {e, {}};
    }
    json sent = body;
    AddAcl(sent, method);
    Answer a = Send(method, path, "", &sent, true);
    if (a.error && a.error->code == kInvalidSession) {
      session->token.clear();
      if (auto e = SignIn(outcome)) return {e, {}};
      sent = body;
      AddAcl(sent, method);
      a = Send(method, path, "", &sent, true);
    }
    return a;
  }

  // A new record may be read by anyone and changed by its owner only.
  void AddAcl(json& body, const char* method) const {
    if (std::string(method) != "POST") return;
    body["ACL"] = {{"*", {{"read", true}}}, {session->userId, {{"write", true}}}};
  }

  std::string QueryString(const CloudQuery& q, bool counting) {
    std::string out;
    auto add = [&](const char* key, const std::string& value) {
      if (!out.empty()) out += '&';
      out += key;
      out += '=';
      out += Escape(value);
    };
    if (!q.greaterField.empty()) {
      add("where", json{{q.greaterField, {{"$gt", q.greaterThan}}}}.dump());
    }
    if (counting) {
      add("count", "1");
      add("limit", "0");
      return out;
    }
    if (!q.orderField.empty()) add("order", (q.descending ? "-" : "") + q.orderField);
    if (q.limit > 0) add("limit", std::to_string(q.limit));
    if (!settings.findKeys.empty()) add("keys", settings.findKeys);
    return out;
  }

  static std::optional<CloudObject> Record(const std::string& className, const json& r) {
    if (!r.is_object() || !r.contains("objectId") || !r["objectId"].is_string()) return std::nullopt;
    CloudObject object(className);
    object.SetObjectId(r["objectId"].get<std::string>());
    for (const auto& [key, value] : r.items()) {
      if (key == "objectId" || key == "createdAt" || key == "updatedAt" || key == "ACL" || key == "className") continue;
      if (value.is_string()) {
        object.Set(key, value.get<std::string>());
      } else if (value.is_number()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d >= INT32_MIN && d <= INT32_MAX) object.Set(key, static_cast<std::int32_t>(d));
      }
    }
    object.MarkSaved();
    return object;
  }

  Outcome Perform(const Request& r) {
    Outcome outcome;
    const std::string classPath = "/classes/" + Escape(r.className);
    if (r.newIdentity) session.reset();
    switch (r.kind) {
      case Request::Kind::Create: {
        Answer a = SendSigned("POST", classPath, FieldsJson(r.fields), outcome);
        if (a.error) {
          outcome.error = a.error;
        } else if (!a.body.contains("objectId") || !a.body["objectId"].is_string() ||
                   a.body["objectId"].get<std::string>().empty()) {
          outcome.error = BadAnswer("the answer names no new record");
        } else {
          outcome.objectId = a.body["objectId"].get<std::string>();
        }
        break;
      }
      case Request::Kind::Update: {
        Answer a = SendSigned("PUT", classPath + "/" + Escape(r.objectId), FieldsJson(r.fields), outcome);
        outcome.error = a.error;
        break;
      }
      case Request::Kind::Find: {
        Answer a = Send("GET", classPath, QueryString(*r.query, false), nullptr, false);
        if (a.error) {
          outcome.error = a.error;
          break;
        }
        if (!a.body.contains("results") || !a.body["results"].is_array()) {
          outcome.error = BadAnswer("the answer has no list of records");
          break;
        }
        for (const json& item : a.body["results"]) {
          auto record = Record(r.className, item);
          if (!record) {
            outcome.error = BadAnswer("a record in the answer has no identifier");
            outcome.records.clear();
            break;
          }
          outcome.records.push_back(std::move(*record));
        }
        break;
      }
      case Request::Kind::IssueSeeds: {
        Answer a = SendSigned("POST", "/functions/issueSeeds", json{{"count", r.count}, {"spent", r.spent}}, outcome);
        if (a.error) {
          outcome.error = a.error;
          break;
        }
        const json* result = a.body.contains("result") ? &a.body["result"] : nullptr;
        if (!result || !result->is_array()) {
          outcome.error = BadAnswer("the answer has no list of seeds");
          break;
        }
        for (const json& item : *result) {
          IssuedSeed seed;
          const bool shaped = item.is_object() && item.contains("id") && item["id"].is_string() && item.contains("seed") &&
                              item["seed"].is_string() && !item["id"].get_ref<const std::string&>().empty();
          const std::string digits = shaped ? item["seed"].get<std::string>() : "";
          const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), seed.value);
          if (!shaped || read.ec != std::errc() || read.ptr != digits.data() + digits.size() ||
              item["id"].get_ref<const std::string&>().size() > 64) {
            outcome.error = BadAnswer("a seed in the answer is not one");
            outcome.seeds.clear();
            break;
          }
          seed.id = item["id"].get<std::string>();
          outcome.seeds.push_back(std::move(seed));
        }
        break;
      }
      case Request::Kind::FetchRun: {
        Answer a = Send("GET", "/classes/Run/" + Escape(r.objectId), "keys=proof", nullptr, false);
        if (a.error) {
          outcome.error = a.error;
        } else if (!a.body.contains("proof") || !a.body["proof"].is_string()) {
          outcome.error = BadAnswer("the run has no proof");
        } else {
          outcome.proof = a.body["proof"].get<std::string>();
        }
        break;
      }
      case Request::Kind::Count: {
        Answer a = Send("GET", classPath, QueryString(*r.query, true), nullptr, false);
        if (a.error) {
          outcome.error = a.error;
        } else if (!a.body.contains("count") || !a.body["count"].is_number_integer() ||
                   a.body["count"].get<long long>() < 0) {
          outcome.error = BadAnswer("the answer has no count");
        } else {
          outcome.count = static_cast<int>(std::min<long long>(a.body["count"].get<long long>(), INT_MAX));
        }
        break;
      }
    }
    return outcome;
  }

  static constexpr int kInvalidSession = 209;

  ParseSettings settings;
  std::optional<Session> session;  // the worker's own copy
  CURLM* multi = nullptr;
  CURL* curl = nullptr;  // the worker's alone

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable answered;
  std::deque<Job> jobs;
  std::vector<Finished> finished;
  std::atomic<bool> stopping{false};
  std::thread thread;
};

ParseMobileBackend::ParseMobileBackend(ParseSettings settings, KeyValueStore& store) : store_(store) {
  auto authId = store_.GetString(kParseAuthIdKey);
  if (authId && !authId->empty()) {
    session_ = Session{*authId, store_.GetString(kParseSessionKey).value_or(""),
                       store_.GetString(kParseUserIdKey).value_or("")};
    // A session without the user it belongs to cannot write an ACL: sign in again.
    if (session_->userId.empty()) session_->token.clear();
  }
  worker_ = std::make_unique<Worker>(std::move(settings), session_);
}

ParseMobileBackend::~ParseMobileBackend() = default;

void ParseMobileBackend::Submit(Request request, OnMain onMain) {
  ++pending_;
  // An update that changes nothing has nothing to send.
  if (request.kind == Request::Kind::Update && request.fields.empty()) {
    worker_->Finish(std::move(onMain), Outcome{});
    return;
  }
  worker_->Push({std::move(request), std::move(onMain)});
}

void ParseMobileBackend::Report(const std::string& what, const BackendError& error) {
  // That the board cannot check a best's run, now or of this version, is the ranking's to tell,
  // with what becomes of the best.
  if (error.code == BackendError::kUnknownVersion || error.code == BackendError::kCannotCheck) return;
  Log::Warning("ranking server: " + what + " failed: " + error.message);
}

void ParseMobileBackend::Remember(const Session& session) {
  session_ = session;
  store_.SetString(kParseAuthIdKey, session.authId);
  store_.SetString(kParseSessionKey, session.token);
  store_.SetString(kParseUserIdKey, session.userId);
}

void ParseMobileBackend::Save(std::shared_ptr<CloudObject> object, SaveDone done) {
  if (!object) return;
  if (auto it = creating_.find(object.get()); it != creating_.end()) {
    ++pending_;
    it->second.emplace_back(std::move(object), std::move(done));
    return;
  }
  Request r;
  r.className = object->className();
  r.objectId = object->objectId();
  r.fields = object->changed();
  const bool create = r.objectId.empty();
  r.kind = create ? Request::Kind::Create : Request::Kind::Update;
  if (session_ && !store_.Has(kParseAuthIdKey)) {
    session_.reset();
    r.newIdentity = true;
  }
  const std::string what = create ? "create " + r.className : "update " + r.className + " " + r.objectId;
  if (create) creating_[object.get()];
  auto sent = r.fields;
  Submit(std::move(r), [this, object, sent = std::move(sent), done = std::move(done), create, what](Outcome& o) {
    if (o.error) {
      Report(what, *o.error);
    } else {
      if (create) object->SetObjectId(o.objectId);
      // Fields set again while the request was away still count as unsent.
      if (object->changed() == sent) object->MarkSaved();
    }
    if (done) done(o.error);
    if (!create) return;
    auto waiting = std::move(creating_[object.get()]);
    creating_.erase(object.get());
    for (auto& [obj, again] : waiting) {
      --pending_;
      Save(std::move(obj), std::move(again));
    }
  });
}

void ParseMobileBackend::Find(const CloudQuery& query, FindDone done) {
  Submit(QueryRequest(Request::Kind::Find, query), [this, done = std::move(done), cls = query.className](Outcome& o) {
    if (o.error) Report("find " + cls, *o.error);
    if (done) done(std::move(o.records), o.error);
  });
}

void ParseMobileBackend::Count(const CloudQuery& query, CountDone done) {
  Submit(QueryRequest(Request::Kind::Count, query), [this, done = std::move(done), cls = query.className](Outcome& o) {
    if (o.error) Report("count " + cls, *o.error);
    if (done) done(o.error ? 0 : o.count, o.error);
  });
}

void ParseMobileBackend::IssueSeeds(int count, const std::vector<std::string>& spent, SeedsDone done) {
  Request r;
  r.kind = Request::Kind::IssueSeeds;
  r.count = count;
  r.spent = spent;
  if (session_ && !store_.Has(kParseAuthIdKey)) {
    session_.reset();
    r.newIdentity = true;
  }
  Submit(std::move(r), [this, done = std::move(done)](Outcome& o) {
    if (o.error) Report("issue seeds", *o.error);
    if (done) done(std::move(o.seeds), o.error);
  });
}

void ParseMobileBackend::FetchRun(const std::string& runId, RunDone done) {
  Request r;
  r.kind = Request::Kind::FetchRun;
  r.objectId = runId;
  Submit(std::move(r), [this, runId, done = std::move(done)](Outcome& o) {
    if (o.error) Report("fetch run " + runId, *o.error);
    if (done) done(std::move(o.proof), o.error);
  });
}

void ParseMobileBackend::Poll() {
  auto finished = worker_->TakeFinished();
  for (auto& f : finished) {
    --pending_;
    if (f.outcome.signedIn) Remember(*f.outcome.signedIn);
    try {
      f.onMain(f.outcome);
    } catch (const std::exception& e) {
      Log::Error(std::string("a ranking completion failed: ") + e.what());
    }
  }
}

void ParseMobileBackend::Finish(std::chrono::milliseconds budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  for (;;) {
    Poll();
    if (pending_ <= 0) return;
    if (!worker_->WaitForAnswer(deadline)) break;
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", std::chrono::duration<double>(budget).count());
  Log::Warning("ranking server: " + std::to_string(pending_) + (pending_ == 1 ? " request" : " requests") +
               " dropped at shutdown: no answer within " + seconds + " s");
}

ParseSettings ParseSettingsFrom(std::string serverUrl, std::string appId, std::string clientKey) {
  ParseSettings s;
  s.serverUrl = std::move(serverUrl);
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
  };
  s.appId = appId.empty() ? env("PLIMBO_PARSE_APP_ID") : std::move(appId);
  s.clientKey = clientKey.empty() ? env("PLIMBO_PARSE_CLIENT_KEY") : std::move(clientKey);
  return s;
}

}  // namespace platform
