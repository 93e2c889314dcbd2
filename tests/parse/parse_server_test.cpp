// The ranking client against a real Parse Server on PostgreSQL, started for these tests by the
// CTest fixture (server_fixture.sh). The tests share that server and may run side by side, so each
// one works with records of its own and never assumes an empty board.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "../Harness.h"
#include "../HttpStub.h"
#include "platform/net/ParseMobileBackend.h"

using namespace platform;
using nlohmann::json;

namespace {

struct Endpoint {
  std::string url;
  std::string appId;
  std::string clientKey;
  std::string masterKey;  // the fixture's, read from its data folder
  int port = 0;
};

std::string FirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

const Endpoint& Server() {
  static const Endpoint endpoint = [] {
    const char* file = std::getenv("PLIMBO_TEST_PARSE_ENDPOINT");
    if (!file) throw std::runtime_error("PLIMBO_TEST_PARSE_ENDPOINT is not set: run these tests through ctest");
    std::ifstream in(file);
    if (!in) throw std::runtime_error(std::string("no ranking server was started (") + file + " is missing)");
    const json j = json::parse(in);
    Endpoint e;
    e.url = j["url"];
    e.appId = j["appId"];
    e.clientKey = j["clientKey"];
    const std::filesystem::path data = FirstLine(std::filesystem::path(file).parent_path() / "data.path");
    e.masterKey = FirstLine(data / "master.key");
    e.port = std::stoi(e.url.substr(e.url.rfind(':') + 1));
    return e;
  }();
  return endpoint;
}

// One installation of the game: its own device store and its own client.
struct Installation {
  explicit Installation(const std::vector<std::pair<const char*, std::string>>& entries = {}) {
    for (const auto& [key, value] : entries) store.SetString(key, value);
    ParseSettings s;
    s.serverUrl = Server().url;
    s.appId = Server().appId;
    s.clientKey = Server().clientKey;
    backend = std::make_unique<ParseMobileBackend>(s, store);
  }

  // Polls until every completion has run (bounded, so that a broken server fails the test).
  void Settle() {
    for (int i = 0; i < 6000 && backend->pending() > 0; ++i) {
      backend->Poll();
      if (backend->pending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(backend->pending(), 0) << "the server did not answer";
  }
  std::optional<BackendError> Save(const std::shared_ptr<CloudObject>& object) {
    std::optional<BackendError> error{BackendError{999, "no completion"}};
    backend->Save(object, [&](std::optional<BackendError> e) { error = e; });
    Settle();
    return error;
  }
  // The record made by the client at 0, then raised to `score` by the operator.
  std::shared_ptr<CloudObject> Register(const std::string& name, int score);
  // A fresh object naming the record, as the game's uploads and name changes make them.
  std::optional<BackendError> Update(const std::string& id, const std::string& field, CloudValue value) {
    auto object = std::make_shared<CloudObject>("HighScore");
    object->SetObjectId(id);
    std::visit([&](const auto& v) { object->Set(field, v); }, value);
    return Save(object);
  }
  std::vector<CloudObject> Find(const CloudQuery& q) {
    std::vector<CloudObject> out;
    backend->Find(q, [&](std::vector<CloudObject> records, std::optional<BackendError> e) {
      EXPECT_FALSE(e) << e->message;
      out = std::move(records);
    });
    Settle();
    return out;
  }
  int Count(const CloudQuery& q) {
    int out = -1;
    backend->Count(q, [&](int n, std::optional<BackendError> e) {
      EXPECT_FALSE(e) << e->message;
      out = n;
    });
    Settle();
    return out;
  }
  std::string Token() { return store.GetString(kParseSessionKey).value_or(""); }

  MemoryKeyValueStore store;
  std::unique_ptr<ParseMobileBackend> backend;
};

// Straight to the server, around the client.
httpstub::Response Raw(const std::string& method, const std::string& path, const std::string& token = {},
                       const std::string& body = {}, bool master = false) {
  std::vector<std::string> headers = {"X-Parse-Application-Id: " + Server().appId,
                                      "X-Parse-Client-Key: " + Server().clientKey};
  if (!token.empty()) headers.push_back("X-Parse-Session-Token: " + token);
  if (master) headers.push_back("X-Parse-Master-Key: " + Server().masterKey);
  return httpstub::Request(Server().port, method, "/parse" + path, headers, body);
}

// A higher score needs the run that made it, which the server plays again (proof_test.mjs): for
// the client's other ways these tests raise scores as the board's operator.
void RaiseAsOperator(const std::string& id, int score) {
  auto r = Raw("PUT", "/classes/HighScore/" + id, {}, R"({"Score":)" + std::to_string(score) + "}", true);
  EXPECT_EQ(r.status, 200) << r.body;
}

json RecordOnServer(const std::string& id) {
  auto r = Raw("GET", "/classes/HighScore/" + id);
  EXPECT_EQ(r.status, 200) << r.body;
  return json::parse(r.body, nullptr, false);
}

int ParseCode(const httpstub::Response& r) {
  const json j = json::parse(r.body, nullptr, false);
  return j.is_object() && j.contains("code") ? j["code"].get<int>() : 0;
}

std::shared_ptr<CloudObject> Installation::Register(const std::string& name, int score) {
  auto object = std::make_shared<CloudObject>("HighScore");
  object->Set("Name", name);
  object->Set("Score", 0);
  auto error = Save(object);
  EXPECT_FALSE(error) << error->message;
  EXPECT_FALSE(object->objectId().empty());
  if (score > 0) RaiseAsOperator(object->objectId(), score);
  return object;
}

}  // namespace

TEST(ParseServer, RegisterUploadRenameThenTheBoardAndTheOwnRank) {
  LogCapture log;
  Installation a, b, c;
  // Scores far above any other test's, so that these three records lead the shared board; and
  // above this test's own records from an earlier run against the same server (ctest --repeat).
  const auto top = c.Find(CloudQuery("HighScore").OrderByDescending("Score").SetLimit(1));
  const int base = std::max(2'100'000'000, top.empty() ? 0 : top[0].GetInt("Score").value_or(0) + 100);
  auto recordA = a.Register("mobbit", 0);
  EXPECT_FALSE(a.store.GetString(kParseAuthIdKey).value_or("").empty());
  EXPECT_FALSE(a.Token().empty());
  // The client's own upload of a higher score without its run comes back refused, with why.
  auto unproven = a.Update(recordA->objectId(), "Score", base + 57);
  ASSERT_TRUE(unproven);
  EXPECT_EQ(unproven->code, 142);
  EXPECT_NE(unproven->message.find("proof"), std::string::npos) << unproven->message;
  RaiseAsOperator(recordA->objectId(), base + 57);
  EXPECT_FALSE(a.Update(recordA->objectId(), "Name", std::string("えーさん")));
  auto recordB = b.Register("mobbit", base + 80);
  auto recordC = c.Register("ceecee", base + 57);

  auto board = c.Find(CloudQuery("HighScore").OrderByDescending("Score").SetLimit(3));
  ASSERT_EQ(board.size(), 3u);
  EXPECT_EQ(board[0].objectId(), recordB->objectId());
  EXPECT_EQ(board[0].GetString("Name"), "mobbit");
  EXPECT_EQ(board[0].GetInt("Score"), base + 80);
  std::set<std::string> tied = {board[1].objectId(), board[2].objectId()};
  EXPECT_EQ(tied, (std::set<std::string>{recordA->objectId(), recordC->objectId()}));
  for (const auto& row : {board[1], board[2]}) {
    EXPECT_EQ(row.GetInt("Score"), base + 57);
    EXPECT_EQ(row.GetString("Name"), row.objectId() == recordA->objectId() ? "えーさん" : "ceecee");
  }
  EXPECT_EQ(c.Find(CloudQuery("HighScore").OrderByDescending("Score").SetLimit(2)).size(), 2u);

  // The own rank counts strictly better records only, against the device's best with its fraction.
  EXPECT_EQ(a.Count(CloudQuery("HighScore").WhereGreaterThan("Score", base + 57)), 1);
  EXPECT_EQ(a.Count(CloudQuery("HighScore").WhereGreaterThan("Score", base + 57.9)), 1);
  EXPECT_EQ(a.Count(CloudQuery("HighScore").WhereGreaterThan("Score", base + 80)), 0);
  EXPECT_EQ(a.Count(CloudQuery("HighScore").WhereGreaterThan("Score", base + 56.5)), 3);
  // The one just above: greater than your best, ascending, the first.
  auto above = a.Find(CloudQuery("HighScore").WhereGreaterThan("Score", base + 57).OrderByAscending("Score").SetLimit(1));
  ASSERT_EQ(above.size(), 1u);
  EXPECT_EQ(above[0].objectId(), recordB->objectId());

  for (const auto& line : log.lines) {
    EXPECT_EQ(line.find(a.Token()), std::string::npos) << "a session token reached the log: " << line;
  }
}

TEST(ParseServer, AnotherInstallationCannotChangeTheRecord) {
  Installation owner, other;
  auto record = owner.Register("owner", 5);
  for (auto [field, value] : std::vector<std::pair<std::string, CloudValue>>{{"Name", std::string("intruder")},
                                                                             {"Score", 999}}) {
    auto error = other.Update(record->objectId(), field, value);
    ASSERT_TRUE(error) << field;
    EXPECT_EQ(error->code, 101) << error->message;
  }
  const json onServer = RecordOnServer(record->objectId());
  EXPECT_EQ(onServer["Name"], "owner");
  EXPECT_EQ(onServer["Score"], 5);
  EXPECT_FALSE(onServer.contains("ACL")) << "the board does not name owners";
  EXPECT_FALSE(owner.Update(record->objectId(), "Name", std::string("still mine")));
}

TEST(ParseServer, AForgedSessionIsRefusedAndTheClientSignsInAgainAsItself) {
  Installation owner;
  auto record = owner.Register("owner", 1);
  auto raw = Raw("PUT", "/classes/HighScore/" + record->objectId(), "r:0123456789abcdef", R"({"Score":50})");
  EXPECT_EQ(ParseCode(raw), 209) << raw.body;

  // The same installation with a session the server does not know: one new sign-in, same user.
  Installation again({{kParseAuthIdKey, *owner.store.GetString(kParseAuthIdKey)},
                      {kParseSessionKey, "r:0123456789abcdef"},
                      {kParseUserIdKey, *owner.store.GetString(kParseUserIdKey)}});
  EXPECT_FALSE(again.Update(record->objectId(), "Name", std::string("again")));
  EXPECT_NE(again.Token(), "r:0123456789abcdef");
  EXPECT_EQ(again.store.GetString(kParseUserIdKey), owner.store.GetString(kParseUserIdKey));
  EXPECT_EQ(RecordOnServer(record->objectId())["Name"], "again");
  EXPECT_EQ(RecordOnServer(record->objectId())["Score"], 1) << "the forged save changed nothing";
}

TEST(ParseServer, AScoreThatGoesDownIsRefused) {
  LogCapture log;
  Installation a;
  auto record = a.Register("climber", 100);
  auto error = a.Update(record->objectId(), "Score", 90);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 142) << error->message;
  int warnings = 0;
  for (const auto& l : log.lines) warnings += l.rfind("warning: ", 0) == 0 && l.find("go down") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_FALSE(a.Update(record->objectId(), "Score", 100)) << "the same score again is no fall";
  EXPECT_EQ(RecordOnServer(record->objectId())["Score"], 100);
}

struct RawCase {
  const char* name;
  const char* method;
  const char* path;  // "{id}" stands for the installation's record
  std::string body;
  bool accepted;
};
void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }

class ParseServerRules : public ::testing::TestWithParam<RawCase> {};

// What the schema and the cloud rules refuse, even to the record's own signed-in owner.
TEST_P(ParseServerRules, HoldForTheOwnerToo) {
  static Installation owner;
  static const std::string id = owner.Register("rules", 10)->objectId();
  const RawCase& c = GetParam();
  std::string path = c.path;
  if (auto at = path.find("{id}"); at != std::string::npos) path.replace(at, 4, id);
  auto r = Raw(c.method, path, owner.Token(), c.body);
  if (c.accepted) {
    EXPECT_EQ(r.status / 100, 2) << r.body;
  } else {
    EXPECT_GE(r.status, 400) << r.body;
  }
  const json now = RecordOnServer(id);
  EXPECT_GE(now["Score"].get<double>(), 10);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseServerRules,
    ::testing::Values(
        RawCase{"Delete", "DELETE", "/classes/HighScore/{id}", "", false},
        RawCase{"NewField", "PUT", "/classes/HighScore/{id}", R"({"Extra":1})", false},
        RawCase{"OpenTheAcl", "PUT", "/classes/HighScore/{id}", R"({"ACL":{"*":{"read":true,"write":true}}})", false},
        RawCase{"DecrementScore", "PUT", "/classes/HighScore/{id}", R"({"Score":{"__op":"Increment","amount":-1}})", false},
        RawCase{"DeleteScore", "PUT", "/classes/HighScore/{id}", R"({"Score":{"__op":"Delete"}})", false},
        RawCase{"FractionalScore", "PUT", "/classes/HighScore/{id}", R"({"Score":20.5})", false},
        RawCase{"ScoreBeyond32Bits", "PUT", "/classes/HighScore/{id}", R"({"Score":2147483648})", false},
        RawCase{"ScoreAsText", "PUT", "/classes/HighScore/{id}", R"({"Score":"30"})", false},
        RawCase{"NameOf65", "PUT", "/classes/HighScore/{id}", "{\"Name\":\"" + std::string(65, 'x') + "\"}", false},
        RawCase{"NameWithTab", "PUT", "/classes/HighScore/{id}", R"({"Name":"a\tb"})", false},
        RawCase{"NameWithDel", "PUT", "/classes/HighScore/{id}", R"({"Name":"a\u007fb"})", false},
        RawCase{"NameNotText", "PUT", "/classes/HighScore/{id}", R"({"Name":12})", false},
        RawCase{"NameOf64Kana", "PUT", "/classes/HighScore/{id}", [] {
                  std::string name;
                  for (int i = 0; i < 64; ++i) name += "あ";
                  return "{\"Name\":\"" + name + "\"}";
                }(), true},
        // A name of blanks is a name; nothing at all is not.
        RawCase{"NameOfBlanks", "PUT", "/classes/HighScore/{id}", R"({"Name":"   "})", true},
        RawCase{"EmptyName", "PUT", "/classes/HighScore/{id}", R"({"Name":""})", false},
        RawCase{"CreateWithNegativeScore", "POST", "/classes/HighScore", R"({"Name":"n","Score":-1})", false},
        RawCase{"CreateWithoutName", "POST", "/classes/HighScore", R"({"Score":1})", false},
        RawCase{"OtherClass", "POST", "/classes/Cheat", R"({"Score":1})", false},
        RawCase{"Schema", "PUT", "/schemas/HighScore", R"({"classLevelPermissions":{"delete":{"*":true}}})", false}),
    [](const ::testing::TestParamInfo<RawCase>& info) { return std::string(info.param.name); });

TEST(ParseServer, AWriteWithoutSessionIsRefusedAndTheUserListIsPrivate) {
  auto create = Raw("POST", "/classes/HighScore", "", R"({"Name":"anon","Score":1})");
  EXPECT_GE(create.status, 400) << create.body;
  // The user list is closed to clients outright.
  auto users = Raw("GET", "/users");
  EXPECT_GE(users.status, 400) << users.body;
  const json list = json::parse(users.body, nullptr, false);
  EXPECT_FALSE(list.contains("results")) << users.body;
}
