// The ranking client over an asynchronous transport, as in a page: the answers come on the
// caller's thread in a later turn, here handed in by the test one at a time. No server, no thread.

#include <gtest/gtest.h>

#include <deque>
#include <nlohmann/json.hpp>

#include "../Harness.h"
#include "platform/net/ParseMobileBackend.h"

using namespace platform;
using nlohmann::json;

namespace {

// Keeps every exchange it is given until the test answers it.
class HeldTransport final : public HttpTransport {
 public:
  // A request and the callback that answers it stay together, so calling done is how a test plays
  // the network's reply.
  struct Held {
    HttpRequest request;
    Done done;
  };
  // The backend owns the transport, so the queue lives outside it and is only referred to here.
  // That lets the test reach the waiting exchanges, and the queue has to outlive the transport.
  explicit HeldTransport(std::deque<Held>& held) : held_(held) {}
  void Send(HttpRequest request, Done done) override { held_.push_back({std::move(request), std::move(done)}); }

 private:
  std::deque<Held>& held_;
};

// Stored entries are written before the backend is built, so it starts like a device that has been
// here before; with none it is a first visit.
struct PageClient {
  explicit PageClient(const std::vector<std::pair<const char*, std::string>>& entries = {}) {
    for (const auto& [key, value] : entries) store.SetString(key, value);
    ParseSettings s;
    // The address ends in a slash, yet the URLs expected below have a single slash before the
    // path.
    s.serverUrl = "https://ranking.example/parse/";
    s.appId = "app";
    s.clientKey = "client";
    // The device's clock at 2026-12-26 12:00 UTC.
    s.clock = [] { return std::int64_t{1798286400}; };
    backend.emplace(s, store, std::make_unique<HeldTransport>(held));
  }
  // Answers the oldest exchange; returns what it asked.
  HttpRequest Answer(long status, const std::string& body) {
    HttpAnswer a;
    a.status = status;
    a.body = body;
    return Answer(std::move(a));
  }
  HttpRequest Answer(HttpAnswer a) {
    EXPECT_FALSE(held.empty());
    // Taking the front of an empty queue is undefined, so a test that expects one exchange too
    // many gets a failed check and a blank request instead.
    if (held.empty()) return {};
    // The exchange leaves the queue before its callback runs, because the callback may send the
    // next request at once, as the create follows the sign-in. Popping afterwards would work on a
    // queue that has changed meanwhile.
    auto h = std::move(held.front());
    held.pop_front();
    h.done(std::move(a));
    return h.request;
  }
  // A header that is absent and one that is empty both read as an empty text.
  static std::string Header(const HttpRequest& r, const std::string& name) {
    for (const auto& [key, value] : r.headers) {
      if (key == name) return value;
    }
    return "";
  }

  LogCapture log;
  MemoryKeyValueStore store;
  std::deque<HeldTransport::Held> held;
  // Declared last so that it is destroyed first, while the queue, the store and the log it uses
  // still exist. It is optional so that it can be built once the settings are ready and dropped
  // early by a test.
  std::optional<ParseMobileBackend> backend;
};

}  // namespace

TEST(ParseClientAsync, AFirstWriteSignsInAndCreatesOverLaterTurnsWithOneRequestOnTheWire) {
  PageClient c;
  auto object = std::make_shared<CloudObject>("HighScore");
  object->Set("Name", std::string("mobbit"));
  object->Set("Score", 0);
  // Success is reported as no error, so starting without one would look like a finished save. The
  // made-up 999 stays until the completion really runs.
  std::optional<BackendError> saved{BackendError{999, "no completion"}};
  c.backend->Save(object, [&](std::optional<BackendError> e) { saved = e; });
  int boardSize = -1;
  c.backend->Find(CloudQuery("HighScore").OrderByDescending("Score").SetLimit(30),
                  [&](std::vector<CloudObject> records, std::optional<BackendError>) { boardSize = int(records.size()); });
  ASSERT_EQ(c.held.size(), 1u) << "the find waits behind the save";

  const HttpRequest signIn = c.Answer(201, R"({"objectId":"user1","sessionToken":"r:one"})");
  EXPECT_EQ(signIn.method, "POST");
  EXPECT_EQ(signIn.url, "https://ranking.example/parse/users");
  EXPECT_EQ(PageClient::Header(signIn, "X-Parse-Application-Id"), "app");
  EXPECT_EQ(PageClient::Header(signIn, "X-Parse-Client-Key"), "client");
  // Signing in is what earns a session, so this request must not carry one; the create after it
  // does.
  EXPECT_EQ(PageClient::Header(signIn, "X-Parse-Session-Token"), "");
  ASSERT_EQ(c.held.size(), 1u) << "the create goes out as the sign-in's answer comes in";

  const HttpRequest create = c.Answer(201, R"({"objectId":"rec42"})");
  EXPECT_EQ(create.url, "https://ranking.example/parse/classes/HighScore");
  EXPECT_EQ(PageClient::Header(create, "X-Parse-Session-Token"), "r:one");
  // Compared as parsed JSON, so the order of the keys does not matter. The access list lets
  // everyone read and only the user just signed in write.
  EXPECT_EQ(json::parse(*create.body),
            json::parse(R"({"Name":"mobbit","Score":0,"ACL":{"*":{"read":true},"user1":{"write":true}}})"));
  EXPECT_EQ(saved->code, 999) << "completions wait for the next poll";
  // The session is already in use on the wire, but it reaches the store only with the next Poll,
  // like the completions.
  EXPECT_TRUE(c.store.GetString(kParseSessionKey).value_or("").empty());

  c.backend->Poll();
  EXPECT_FALSE(saved);
  EXPECT_EQ(object->objectId(), "rec42");
  EXPECT_EQ(c.store.GetString(kParseSessionKey), "r:one");
  EXPECT_EQ(c.store.GetString(kParseUserIdKey), "user1");
  const HttpRequest find = c.Answer(200, R"({"results":[{"objectId":"rec42","Name":"mobbit","Score":0}]})");
  // The minus sign asks for falling order, and the commas between the field names are
  // percent-encoded.
  EXPECT_EQ(find.url, "https://ranking.example/parse/classes/HighScore?order=-Score&limit=30&keys=Name%2CScore%2Crun");
  EXPECT_FALSE(find.body);
  c.backend->Poll();
  EXPECT_EQ(boardSize, 1);
  EXPECT_EQ(c.backend->pending(), 0);
  EXPECT_TRUE(c.log.lines.empty()) << c.log.lines.front();
}

// The update goes out with the old session and gets error 209, a sign-in brings a new one, and the
// retry gets 209 again. That second refusal is final; without the limit, a server that turns down
// every session would keep the client signing in for good.
TEST(ParseClientAsync, AnExpiredSessionSignsInOnceAndRetriesOnce) {
  PageClient c({{kParseAuthIdKey, "0b9a3c47-1111-4222-8333-444455556666"}, {kParseSessionKey, "r:old"}, {kParseUserIdKey, "user1"}});
  auto object = std::make_shared<CloudObject>("HighScore");
  object->SetObjectId("rec42");
  object->Set("Score", 57);
  std::optional<BackendError> error;
  c.backend->Save(object, [&](std::optional<BackendError> e) { error = e; });
  const std::string invalid = R"({"code":209,"error":"Invalid session token"})";
  EXPECT_EQ(PageClient::Header(c.Answer(400, invalid), "X-Parse-Session-Token"), "r:old");
  // The sign-in sends the stored identifier, so the device gets its old user back instead of a new
  // one that could not write the record.
  EXPECT_NE(c.Answer(200, R"({"objectId":"user1","sessionToken":"r:two"})").body->find("0b9a3c47-1111"), std::string::npos);
  EXPECT_EQ(PageClient::Header(c.Answer(400, invalid), "X-Parse-Session-Token"), "r:two");
  EXPECT_TRUE(c.held.empty()) << "one new sign-in, one retry, no more";
  c.backend->Poll();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 209);
  // The new session is kept although the retry failed, and only that final failure is logged.
  EXPECT_EQ(c.store.GetString(kParseSessionKey), "r:two");
  EXPECT_EQ(c.log.Count("warning: ranking server: update HighScore rec42 failed: Parse error 209: Invalid session token"), 1);
}

// What a transport reports reaches the game as one warning line, the answer otherwise ignored.
TEST(ParseClientAsync, ATransportsFailureIsOneWarningAndTheNextRequestGoesOn) {
  const std::vector<std::pair<BackendError, std::string>> cases = {
      {{BackendError::kUnreachable, "cannot reach the server (Failed to fetch)"},
       "warning: ranking server: count HighScore failed: cannot reach the server (Failed to fetch)"},
      {{BackendError::kTimedOut, "no answer in time (no answer within 10 s)"},
       "warning: ranking server: count HighScore failed: no answer in time (no answer within 10 s)"},
      {{BackendError::kBadAnswer, "the answer is too large"},
       "warning: ranking server: count HighScore failed: the answer is too large"},
  };
  for (const auto& [failure, warning] : cases) {
    PageClient c;
    std::vector<int> codes;
    // Both completions write to one list, so it shows their order as well as their results: the
    // failure's code first, then the count of 3 from the request behind it.
    c.backend->Count(CloudQuery("HighScore").WhereGreaterThan("Score", 10),
                     [&](int, std::optional<BackendError> e) { codes.push_back(e ? e->code : 0); });
    c.backend->Count(CloudQuery("HighScore"), [&](int n, std::optional<BackendError> e) { codes.push_back(e ? e->code : n); });
    HttpAnswer a;
    a.error = failure;
    const HttpRequest first = c.Answer(a);
    // The filter is JSON, percent-encoded, and the bound of 10 goes out as 10.0 because it is held
    // as a double. A limit of 0 with count=1 asks for the number without any records.
    EXPECT_EQ(first.url, "https://ranking.example/parse/classes/HighScore?where=%7B%22Score%22%3A%7B%22%24gt%22%3A10.0%7D%7D&count=1&limit=0");
    c.Answer(200, R"({"results":[],"count":3})");
    c.backend->Poll();
    EXPECT_EQ(codes, (std::vector<int>{failure.code, 3})) << warning;
    EXPECT_EQ(c.log.lines, (std::vector<std::string>{warning}));
  }
}

// A page's shutdown cannot wait for answers that only come once it returns: what has come runs,
// the rest is named in one line.
TEST(ParseClientAsync, FinishTakesWhatHasComeAndDropsTheRestAtOnce) {
  // Three counts are asked and one is answered, so one completion runs in Finish and two stay
  // pending. The two seconds allowed are not waited out, since no answer could come in while this
  // call holds the thread.
  PageClient c;
  int completions = 0;
  c.backend->Count(CloudQuery("HighScore"), [&](int, std::optional<BackendError>) { ++completions; });
  c.backend->Count(CloudQuery("HighScore"), [&](int, std::optional<BackendError>) { ++completions; });
  c.backend->Count(CloudQuery("HighScore"), [&](int, std::optional<BackendError>) { ++completions; });
  c.Answer(200, R"({"results":[],"count":1})");
  c.backend->Finish(std::chrono::seconds(2));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(c.backend->pending(), 2);
  EXPECT_EQ(c.log.lines, (std::vector<std::string>{"warning: ranking server: 2 requests dropped at shutdown: a page cannot wait for answers"}));
  // Destroying the backend must not run the dropped completions either, as what they refer to may
  // already be gone at shutdown.
  c.backend.reset();
  EXPECT_EQ(completions, 1);
}

// The encoding works byte by byte with capital hex digits, so a character of three UTF-8 bytes
// becomes three escapes. The case with a zero byte gives its length, as the text would otherwise
// end at that byte.
TEST(ParsePercentEncode, KeepsOnlyTheUnreservedCharactersOfRfc3986) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"AZaz09-._~", "AZaz09-._~"},
      {" ", "%20"},
      {"Name,Score", "Name%2CScore"},
      {R"({"$gt":1})", "%7B%22%24gt%22%3A1%7D"},
      {":/?#[]@!$&'()*+;=%", "%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%3B%3D%25"},
      {"ボ", "%E3%83%9C"},
      {std::string("a\0b", 3), "a%00b"},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(PercentEncode(text), encoded) << text;
}

// Only the first answer is taken; its seed is the largest unsigned 64-bit value, and the same
// number plus one is refused as too large. The seed has to be text, since many JSON readers hold
// numbers as doubles and would round one that big. The seed's identifier must name the same day,
// and the time left must be there and not negative. With the clock on the 26th, the 24th and the
// 28th are both two days off and refused.
TEST(ParseClientAsync, TodaysCourseIsTakenOnlyWhenTheAnswerIsOne) {
  const struct {
    const char* answer;
    bool taken;
  } cases[] = {
      {R"({"result":{"day":"2026-12-26","seed":"18446744073709551615","seedId":"daily:2026-12-26","secondsLeft":61}})", true},
      {R"({"result":{"day":"2026-12-26","seed":"7","seedId":"daily:2026-12-25","secondsLeft":61}})", false},
      {R"({"result":{"day":"2026-12-26","seed":"18446744073709551616","seedId":"daily:2026-12-26","secondsLeft":61}})", false},
      {R"({"result":{"day":"2026-12-26","seed":7,"seedId":"daily:2026-12-26","secondsLeft":61}})", false},
      {R"({"result":{"day":"26/12/2026","seed":"7","seedId":"daily:26/12/2026","secondsLeft":61}})", false},
      {R"({"result":{"day":"2026-12-26","seed":"7","seedId":"daily:2026-12-26","secondsLeft":-1}})", false},
      {R"({"result":{"day":"2026-12-26","seed":"7","seedId":"daily:2026-12-26"}})", false},
      {R"({"result":[]})", false},
      // A day of the calendar, and today's by the device's clock give or take a day.
      {R"({"result":{"day":"9999-99-99","seed":"7","seedId":"daily:9999-99-99","secondsLeft":61}})", false},
      {R"({"result":{"day":"2026-02-30","seed":"7","seedId":"daily:2026-02-30","secondsLeft":61}})", false},
      {R"({"result":{"day":"2026-12-28","seed":"7","seedId":"daily:2026-12-28","secondsLeft":61}})", false},
      {R"({"result":{"day":"2026-12-24","seed":"7","seedId":"daily:2026-12-24","secondsLeft":61}})", false},
      {R"({"result":{"day":"2100-12-26","seed":"7","seedId":"daily:2100-12-26","secondsLeft":61}})", false},
  };
  for (const auto& c : cases) {
    // With a session already stored, the first exchange is the course request itself and no
    // sign-in comes before it.
    PageClient client({{kParseSessionKey, "r:one"}, {kParseUserIdKey, "user1"}, {kParseAuthIdKey, "auth"}});
    std::optional<DailyCourse> course;
    std::optional<BackendError> failed;
    client.backend->FetchDaily([&](DailyCourse d, std::optional<BackendError> e) {
      if (e) failed = e;
      else course = d;
    });
    const HttpRequest asked = client.Answer(200, c.answer);
    EXPECT_EQ(asked.method, "POST");
    EXPECT_EQ(asked.url, "https://ranking.example/parse/functions/dailyCourse");
    EXPECT_EQ(PageClient::Header(asked, "X-Parse-Session-Token"), "r:one");
    client.backend->Poll();
    EXPECT_EQ(course.has_value(), c.taken) << c.answer;
    if (c.taken) {
      EXPECT_EQ(course->day, "2026-12-26");
      EXPECT_EQ(course->seed, 18446744073709551615ull);
      EXPECT_EQ(course->seedId, "daily:2026-12-26");
      EXPECT_EQ(course->secondsLeft, 61);
    } else {
      // A refused answer must reach the caller as an error; leaving the course unset is not
      // enough, as a caller would wait for ever.
      ASSERT_TRUE(failed) << c.answer;
      EXPECT_EQ(failed->code, BackendError::kBadAnswer) << c.answer;
    }
  }
}

TEST(ParseClientAsync, ADaysBoardIsAskedForByItsDayAndAGhostByItsRunsTrack) {
  PageClient c;
  // No session is stored and none is asked for: the first exchange is the count itself, so reading
  // a board needs no sign-in. The completion is left empty because only the URL matters here.
  c.backend->Count(CloudQuery("DailyScore").WhereEqualTo("day", "2026-12-26").WhereGreaterThan("Score", 12), {});
  const HttpRequest count = c.Answer(200, R"({"results":[],"count":3})");
  // The day is asked for first, but the score comes first in the filter: the JSON library sorts
  // keys by byte value, and a capital S sorts before a small d.
  EXPECT_EQ(count.url, "https://ranking.example/parse/classes/DailyScore?where=" +
                           PercentEncode(R"({"Score":{"$gt":12.0},"day":"2026-12-26"})") + "&count=1&limit=0");
  c.backend->Poll();
  std::string track;
  c.backend->FetchTrack("run7", [&](std::string text, std::optional<BackendError>) { track = text; });
  // The track is a text that happens to hold JSON; it is handed on as it came, unparsed, and the
  // request names that one field so that the rest of the run is not sent.
  const HttpRequest fetch = c.Answer(200, R"({"objectId":"run7","track":"[1,2.5]"})");
  EXPECT_EQ(fetch.url, "https://ranking.example/parse/classes/Run/run7?keys=track");
  c.backend->Poll();
  EXPECT_EQ(track, "[1,2.5]");
}
