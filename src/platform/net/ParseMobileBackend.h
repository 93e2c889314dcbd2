#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpTransport.h"
#include "platform/net/ParseProtocol.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/MobileBackend.h"

namespace platform {

// Device-store keys under which an installation keeps its anonymous Parse identity. The auth id
// signs the installation in again as the same user (the owner of its record) once its session
// has expired; the session token and user id come from the last sign-in.
inline constexpr const char* kParseAuthIdKey = "ParseAuthId";
inline constexpr const char* kParseSessionKey = "ParseSessionToken";
inline constexpr const char* kParseUserIdKey = "ParseUserId";

// The mobile backend over Parse Server's REST API. On the desktop all network work happens on one
// worker thread (libcurl); in a page, on the page's own thread over the browser's fetch, whose
// answers come between frames. Either way the calls only hand over a copy of what to send, one
// request is on the wire at a time, and Poll() runs the completions on the caller's thread. The
// installation signs in as an anonymous user before its first write; every record it creates may
// be read by anyone and changed only by it. Each failure completes with a
// BackendError and writes one warning line naming the reason.
class ParseMobileBackend final : public MobileBackend {
 public:
  // `store` must outlive the backend; it is only touched from the thread that calls Poll().
  ParseMobileBackend(ParseSettings settings, KeyValueStore& store);
  // Over `transport`, asynchronous, on the caller's thread (as in a page): its answers must come
  // outside the backend's calls, in a later turn. No worker thread; Finish cannot wait for them.
  ParseMobileBackend(ParseSettings settings, KeyValueStore& store, std::unique_ptr<HttpTransport> transport);
  // Abandons what is still in flight at once (its completions never run); Finish gives it time.
  ~ParseMobileBackend() override;
  ParseMobileBackend(const ParseMobileBackend&) = delete;
  ParseMobileBackend& operator=(const ParseMobileBackend&) = delete;

  const char* name() const override { return "parse"; }
  void Save(std::shared_ptr<CloudObject> object, SaveDone done) override;
  void Find(const CloudQuery& query, FindDone done) override;
  void Count(const CloudQuery& query, CountDone done) override;
  bool issuesSeeds() const override { return true; }
  void IssueSeeds(int count, const std::vector<std::string>& spent, SeedsDone done) override;
  void FetchRun(const std::string& runId, RunDone done) override;
  void FetchTrack(const std::string& runId, RunDone done) override;
  void FetchDaily(DailyDone done) override;
  void Poll() override;
  void Finish(std::chrono::milliseconds budget) override;

  // Requests whose completion has not run yet.
  int pending() const { return pending_; }

  using Session = ParseSession;
  struct Runner;

 private:
  using OnMain = std::function<void(ParseOutcome&)>;
  void Submit(ParseRequest request, OnMain onMain);
  // One text field of a run, "proof" or "track"; `what` names the request in a failure's line.
  void FetchRunText(const std::string& runId, const char* field, std::string what, RunDone done);
  // For a request that signs in first.
  void MarkNewIdentity(ParseRequest& r);
  void Report(const std::string& what, const BackendError& error);
  void Remember(const Session& session);

  KeyValueStore& store_;
  std::optional<Session> session_;  // as last written to the store
  // Saves that wait for the create of the same object to finish, so that one object never makes
  // two records: they are sent again once it has (as updates, when it succeeded).
  std::map<const CloudObject*, std::vector<std::pair<std::shared_ptr<CloudObject>, SaveDone>>> creating_;
  int pending_ = 0;
  std::unique_ptr<Runner> runner_;
};

// The settings from the environment (PLIMBO_PARSE_APP_ID, PLIMBO_PARSE_CLIENT_KEY) under those
// given on the command line (empty: not given).
ParseSettings ParseSettingsFrom(std::string serverUrl, std::string appId, std::string clientKey);

}  // namespace platform
