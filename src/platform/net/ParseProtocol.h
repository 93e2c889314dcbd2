#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/HttpTransport.h"
#include "platform/services/MobileBackend.h"

namespace platform {

// Where the Parse Server is and how to speak to it. The keys are settings, never built in.
struct ParseSettings {
  std::string serverUrl;  // the server's mount point, e.g. http://127.0.0.1:1337/parse
  std::string appId;
  std::string clientKey;
  // The fields a find asks for: the board needs no more, and the answer stays small.
  std::string findKeys = "Name,Score,run";
  long connectTimeoutMs = 5000;
  long requestTimeoutMs = 10000;
  // The device's clock in seconds since 1970, against which today's course is checked; empty:
  // the system's.
  std::function<std::int64_t()> clock;
};

// An installation's anonymous Parse identity.
struct ParseSession {
  std::string authId;
  std::string token;
  std::string userId;
};

// One operation of the mobile backend, as the client sends it.
struct ParseRequest {
  enum class Kind { Create, Update, Find, Count, IssueSeeds, FetchRun, FetchDaily } kind = Kind::Find;
  int count = 0;                   // seeds asked for
  std::vector<std::string> spent;  // and given back
  std::string runField = "proof";  // the text a FetchRun reads off the run: its proof, or its track
  std::string className;
  std::string objectId;
  std::map<std::string, CloudValue> fields;
  std::optional<CloudQuery> query;
  // The device store was wiped (a first play) since the identity was last known: this write is the
  // first of a new anonymous user, and the records of the old one stay its own.
  bool newIdentity = false;
};

struct ParseOutcome {
  std::optional<BackendError> error;
  std::string objectId;
  std::vector<CloudObject> records;
  int count = 0;
  std::vector<IssuedSeed> seeds;
  std::string proof;  // or the track, as the request asked
  DailyCourse daily;
  std::optional<ParseSession> signedIn;  // a sign-in on the way, for the device store
};

// Parse Server's REST protocol over any transport: the anonymous sign-in, one more sign-in when
// the server has forgotten the session (error 209), the ACL of a new record, the queries and the
// reading of every answer. Each step goes on from the answer of the one before, so the same code
// runs over a blocking transport on a worker thread and over an asynchronous one whose answers come
// in a later turn. One request at a time: the next Perform only once the last one's `done` has run.
// Lives on one thread, the transport's; keeps its own copy of the session.
class ParseClient {
 public:
  using Done = std::function<void(ParseOutcome)>;
  ParseClient(ParseSettings settings, std::optional<ParseSession> known, HttpTransport& transport);

  // `done` runs exactly once (unless the transport is destroyed first); an answer that breaks an
  // expectation of the code completes it with kBadAnswer, never with an exception.
  void Perform(ParseRequest request, Done done);

 private:
  struct Answer {
    std::optional<BackendError> error;
    nlohmann::json body;
  };
  struct Call;
  using Then = std::function<void(Answer)>;

  void Send(const std::shared_ptr<Call>& call, const char* method, const std::string& path, const std::string& query,
            const nlohmann::json* body, bool withSession, Then then);
  void SignIn(const std::shared_ptr<Call>& call, std::function<void(std::optional<BackendError>)> then);
  void SendSigned(const std::shared_ptr<Call>& call, const char* method, const std::string& path, nlohmann::json body,
                  Then then);
  void SendSignedNow(const std::shared_ptr<Call>& call, const char* method, const std::string& path,
                     nlohmann::json body, bool retried, Then then);
  std::string QueryString(const CloudQuery& q, bool counting) const;

  ParseSettings settings_;
  std::optional<ParseSession> session_;
  HttpTransport& transport_;
};

// `text` with every byte but RFC 3986's unreserved characters (letters, digits, "-._~") written
// as %XX, in capitals: safe in a path segment and in a query's value alike.
std::string PercentEncode(const std::string& text);

}  // namespace platform
