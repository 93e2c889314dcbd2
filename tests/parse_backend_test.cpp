/*
 * Drives the Parse client against scripted stub replies, so that failures, request texts and
 * shutdown timing can be produced at will. A test lists the replies in the order in which it
 * expects the requests, calls the backend and then runs frames; a frame hook polls the backend,
 * and the completions run from that poll. Afterwards it compares what the completions got with the
 * captured log, the device store and the raw requests the stub kept. The shutdown tests instead
 * close the engine, or call Finish directly, and check which completions still ran and how long
 * the closing took.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "Harness.h"
#include "HttpStub.h"
#include "platform/net/ParseMobileBackend.h"

using namespace platform;
using httpstub::Reply;
using httpstub::StubServer;

namespace {

// The sign-in answer shared by several tests. Its user turns up again in the record's ACL and the
// device store, its token in the session header; the fault cases also search the log for that
// token.
const std::string kSignedIn = R"({"objectId":"user1","sessionToken":"r:token-one"})";

// The request limit is short so that a silent server costs a test 400 ms. The shutdown tests that
// need a longer wait raise requestTimeoutMs on the returned copy.
ParseSettings StubSettings(const std::string& url) {
  ParseSettings s;
  s.serverUrl = url;
  s.appId = "test-app";
  s.clientKey = "test-client";
  s.connectTimeoutMs = 500;
  s.requestTimeoutMs = 400;
  return s;
}

// An engine whose frames poll the backend, as the game's do.
using Entries = std::vector<std::pair<const char*, std::string>>;

// Hands the same store back, so that it can be filled inside an argument list, before the
// backend's constructor receives it.
KeyValueStore& Filled(KeyValueStore& store, const Entries& entries) {
  for (const auto& [key, value] : entries) store.SetString(key, value);
  return store;
}

// The frame hook keeps `this`, so a harness has to stay where it was built. The hook is added in
// the constructor's body, when the backend already exists.
struct ClientHarness : EngineHarness {
  explicit ClientHarness(const std::string& url, const Entries& entries = {})
      : backend(StubSettings(url), Filled(store, entries)) {
    engine.AddFrameHook([this](float) { backend.Poll(); });
  }
  // Runs frames until nothing is pending (at most `cap`), pacing them so that a slow answer is
  // not outrun; returns how many frames ran.
  int FramesUntilDone(int cap = 5000) {
    int frames = 0;
    // With the pause of 1 ms the default cap lasts at least five seconds, well past the 400 ms
    // request limit. Reaching the cap is no failure here; the caller sees it from completions that
    // are missing.
    while (backend.pending() > 0 && frames < cap) {
      Frames(1);
      ++frames;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
  }
  int Warnings() const {
    int n = 0;
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test,
    // and the comparison adds 1 or 0.
    for (const auto& l : log.lines) n += l.rfind("warning: ", 0) == 0;
    return n;
  }
  // Has to stand before the backend, which is constructed from it: members are built in this order
  // and destroyed in reverse.
  MemoryKeyValueStore store;
  ParseMobileBackend backend;
};

// Save is the one that needs a session, so its scripted cases begin with the answer to the sign-in
// and put the answer to the write second.
enum class Op { Find, Count, Save };

struct FaultCase {
  const char* name;
  std::vector<Reply> replies;  // empty: nothing listens on the port
  Op op;
  // Either one of BackendError's own constants or the number the server sent, such as 142.
  int code;
  const char* reason;  // what the warning line names
};
// googletest finds this overload by the argument's type and prints the case's name in place of the
// struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ParseFault : public ::testing::TestWithParam<FaultCase> {};

}  // namespace

// Whatever goes wrong, the caller gets one completion with the expected code, and the log one
// warning with the reason.
TEST_P(ParseFault, EndsAsOneErrorAndOneWarningWhileFramesGoOn) {
  const FaultCase& c = GetParam();
  std::optional<StubServer> stub;
  // The address of a port where nothing listens, kept when the case scripts no replies and
  // replaced by the stub's otherwise.
  std::string url = "http://127.0.0.1:" + std::to_string(httpstub::ClosedPort()) + "/parse";
  if (!c.replies.empty()) {
    // The stub is declared ahead of the harness, so it is still there when the backend is
    // destroyed.
    stub.emplace(c.replies);
    url = stub->url();
  }
  ClientHarness h(url);
  // Counts over both requests of the test: 0 right after the call, 1 once the frames have run, 2
  // after the follow-up request.
  int calls = 0;
  std::optional<BackendError> error;
  switch (c.op) {
    case Op::Find:
      h.backend.Find(CloudQuery("HighScore").OrderByDescending("Score").SetLimit(30),
                     [&](std::vector<CloudObject> records, std::optional<BackendError> e) {
                       ++calls;
                       // A failed query still passes a list, an empty one; a failed count likewise
                       // passes 0.
                       EXPECT_TRUE(records.empty());
                       error = e;
                     });
      break;
    case Op::Count:
      h.backend.Count(CloudQuery("HighScore").WhereGreaterThan("Score", 10), [&](int n, std::optional<BackendError> e) {
        ++calls;
        EXPECT_EQ(n, 0);
        error = e;
      });
      break;
    case Op::Save: {
      auto object = std::make_shared<CloudObject>("HighScore");
      object->Set("Name", std::string("mobbit"));
      object->Set("Score", 0);
      h.backend.Save(object, [&](std::optional<BackendError> e) {
        ++calls;
        error = e;
      });
      break;
    }
  }
  // Completions come from Poll, and no frame has run since the call, so the caller's own code is
  // never re-entered.
  EXPECT_EQ(calls, 0) << "never inside the call";
  const int frames = h.FramesUntilDone();
  EXPECT_EQ(calls, 1);
  EXPECT_GE(frames, 1);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->code, c.code) << error->message;
  // Checked before the follow-up request, which may add a warning of its own. A failed sign-in and
  // the save that needed it share a single line, hence reasons that begin with "sign-in failed".
  EXPECT_EQ(h.Warnings(), 1);
  // The check for an empty log is needed because back() on an empty vector is undefined.
  EXPECT_TRUE(h.log.Contains(c.reason)) << (h.log.lines.empty() ? "" : h.log.lines.back());
  for (const auto& line : h.log.lines) EXPECT_EQ(line.find("r:token-one"), std::string::npos) << line;
  // The backend is still usable: the next request completes too.
  h.backend.Count(CloudQuery("HighScore"), [&](int, std::optional<BackendError>) { ++calls; });
  // The follow-up may well fail too, since the script can be used up; what counts is that its
  // completion runs.
  h.FramesUntilDone();
  EXPECT_EQ(calls, 2);
}

TEST(ParseFaultWhilePending, AServerThatNeverAnswersLeavesTheFramesRunning) {
  // The third field makes the stub keep silent, so the status and body beside it never matter. The
  // 400 ms limit of StubSettings ends the request.
  StubServer stub({Reply{200, "", true}});
  ClientHarness h(stub.url());
  bool done = false;
  h.backend.Find(CloudQuery("HighScore"), [&](std::vector<CloudObject>, std::optional<BackendError> e) {
    done = true;
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, BackendError::kTimedOut);
  });
  // Frames keep coming at their own pace while the request waits out its time limit.
  int framesWhilePending = 0;
  // 20000 frames with pauses of 200 microseconds last at least four seconds, ten times the request
  // limit, so the loop ends even if the completion never comes.
  while (!done && framesWhilePending < 20000) {
    h.Frames(1);
    // The frame that delivers the completion is left out. If Poll blocked until the time limit,
    // the first frame would deliver it and the count would stay 0.
    if (!done) ++framesWhilePending;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_TRUE(done);
  // Twenty frames in 400 ms allow about 20 ms for a frame, loose enough for a slow machine.
  EXPECT_GE(framesWhilePending, 20);
}

// A code in the answer's body takes precedence over the HTTP status: 400 with code 142 is reported
// as 142, while 403 without a code becomes kBadAnswer with the status in the text. A status of 200
// is no success by itself, as the answers with a wrong shape show.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFault,
    ::testing::Values(
        FaultCase{"Refused", {}, Op::Find, BackendError::kUnreachable, "cannot reach the server"},
        FaultCase{"RefusedOnSignIn", {}, Op::Save, BackendError::kUnreachable, "sign-in failed: cannot reach"},
        FaultCase{"Http500", {Reply{500, "<html>Internal error</html>"}}, Op::Find, BackendError::kBadAnswer, "HTTP 500"},
        FaultCase{"HttpStatusWithoutCode", {Reply{403, R"({"error":"unauthorized"})"}}, Op::Count,
                  BackendError::kBadAnswer, "HTTP 403: unauthorized"},
        FaultCase{"ParseErrorCode", {Reply{200, kSignedIn}, Reply{400, R"({"code":142,"error":"Score may not go down"})"}},
                  Op::Save, 142, "Parse error 142: Score may not go down"},
        FaultCase{"MalformedJson", {Reply{200, R"({"results": [ {"objectId": )"}}, Op::Find, BackendError::kBadAnswer,
                  "not JSON"},
        FaultCase{"ListWithoutRecords", {Reply{200, R"({"results": {"a": 1}})"}}, Op::Find, BackendError::kBadAnswer,
                  "no list of records"},
        FaultCase{"RecordWithoutIdentifier", {Reply{200, R"({"results": [{"Name": "x", "Score": 3}]})"}}, Op::Find,
                  BackendError::kBadAnswer, "no identifier"},
        FaultCase{"CountNotANumber", {Reply{200, R"({"results": [], "count": "many"})"}}, Op::Count,
                  BackendError::kBadAnswer, "no count"},
        FaultCase{"JsonButNotAnObject", {Reply{200, "[1, 2]"}}, Op::Count, BackendError::kBadAnswer, "not a JSON object"},
        FaultCase{"SignInWithoutSession", {Reply{200, R"({"objectId":"user1"})"}}, Op::Save, BackendError::kBadAnswer,
                  "sign-in failed: the answer has no session"},
        FaultCase{"CreateNamesNoRecord", {Reply{200, kSignedIn}, Reply{201, R"({"createdAt":"now"})"}}, Op::Save,
                  BackendError::kBadAnswer, "names no new record"},
        FaultCase{"NeverAnswers", {Reply{200, "", true}}, Op::Find, BackendError::kTimedOut, "no answer in time"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(ParseRequests, QueriesAreEncodedAndCarryTheKeysButNoSession) {
  StubServer stub({Reply{200, R"({"results":[{"objectId":"a1","Name":"Ann","Score":90,"createdAt":"x"},
                                             {"objectId":"b2","Name":"ボブ","Score":57}]})"},
                   Reply{200, R"({"results":[],"count":7})"}});
  ClientHarness h(stub.url());
  std::vector<CloudObject> board;
  int count = -1;
  // The limit has a fraction on purpose: it must reach the server as 57.5, neither rounded nor cut
  // to 57.
  h.backend.Find(CloudQuery("HighScore").OrderByDescending("Score").SetLimit(30).WhereGreaterThan("Score", 57.5),
                 [&](std::vector<CloudObject> records, std::optional<BackendError> e) {
                   EXPECT_FALSE(e);
                   board = std::move(records);
                 });
  h.backend.Count(CloudQuery("HighScore").WhereGreaterThan("Score", 57.5), [&](int n, std::optional<BackendError> e) {
    EXPECT_FALSE(e);
    count = n;
  });
  h.FramesUntilDone();

  ASSERT_EQ(board.size(), 2u);
  EXPECT_EQ(board[0].objectId(), "a1");
  EXPECT_EQ(board[0].GetString("Name"), "Ann");
  EXPECT_EQ(board[0].GetInt("Score"), 90);
  EXPECT_EQ(board[1].GetString("Name"), "ボブ");
  EXPECT_TRUE(board[1].changed().empty()) << "a record read back has nothing to send";
  EXPECT_EQ(count, 7);

  const auto requests = stub.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The condition travels as percent-encoded JSON; in plain text it reads {"Score":{"$gt":57.5}}.
  const std::string where = "where=%7B%22Score%22%3A%7B%22%24gt%22%3A57.5%7D%7D";
  // The minus sign stands for descending order. The blank that ends the expected text closes the
  // request target, so an additional parameter would fail the test.
  EXPECT_EQ(requests[0].rfind("GET /parse/classes/HighScore?" + where + "&order=-Score&limit=30&keys=Name%2CScore%2Crun ", 0), 0u)
      << requests[0];
  // A limit of 0 with count=1 asks for the number of matches without any records.
  EXPECT_EQ(requests[1].rfind("GET /parse/classes/HighScore?" + where + "&count=1&limit=0 ", 0), 0u) << requests[1];
  for (const auto& r : requests) {
    EXPECT_NE(r.find("X-Parse-Application-Id: test-app\r\n"), std::string::npos);
    EXPECT_NE(r.find("X-Parse-Client-Key: test-client\r\n"), std::string::npos);
    EXPECT_EQ(r.find("X-Parse-Session-Token"), std::string::npos) << "the board is public";
  }
}

// The script holds two rounds of sign-in and create: the first for the two saves of one object,
// the second for the write after the store is wiped.
TEST(ParseRequests, AFirstWriteSignsInAnonymouslyAndMakesAnOwnerOnlyRecord) {
  StubServer stub({Reply{201, kSignedIn}, Reply{201, R"({"objectId":"rec42","createdAt":"now"})"},
                   Reply{201, R"({"objectId":"user2","sessionToken":"r:token-new"})"},
                   Reply{201, R"({"objectId":"rec43","createdAt":"now"})"}});
  ClientHarness h(stub.url());
  auto object = std::make_shared<CloudObject>("HighScore");
  object->Set("Name", std::string("mobbit"));
  object->Set("Score", 0);
  int done = 0;
  // The game asks twice while the first create is away: one record, two completions.
  h.backend.Save(object, [&](std::optional<BackendError> e) { done += !e; });
  // Gets its completion without a request of its own: the stub sees two requests in all, the
  // sign-in and the create. A second create would leave two records on the board.
  h.backend.Save(object, [&](std::optional<BackendError> e) { done += !e; });
  h.FramesUntilDone();

  EXPECT_EQ(done, 2);
  EXPECT_EQ(object->objectId(), "rec42");
  EXPECT_TRUE(object->changed().empty());
  const auto requests = stub.requests();
  ASSERT_EQ(requests.size(), 2u);

  EXPECT_EQ(requests[0].rfind("POST /parse/users ", 0), 0u) << requests[0];
  // The body starts after the blank line that ends the headers; adding 4 skips the two line ends.
  const auto signIn = nlohmann::json::parse(requests[0].substr(requests[0].find("\r\n\r\n") + 4));
  const std::string authId = signIn["authData"]["anonymous"]["id"];
  // The identifier must be a random UUID of version 4: the third group starts with 4, the fourth
  // with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(authId, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << authId;

  EXPECT_EQ(requests[1].rfind("POST /parse/classes/HighScore ", 0), 0u) << requests[1];
  EXPECT_NE(requests[1].find("X-Parse-Session-Token: r:token-one\r\n"), std::string::npos);
  const auto body = nlohmann::json::parse(requests[1].substr(requests[1].find("\r\n\r\n") + 4));
  EXPECT_EQ(body["Name"], "mobbit");
  EXPECT_EQ(body["Score"], 0);
  // Everyone may read the record, and write access goes to the user named in the sign-in answer.
  EXPECT_EQ(body["ACL"], nlohmann::json::parse(R"({"*":{"read":true},"user1":{"write":true}})"));

  EXPECT_EQ(h.store.GetString(kParseAuthIdKey), authId);
  EXPECT_EQ(h.store.GetString(kParseSessionKey), "r:token-one");
  EXPECT_EQ(h.store.GetString(kParseUserIdKey), "user1");

  // A first play wipes the device store: the next write is a new anonymous user's, since the
  // server keeps one record per user and the old record stays the old user's.
  h.store.DeleteAll();
  // The backend is still the same object, so it must notice that the stored identity is gone and
  // not go on with a session it remembers.
  auto fresh = std::make_shared<CloudObject>("HighScore");
  fresh->Set("Name", std::string("mobbit"));
  fresh->Set("Score", 0);
  h.backend.Save(fresh, [](std::optional<BackendError>) {});
  h.FramesUntilDone();
  const auto after = stub.requests();
  // The stub's list keeps growing, so the second round is found at positions 2 and 3.
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[2].rfind("POST /parse/users ", 0), 0u) << after[2];
  const auto again = nlohmann::json::parse(after[2].substr(after[2].find("\r\n\r\n") + 4));
  EXPECT_NE(again["authData"]["anonymous"]["id"], authId) << "a new identity";
  EXPECT_NE(after[3].find("X-Parse-Session-Token: r:token-new\r\n"), std::string::npos);
  EXPECT_EQ(fresh->objectId(), "rec43");
  EXPECT_EQ(h.store.GetString(kParseUserIdKey), "user2");
}

TEST(ParseRequests, AnUpdateSendsOnlyWhatChangedAndAnExpiredSessionSignsInOnce) {
  StubServer stub({Reply{400, R"({"code":209,"error":"Invalid session token"})"},
                   Reply{200, R"({"objectId":"user1","sessionToken":"r:token-two"})"},
                   Reply{400, R"({"code":209,"error":"Invalid session token"})"}});
  // With all three entries present the client skips the sign-in and sends the update at once with
  // the stored session, which the script then refuses.
  ClientHarness h(stub.url(), {{kParseAuthIdKey, "0b9a3c47-1111-4222-8333-444455556666"},
                               {kParseSessionKey, "r:old"},
                               {kParseUserIdKey, "user1"}});
  auto object = std::make_shared<CloudObject>("HighScore");
  object->SetObjectId("rec42");
  object->Set("Score", 57);
  std::optional<BackendError> error;
  h.backend.Save(object, [&](std::optional<BackendError> e) { error = e; });
  h.FramesUntilDone();
  ASSERT_TRUE(error);
  // The second refusal goes to the caller. Signing in again after each 209 could go on without
  // end.
  EXPECT_EQ(error->code, 209);
  EXPECT_EQ(object->changed().size(), 1u) << "a failed save leaves its fields to send again";

  const auto requests = stub.requests();
  ASSERT_EQ(requests.size(), 3u) << "one new sign-in, one retry, no more";
  EXPECT_EQ(requests[0].rfind("PUT /parse/classes/HighScore/rec42 ", 0), 0u);
  // An update carries the changed field alone, with neither a name nor an ACL.
  EXPECT_EQ(nlohmann::json::parse(requests[0].substr(requests[0].find("\r\n\r\n") + 4)),
            nlohmann::json::parse(R"({"Score":57})"));
  EXPECT_NE(requests[0].find("X-Parse-Session-Token: r:old\r\n"), std::string::npos);
  EXPECT_NE(requests[1].find(R"("id":"0b9a3c47-1111-4222-8333-444455556666")"), std::string::npos)
      << "the same anonymous user signs in again";
  EXPECT_NE(requests[2].find("X-Parse-Session-Token: r:token-two\r\n"), std::string::npos);
  // The new session is kept even though the retried save failed.
  EXPECT_EQ(h.store.GetString(kParseSessionKey), "r:token-two");
}

namespace {

// An engine that can be closed in the middle of a test, the way the game closes: its scene and
// services end with it.
struct ClosingEngine {
  // The log and the headless backend are declared before the engine and so outlive it; lines
  // written while it closes can still be read.
  LogCapture log;
  HeadlessBackend headless{1.0f / 60.0f, MakeSdlOffscreen()};
  // Held in an optional so that reset() can destroy it mid-test; in_place builds it there without
  // a move.
  std::optional<Engine> engine{std::in_place, headless};
  // Valid until the engine is reset, since the store belongs to its services.
  KeyValueStore& store() { return *engine->services().store; }
};

struct ShutdownCase {
  const char* name;
  bool parse;  // else the embedded board
};
void PrintTo(const ShutdownCase& c, std::ostream* os) { *os << c.name; }
class ShutdownAnswers : public ::testing::TestWithParam<ShutdownCase> {};

}  // namespace

// The last frame asks for a registration and an upload; the game closes before either is answered.
TEST_P(ShutdownAnswers, RequestsOfTheLastFrameAreAnsweredBeforeTheSceneGoes) {
  // Sign-in, create and update, in that order. The embedded case leaves the stub unused.
  StubServer stub({Reply{201, kSignedIn}, Reply{201, R"({"objectId":"rec42"})"}, Reply{200, R"({"updatedAt":"x"})"}});
  ClosingEngine c;
  Services& services = c.engine->services();
  // Without the replacement the engine keeps the backend it came with.
  if (GetParam().parse) services.mobileBackend = std::make_unique<ParseMobileBackend>(StubSettings(stub.url()), c.store());
  // No frame runs after this one, so the completions below can come from the closing alone.
  c.engine->Iterate();
  auto created = std::make_shared<CloudObject>("HighScore");
  created->Set("Name", std::string("mobbit"));
  created->Set("Score", 0);
  std::vector<std::string> answered;
  services.mobileBackend->Save(created, [&](std::optional<BackendError> e) {
    // The engine, and so its scene, still stands when the last answers come.
    answered.push_back(!Engine::Running() ? "too late" : e ? "error" : "created");
  });
  // A best reached before the create is answered: an update of the record the create makes.
  created->Set("Score", 57);
  // The object has no identifier yet, so this save has to wait for the create's answer; sent right
  // away, it could not name the record to update.
  services.mobileBackend->Save(created, [&](std::optional<BackendError> e) { answered.push_back(e ? "error" : "updated"); });
  // Both completions run inside this call. The `services` reference is dead afterwards, while
  // `answered` and `created` belong to the test and live on.
  c.engine.reset();

  EXPECT_EQ(answered, (std::vector<std::string>{"created", "updated"}));
  EXPECT_FALSE(created->objectId().empty());
  EXPECT_FALSE(c.log.Contains("warning: ")) << c.log.lines.back();
  if (GetParam().parse) {
    const auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The identifier in the path is the one from the create's answer, which shows that the update
    // waited for it.
    EXPECT_EQ(requests[2].rfind("PUT /parse/classes/HighScore/rec42 ", 0), 0u) << requests[2];
    EXPECT_EQ(nlohmann::json::parse(requests[2].substr(requests[2].find("\r\n\r\n") + 4))["Score"], 57);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ShutdownAnswers,
                         ::testing::Values(ShutdownCase{"Parse", true}, ShutdownCase{"Embedded", false}),
                         [](const ::testing::TestParamInfo<ShutdownCase>& info) { return std::string(info.param.name); });

// Closing waits up to three seconds for answers still owed: one that takes a second arrives, and
// the game hears it while it still stands.
TEST(ParseShutdown, AnAnswerASecondAwayIsStillWaitedFor) {
  // The last field delays the answer by 1000 ms. One reply is enough, because the stored session
  // below makes a sign-in unnecessary.
  StubServer stub({Reply{200, R"({"updatedAt":"x"})", false, 1000}});
  ParseSettings settings = StubSettings(stub.url());
  settings.requestTimeoutMs = 10000;  // only the close's own wait may end it
  ClosingEngine c;
  Services& services = c.engine->services();
  services.mobileBackend = std::make_unique<ParseMobileBackend>(
      settings, Filled(c.store(), {{kParseAuthIdKey, "0b9a3c47-1111-4222-8333-444455556666"},
                                                   {kParseSessionKey, "r:old"},
                                                   {kParseUserIdKey, "user1"}}));
  c.engine->Iterate();
  auto upload = std::make_shared<CloudObject>("HighScore");
  upload->SetObjectId("rec42");
  upload->Set("Score", 57);
  std::vector<std::string> answered;
  services.mobileBackend->Save(upload, [&](std::optional<BackendError> e) {
    answered.push_back(!Engine::Running() ? "too late" : e ? "error" : "updated");
  });
  // The request may already be on its way when the clock starts, so the lower bound is 900 ms and
  // not the full 1000.
  const auto start = std::chrono::steady_clock::now();
  c.engine.reset();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << "the answer came early";
  EXPECT_EQ(answered, std::vector<std::string>{"updated"});
  EXPECT_FALSE(c.log.Contains("warning: ")) << c.log.lines.back();
}

namespace {

struct StallCase {
  const char* name;
  int waitedMs;  // how long the request has waited at the server when the game closes
  // How long Finish may wait. The warning gives it in seconds, so 300 appears as 0.3.
  int budgetMs;
  const char* warning;
};
void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }
class ParseShutdownStalled : public ::testing::TestWithParam<StallCase> {};

}  // namespace

// The server took the request and keeps silent, with the worker waiting in the transfer: closing
// takes the budget, wherever in that wait it comes, and not the transfer's own pace (curl's easy
// interface looks up about once a second). The margin is loose on purpose; that second is what it
// catches.
TEST_P(ParseShutdownStalled, IsGivenUpWithinTheBudgetWithOneWarning) {
  const StallCase& c = GetParam();
  StubServer stub({Reply{200, "", true}});
  ParseSettings settings = StubSettings(stub.url());
  // Far beyond the bound, so that only the bound can end the wait.
  settings.requestTimeoutMs = 60000;
  // The store and the log stand outside the inner block, so they outlive the backend and the log
  // can be read after it is gone.
  MemoryKeyValueStore store;
  LogCapture log;
  int completions = 0;
  std::chrono::steady_clock::duration closing{};
  {
    std::optional<ParseMobileBackend> backend(
        std::in_place, settings,
        Filled(store, {{kParseAuthIdKey, "0b9a3c47-1111-4222-8333-444455556666"},
                       {kParseSessionKey, "r:old"},
                       {kParseUserIdKey, "user1"}}));
    auto upload = std::make_shared<CloudObject>("HighScore");
    upload->SetObjectId("rec42");
    upload->Set("Score", 57);
    backend->Save(upload, [&](std::optional<BackendError>) { ++completions; });
    // Queued behind the upload, as requests go out one at a time. Together they make the two
    // requests that the warning counts.
    backend->Count(CloudQuery("HighScore"), [&](int, std::optional<BackendError>) { ++completions; });
    // Waits until the stub holds the upload, so that waitedMs is measured from inside the transfer
    // and not from the call.
    for (int n = 0; stub.requests().empty() && n < 5000; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(stub.requests().size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(c.waitedMs));

    const auto start = std::chrono::steady_clock::now();
    backend->Finish(std::chrono::milliseconds(c.budgetMs));
    // Finish gives up without running the completions, so both requests still count as pending.
    EXPECT_EQ(backend->pending(), 2);
    // The destructor is part of the measured time: it must not wait for the silent transfer
    // either.
    backend.reset();
    closing = std::chrono::steady_clock::now() - start;
  }
  // Allows 700 ms at a budget of 0 and 1000 ms at a budget of 300.
  EXPECT_LT(closing, std::chrono::milliseconds(c.budgetMs + 700))
      << std::chrono::duration_cast<std::chrono::milliseconds>(closing).count() << " ms";
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(log.Count(c.warning), 1) << (log.lines.empty() ? "" : log.lines.back());
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(stub.requests().size(), 1u) << "what waited behind the silent request is never sent";
}

// Both budgets are tried at once and later in the wait. After 600 and 1300 ms a transfer that
// looks up once a second would be at different points of its cycle, about 0.6 and 0.3 seconds in.
INSTANTIATE_TEST_SUITE_P(
    Budgets, ParseShutdownStalled,
    ::testing::Values(
        StallCase{"ZeroAtOnce", 0, 0, "warning: ranking server: 2 requests dropped at shutdown: no answer within 0 s"},
        StallCase{"ZeroAfterAWhile", 600, 0,
                  "warning: ranking server: 2 requests dropped at shutdown: no answer within 0 s"},
        StallCase{"ShortAtOnce", 0, 300,
                  "warning: ranking server: 2 requests dropped at shutdown: no answer within 0.3 s"},
        StallCase{"ShortAfterLonger", 1300, 300,
                  "warning: ranking server: 2 requests dropped at shutdown: no answer within 0.3 s"}),
    [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

TEST(ParseSettingsTest, TheCommandLineWinsOverTheEnvironment) {
  ScopedEnv env({"PLIMBO_PARSE_APP_ID", "PLIMBO_PARSE_CLIENT_KEY"});
  // The last argument overwrites a value that is already set, so the shell that starts the tests
  // has no influence.
  setenv("PLIMBO_PARSE_APP_ID", "from-env", 1);
  setenv("PLIMBO_PARSE_CLIENT_KEY", "key-env", 1);
  // An empty argument counts as not given, and the environment fills it in.
  ParseSettings fromEnv = ParseSettingsFrom("http://127.0.0.1:1/parse", "", "");
  EXPECT_EQ(fromEnv.appId, "from-env");
  EXPECT_EQ(fromEnv.clientKey, "key-env");
  // The variables are still set here, so this shows that the arguments take precedence over them.
  ParseSettings given = ParseSettingsFrom("http://127.0.0.1:1/parse", "given", "key-given");
  EXPECT_EQ(given.appId, "given");
  EXPECT_EQ(given.clientKey, "key-given");
}
