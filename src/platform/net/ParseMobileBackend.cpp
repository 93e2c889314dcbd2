#include "platform/net/ParseMobileBackend.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>

#include "platform/core/Log.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/FetchTransport.h"
#else
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/net/CurlTransport.h"
#endif

namespace platform {

// Where the requests are performed, one after the other, and where their outcomes wait for Poll.
struct ParseMobileBackend::Runner {
  using OnMain = ParseMobileBackend::OnMain;
  struct Job {
    ParseRequest request;
    OnMain onMain;
  };
  struct Finished {
    OnMain onMain;
    ParseOutcome outcome;
  };
  virtual ~Runner() = default;
  virtual void Push(Job job) = 0;
  // For a request that needs no exchange: it completes at the next poll like any other.
  virtual void Finish(OnMain onMain, ParseOutcome outcome) = 0;
  // Finished jobs go back to the caller's thread whole, so that what their completions hold is
  // released there too.
  virtual std::vector<Finished> TakeFinished() = 0;
  // Whether an answer is waiting for the caller's thread, or one came before `deadline`. A runner
  // on the caller's own thread cannot wait: its answers come only once the caller returns.
  virtual bool WaitForAnswer(std::chrono::steady_clock::time_point deadline) = 0;
  virtual bool canWait() const = 0;
};

namespace {

// On the caller's thread, over an asynchronous transport: the next request starts as the last one's
// answer comes in.
struct CallerThreadRunner final : ParseMobileBackend::Runner {
  CallerThreadRunner(ParseSettings settings, std::optional<ParseSession> known, std::unique_ptr<HttpTransport> t)
      : transport(std::move(t)), client(std::move(settings), std::move(known), *transport) {}

  void Push(Job job) override {
    jobs.push_back(std::move(job));
    Next();
  }
  void Finish(OnMain onMain, ParseOutcome outcome) override { finished.push_back({std::move(onMain), std::move(outcome)}); }
  std::vector<Finished> TakeFinished() override {
    std::vector<Finished> out;
    out.swap(finished);
    return out;
  }
  bool WaitForAnswer(std::chrono::steady_clock::time_point) override { return !finished.empty(); }
  bool canWait() const override { return false; }

  void Next() {
    if (busy || jobs.empty()) return;
    busy = true;
    Job job = std::move(jobs.front());
    jobs.pop_front();
    client.Perform(std::move(job.request), [this, onMain = std::move(job.onMain)](ParseOutcome outcome) {
      finished.push_back({onMain, std::move(outcome)});
      busy = false;
      Next();
    });
  }

  // The transport goes last: the client's exchanges under way end with it, their answers unread.
  std::unique_ptr<HttpTransport> transport;
  ParseClient client;
  std::deque<Job> jobs;
  std::vector<Finished> finished;
  bool busy = false;
};

#ifndef __EMSCRIPTEN__
// One worker thread with its own curl handle and copy of the session; the queue of requests in and
// of outcomes out.
struct WorkerRunner final : ParseMobileBackend::Runner {
  WorkerRunner(ParseSettings settings, std::optional<ParseSession> known)
      : client(std::move(settings), std::move(known), transport) {
    thread = std::thread([this] { Run(); });
  }

  ~WorkerRunner() override {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    transport.Stop();
    thread.join();
    // Jobs left behind hold the caller's objects: they are released with the runner, on its thread.
  }

  void Finish(OnMain onMain, ParseOutcome outcome) override {
    {
      std::lock_guard lock(mutex);
      finished.push_back({std::move(onMain), std::move(outcome)});
    }
    answered.notify_all();
  }

  bool WaitForAnswer(std::chrono::steady_clock::time_point deadline) override {
    std::unique_lock lock(mutex);
    return answered.wait_until(lock, deadline, [&] { return !finished.empty(); });
  }
  bool canWait() const override { return true; }

  void Push(Job job) override {
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
    }
    wake.notify_one();
  }

  std::vector<Finished> TakeFinished() override {
    std::lock_guard lock(mutex);
    std::vector<Finished> out;
    out.swap(finished);
    return out;
  }

  void Run() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !jobs.empty(); });
        if (stopping) break;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      // curl's exchanges are over when Send returns, so the outcome is in before Perform returns.
      client.Perform(std::move(job.request), [&](ParseOutcome outcome) { Finish(std::move(job.onMain), std::move(outcome)); });
      if (stopping) break;
    }
  }

  CurlTransport transport;
  ParseClient client;  // the worker's alone
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable answered;
  std::deque<Job> jobs;
  std::vector<Finished> finished;
  std::atomic<bool> stopping{false};
  std::thread thread;
};
#endif

ParseRequest QueryRequest(ParseRequest::Kind kind, const CloudQuery& query) {
  ParseRequest r;
  r.kind = kind;
  r.className = query.className;
  r.query = query;
  return r;
}

std::optional<ParseMobileBackend::Session> KnownSession(KeyValueStore& store) {
  auto authId = store.GetString(kParseAuthIdKey);
  if (!authId || authId->empty()) return std::nullopt;
  ParseMobileBackend::Session session{*authId, store.GetString(kParseSessionKey).value_or(""),
                                      store.GetString(kParseUserIdKey).value_or("")};
  // A session without the user it belongs to cannot write an ACL: sign in again.
  if (session.userId.empty()) session.token.clear();
  return session;
}

}  // namespace

ParseMobileBackend::ParseMobileBackend(ParseSettings settings, KeyValueStore& store)
    : store_(store), session_(KnownSession(store)) {
#ifdef __EMSCRIPTEN__
  // A page has no threads to spare, and needs none: fetch answers between frames.
  runner_ = std::make_unique<CallerThreadRunner>(std::move(settings), session_, MakeFetchTransport());
#else
  runner_ = std::make_unique<WorkerRunner>(std::move(settings), session_);
#endif
}

ParseMobileBackend::ParseMobileBackend(ParseSettings settings, KeyValueStore& store,
                                       std::unique_ptr<HttpTransport> transport)
    : store_(store), session_(KnownSession(store)) {
  runner_ = std::make_unique<CallerThreadRunner>(std::move(settings), session_, std::move(transport));
}

ParseMobileBackend::~ParseMobileBackend() = default;

void ParseMobileBackend::Submit(ParseRequest request, OnMain onMain) {
  ++pending_;
  // An update that changes nothing has nothing to send.
  if (request.kind == ParseRequest::Kind::Update && request.fields.empty()) {
    runner_->Finish(std::move(onMain), ParseOutcome{});
    return;
  }
  runner_->Push({std::move(request), std::move(onMain)});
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
  ParseRequest r;
  r.className = object->className();
  r.objectId = object->objectId();
  r.fields = object->changed();
  const bool create = r.objectId.empty();
  r.kind = create ? ParseRequest::Kind::Create : ParseRequest::Kind::Update;
  MarkNewIdentity(r);
  const std::string what = create ? "create " + r.className : "update " + r.className + " " + r.objectId;
  if (create) creating_[object.get()];
  auto sent = r.fields;
  Submit(std::move(r), [this, object, sent = std::move(sent), done = std::move(done), create, what](ParseOutcome& o) {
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
  Submit(QueryRequest(ParseRequest::Kind::Find, query), [this, done = std::move(done), cls = query.className](ParseOutcome& o) {
    if (o.error) Report("find " + cls, *o.error);
    if (done) done(std::move(o.records), o.error);
  });
}

void ParseMobileBackend::Count(const CloudQuery& query, CountDone done) {
  Submit(QueryRequest(ParseRequest::Kind::Count, query), [this, done = std::move(done), cls = query.className](ParseOutcome& o) {
    if (o.error) Report("count " + cls, *o.error);
    if (done) done(o.error ? 0 : o.count, o.error);
  });
}

void ParseMobileBackend::MarkNewIdentity(ParseRequest& r) {
  // The device store was wiped (a first play) since the identity was last known: the request
  // signs in as a new anonymous user, and the old one's records stay its own.
  if (session_ && !store_.Has(kParseAuthIdKey)) {
    session_.reset();
    r.newIdentity = true;
  }
}

void ParseMobileBackend::IssueSeeds(int count, const std::vector<std::string>& spent, SeedsDone done) {
  ParseRequest r;
  r.kind = ParseRequest::Kind::IssueSeeds;
  r.count = count;
  r.spent = spent;
  MarkNewIdentity(r);
  Submit(std::move(r), [this, done = std::move(done)](ParseOutcome& o) {
    if (o.error) Report("issue seeds", *o.error);
    if (done) done(std::move(o.seeds), o.error);
  });
}

void ParseMobileBackend::FetchRun(const std::string& runId, RunDone done) {
  FetchRunText(runId, "proof", "fetch run " + runId, std::move(done));
}

void ParseMobileBackend::FetchTrack(const std::string& runId, RunDone done) {
  FetchRunText(runId, "track", "fetch the track of run " + runId, std::move(done));
}

void ParseMobileBackend::FetchRunText(const std::string& runId, const char* field, std::string what, RunDone done) {
  ParseRequest r;
  r.kind = ParseRequest::Kind::FetchRun;
  r.objectId = runId;
  r.runField = field;
  Submit(std::move(r), [this, what = std::move(what), done = std::move(done)](ParseOutcome& o) {
    if (o.error) Report(what, *o.error);
    if (done) done(std::move(o.proof), o.error);
  });
}

void ParseMobileBackend::FetchDaily(DailyDone done) {
  ParseRequest r;
  r.kind = ParseRequest::Kind::FetchDaily;
  MarkNewIdentity(r);
  Submit(std::move(r), [this, done = std::move(done)](ParseOutcome& o) {
    if (o.error) Report("fetch today's course", *o.error);
    if (done) done(std::move(o.daily), o.error);
  });
}

void ParseMobileBackend::Poll() {
  auto finished = runner_->TakeFinished();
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
    if (!runner_->WaitForAnswer(deadline)) break;
  }
  const std::string dropped =
      "ranking server: " + std::to_string(pending_) + (pending_ == 1 ? " request" : " requests") + " dropped at shutdown: ";
  if (!runner_->canWait()) {
    Log::Warning(dropped + "a page cannot wait for answers");
    return;
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", std::chrono::duration<double>(budget).count());
  Log::Warning(dropped + "no answer within " + seconds + " s");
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
