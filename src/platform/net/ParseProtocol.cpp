/*
 * Turns one backend request at a time into Parse REST exchanges and its answers into a single
 * outcome. Perform picks the path and payload by request kind; finds, counts and run fetches go
 * straight to Send, while writes and cloud functions go through SendSigned, which first calls
 * SignIn if there is no session token. Send checks transport, status and JSON, then hands an
 * Answer to a continuation that fills the outcome and completes the call. A shared Call travels
 * through these callbacks and keeps request and outcome alive between exchanges. The session is
 * state shared across requests: SignIn replaces it, an invalid-session answer clears its token,
 * and a request for a new identity drops it.
 */
#include "platform/net/ParseProtocol.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>

#include "platform/core/JsonInput.h"
#include "platform/core/Log.h"

namespace platform {

using nlohmann::json;

namespace {

// An answer larger than any board could be is not read to its end.
constexpr std::size_t kMaxAnswerBytes = 4u << 20;
// The one Parse error code acted on here instead of just being passed on: SendSignedNow meets it
// with a fresh sign-in and a single retry.
constexpr int kInvalidSession = 209;

// Makes a random version 4 UUID as text. SignIn uses it as the auth id of an installation that has
// none yet.
std::string NewUuid() {
  std::random_device device;
  std::uniform_int_distribution<int> byte(0, 255);
  unsigned char b[16];
  for (auto& v : b) v = static_cast<unsigned char>(byte(device));
  // The fixed bits of a version 4 UUID: the high half of byte 6 becomes 4 and the top two bits of
  // byte 8 become 10. A random 0xff turns into 0x4f in the first and 0xbf in the second.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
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
    // The alternative held by the variant decides the JSON type of the member. With no fields the
    // result is still an object, {}, and not null.
    std::visit([&](const auto& v) { body[field.first] = v; }, field.second);
  }
  return body;
}

BackendError BadAnswer(std::string why) { return {BackendError::kBadAnswer, std::move(why)}; }

// Reads one record of a find. A value that is no object, or has no text objectId, gives nullopt,
// which Perform treats as a failure of the whole answer.
std::optional<CloudObject> Record(const std::string& className, const json& r) {
  if (!r.is_object() || !r.contains("objectId") || !r["objectId"].is_string()) return std::nullopt;
  CloudObject object(className);
  object.SetObjectId(r["objectId"].get<std::string>());
  for (const auto& [key, value] : r.items()) {
    // These keys describe the record itself, so they are kept out of the fields. Values that are
    // neither text nor number are dropped below without an error.
    if (key == "objectId" || key == "createdAt" || key == "updatedAt" || key == "ACL" || key == "className") continue;
    if (value.is_string()) {
      object.Set(key, value.get<std::string>());
    } else if (value.is_number()) {
      const double d = value.get<double>();
      // The range is checked before the cast, since converting a double outside int32 is
      // undefined. A fraction is cut towards zero, so 3.7 is stored as 3, and a number such as 3e9
      // leaves its field unset.
      if (std::isfinite(d) && d >= INT32_MIN && d <= INT32_MAX) object.Set(key, static_cast<std::int32_t>(d));
    }
  }
  object.MarkSaved();
  return object;
}

// The device's clock in whole seconds since 1970: a count of nanoseconds would end in 2262, and
// a device may say any date. PLIMBO_DEVICE_CLOCK ("YYYY-MM-DDTHH:MM:SSZ"), for tests, moves it,
// as a server's clock file moves the server's.
// The days since 1970-01-01 of a "YYYY-MM-DD" that is a date of the calendar.
std::optional<std::int64_t> DayNumber(const std::string& text);

// Takes the first clock that applies: the one in the settings, then the environment variable, then
// the system's. A moved date that does not parse falls through to the system clock.
std::int64_t DeviceSeconds(const ParseSettings& settings) {
  if (settings.clock) return settings.clock();
  // The length test ensures that there is text after the 10 characters of the date and the 'T', so
  // moved + 11 below stays inside the string.
  if (const char* moved = std::getenv("PLIMBO_DEVICE_CLOCK"); moved && std::strlen(moved) > 11) {
    int h = 0, mi = 0, sec = 0;
    const std::optional<std::int64_t> day = DayNumber(std::string(moved, 10));
    if (day && moved[10] == 'T' && std::sscanf(moved + 11, "%d:%d:%d", &h, &mi, &sec) == 3) {
      // 1970-01-02T01:00:00Z is day 1, so 86400 + 3600 = 90000 seconds. The time is taken as UTC,
      // with no zone applied.
      return *day * 86400 + h * 3600 + mi * 60 + sec;
    }
  }
  return static_cast<std::int64_t>(std::time(nullptr));
}

std::optional<std::int64_t> DayNumber(const std::string& text) {
  // The fixed offsets and the stoi calls below rely on this check of the text's form, so it has to
  // come first.
  if (!DailyCourse::IsDay(text)) return std::nullopt;
  using namespace std::chrono;
  const int y = std::stoi(text.substr(0, 4));
  const auto m = static_cast<unsigned>(std::stoi(text.substr(5, 2)));
  const auto d = static_cast<unsigned>(std::stoi(text.substr(8, 2)));
  const year_month_day date{year{y}, month{m}, day{d}};
  // A date of the right form may still not exist: 2023-02-30 can be built as a year_month_day, but
  // ok() refuses it.
  if (!date.ok()) return std::nullopt;
  return sys_days{date}.time_since_epoch().count();
}

// A day's course as the server answers it, for a device whose clock reads `now`; anything else
// is no answer, and `why` says what is wrong with it. The seed comes as text, since a JSON number
// cannot hold every 64-bit value. The day must be a date, and today's by the device's clock give
// or take a day (the device's own idea of midnight may be a little off the server's): a course
// of another day would be played, kept and sent as today's.
std::optional<DailyCourse> DailyFrom(const json& r, std::int64_t now, std::string& why) {
  // Set up front, so that the plain returns below already carry a reason; the two date checks
  // replace it with a more exact one.
  why = "the answer is no day's course";
  if (!r.is_object()) return std::nullopt;
  // Gives a pointer into `r`, or null when the member is missing or not text. The pointers hold
  // only while `r` lives and is unchanged, so the texts are copied into `out` at the end.
  const auto text = [&r](const char* key) -> const std::string* {
    auto it = r.find(key);
    return it != r.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  const std::string* day = text("day");
  const std::string* seed = text("seed");
  const std::string* seedId = text("seedId");
  auto left = r.find("secondsLeft");
  if (!day || !seed || !seedId || left == r.end() || !left->is_number_integer()) return std::nullopt;
  DailyCourse out;
  // from_chars reports an overflow in `ec` and stops at the first character it cannot use. The
  // check below therefore also wants `ptr` at the end: "12a" reads as 12 but stops one character
  // early and is refused.
  const auto read = std::from_chars(seed->data(), seed->data() + seed->size(), out.seed);
  const long long seconds = left->get<long long>();
  // The seed id must repeat the day, as in "daily:2024-05-01" for 2024-05-01, and the time left
  // must lie between 0 and 172800 seconds, two days.
  if (!DailyCourse::IsDay(*day) || read.ec != std::errc() || read.ptr != seed->data() + seed->size() || *seedId != "daily:" + *day ||
      seconds < 0 || seconds > 2 * 86400) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> number = DayNumber(*day);
  if (!number) {
    why = "the answer's day " + *day + " is no date";
    return std::nullopt;
  }
  // Division rounded down, where C++ rounds towards zero. A clock at -1 belongs to day -1: (1 +
  // 86399) / 86400 is 1, negated. Plain division would give day 0 and shift the window for clocks
  // before 1970.
  const std::int64_t today = now >= 0 ? now / 86400 : -((-now + 86399) / 86400);
  // With today as day 19723, days 19722 to 19724 pass.
  if (*number < today - 1 || *number > today + 1) {
    why = "the answer's day " + *day + " is not today by this device's clock";
    return std::nullopt;
  }
  out.day = *day;
  out.seedId = *seedId;
  out.secondsLeft = static_cast<long>(seconds);
  return out;
}

}  // namespace

std::string PercentEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Where char is signed, a byte from 0x80 up is negative and would index outside `hex`; as
    // unsigned, 0xE9 becomes "%E9".
    const auto c = static_cast<unsigned char>(ch);
    // The ranges are spelled out so that the result does not depend on the C locale, as isalnum
    // would.
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// One request on its way through its exchanges: what it asks, what has come of it so far, and
// whom to tell once, at the end.
struct ParseClient::Call {
  ParseRequest request;
  ParseOutcome outcome;
  Done done;
  bool finished = false;

  void Complete() {
    // Later completions are ignored. The flag is set before the callback runs, so an exception
    // thrown by the callback and caught in Send or Perform cannot make it run twice.
    if (finished) return;
    finished = true;
    // Moving the callback out lets go of what it captured as soon as this function ends, even if
    // the Call itself lives on in some closure.
    Done last = std::move(done);
    last(std::move(outcome));
  }
  // Keeps whatever the outcome already holds, such as a sign-in made on the way, and adds the
  // error. After completion it has no visible effect, as the outcome has been handed over.
  void Fail(BackendError error) {
    outcome.error = std::move(error);
    Complete();
  }
};

ParseClient::ParseClient(ParseSettings settings, std::optional<ParseSession> known, HttpTransport& transport)
    : settings_(std::move(settings)), session_(std::move(known)), transport_(transport) {
  while (!settings_.serverUrl.empty() && settings_.serverUrl.back() == '/') settings_.serverUrl.pop_back();
}

// One HTTP exchange, read as Parse answers: a JSON object, or {"code", "error"} on failure.
void ParseClient::Send(const std::shared_ptr<Call>& call, const char* method, const std::string& path,
                       const std::string& query, const json* body, bool withSession, Then then) {
  HttpRequest http;
  http.method = method;
  http.url = settings_.serverUrl + path;
  if (!query.empty()) http.url += "?" + query;
  http.headers.emplace_back("X-Parse-Application-Id", settings_.appId);
  if (!settings_.clientKey.empty()) http.headers.emplace_back("X-Parse-Client-Key", settings_.clientKey);
  // Without a token the header is left out, and the request goes as an unsigned one.
  if (withSession && session_ && !session_->token.empty()) {
    http.headers.emplace_back("X-Parse-Session-Token", session_->token);
  }
  if (body) {
    http.headers.emplace_back("Content-Type", "application/json");
    // The body is turned into text here, before Send returns, so callers may pass a pointer to a
    // local. dump() throws on text that is not UTF-8; Perform catches that for a first exchange,
    // and the handler below for a later one.
    http.body = body->dump();
  }
  http.connectTimeoutMs = settings_.connectTimeoutMs;
  http.requestTimeoutMs = settings_.requestTimeoutMs;
  http.maxAnswerBytes = kMaxAnswerBytes;

  // The closure holds the Call, so the request and outcome outlive Perform on an asynchronous
  // transport. Continuations also capture the client itself, which must therefore outlive the
  // pending answers.
  transport_.Send(std::move(http), [call, then = std::move(then)](HttpAnswer h) {
    if (call->finished) return;
    try {
      Answer answer;
      if (h.error) {
        answer.error = std::move(h.error);
        then(std::move(answer));
        return;
      }
      // Within the reader's limits or no answer at all, like malformed text; the line says which.
      json parsed(json::value_t::discarded);
      try {
        // When this throws, `parsed` stays discarded and the status is still judged below, so an
        // error page in HTML ends as its HTTP status and not as a JSON fault.
        parsed = platform::ParseJson(h.body, "the server's answer", {.bytes = kMaxAnswerBytes, .text = kMaxAnswerBytes});
      } catch (const platform::JsonInputError& e) {
        if (e.kind() != platform::JsonInputError::Kind::Malformed) platform::Log::Error(e.what());
      }
      const bool isObject = parsed.is_object();
      const long status = h.status;
      if (status >= 400) {
        if (isObject && parsed.contains("code") && parsed["code"].is_number_integer()) {
          // Parse's own code is passed on unchanged, because SendSignedNow looks for the
          // invalid-session code in it. An error without such a code becomes kBadAnswer.
          const int code = parsed["code"].get<int>();
          std::string text =
              parsed.contains("error") && parsed["error"].is_string() ? parsed["error"].get<std::string>() : "";
          answer.error = BackendError{code, "Parse error " + std::to_string(code) + (text.empty() ? "" : ": " + text)};
        } else {
          std::string text = isObject && parsed.contains("error") && parsed["error"].is_string()
                                 ? ": " + parsed["error"].get<std::string>()
                                 : "";
          answer.error = BadAnswer("HTTP " + std::to_string(status) + text);
        }
      } else if (status < 200 || status >= 300) {
        // Redirects and other statuses outside 200 to 299 land here, whatever their body holds.
        answer.error = BadAnswer("unexpected HTTP " + std::to_string(status));
      } else if (parsed.is_discarded()) {
        answer.error = BadAnswer("the answer is not JSON");
      } else if (!isObject) {
        answer.error = BadAnswer("the answer is not a JSON object");
      } else {
        answer.body = std::move(parsed);
      }
      // Runs inside the try: an exception from a continuation, or from a further request it
      // starts, completes the call through Fail and does not reach the transport.
      then(std::move(answer));
    } catch (const std::exception& e) {
      call->Fail(BadAnswer(std::string("unexpected answer (") + e.what() + ")"));
    }
  });
}

// Signs the installation in as its anonymous user (made on first use), keeping the same auth id
// so that the records it owns stay its own.
void ParseClient::SignIn(const std::shared_ptr<Call>& call, std::function<void(std::optional<BackendError>)> then) {
  ParseSession next;
  // A session whose token was cleared still has its auth id, so the server finds the same user.
  // Only an absent session or an empty id leads to a new one.
  next.authId = session_ && !session_->authId.empty() ? session_->authId : NewUuid();
  const json body = {{"authData", {{"anonymous", {{"id", next.authId}}}}}};
  // Sent without the session header, since this request is what obtains the token. `next` is
  // filled in the callback, so a failed sign-in leaves session_ as it was.
  Send(call, "POST", "/users", "", &body, false, [this, call, next, then = std::move(then)](Answer a) mutable {
    if (a.error) {
      a.error->message = "sign-in failed: " + a.error->message;
      then(a.error);
      return;
    }
    const json& b = a.body;
    if (!b.contains("sessionToken") || !b["sessionToken"].is_string() || !b.contains("objectId") ||
        !b["objectId"].is_string() || b["sessionToken"].get<std::string>().empty()) {
      then(BadAnswer("sign-in failed: the answer has no session"));
      return;
    }
    next.token = b["sessionToken"].get<std::string>();
    next.userId = b["objectId"].get<std::string>();
    session_ = next;
    // Also reported in the outcome, so the caller can store the identity. It stays there even if
    // the write that needed the sign-in then fails.
    call->outcome.signedIn = next;
    then(std::nullopt);
  });
}

// A write on behalf of the signed-in user: signs in first when there is no session yet, and once
// more when the server has forgotten it.
void ParseClient::SendSigned(const std::shared_ptr<Call>& call, const char* method, const std::string& path, json body,
                             Then then) {
  // `method` is kept as a bare pointer across exchanges, so it must outlive them, as a string
  // literal does; the path and body are copied or moved into the closures.
  if (session_ && !session_->token.empty()) {
    SendSignedNow(call, method, path, std::move(body), false, std::move(then));
    return;
  }
  SignIn(call, [this, call, method, path, body = std::move(body), then = std::move(then)](std::optional<BackendError> e) {
    if (e) {
      then(Answer{std::move(e), {}});
      return;
    }
    SendSignedNow(call, method, path, body, false, then);
  });
}

void ParseClient::SendSignedNow(const std::shared_ptr<Call>& call, const char* method, const std::string& path,
                                json body, bool retried, Then then) {
  // The access list goes into a copy. `body` stays without it, so that a retry builds the list
  // anew from the user id of the session then in force.
  json sent = body;
  // A new record may be read by anyone and changed by its owner only.
  if (std::string(method) == "POST") sent["ACL"] = {{"*", {{"read", true}}}, {session_->userId, {{"write", true}}}};
  Send(call, method, path, "", &sent, true,
       [this, call, method, path, body = std::move(body), retried, then = std::move(then)](Answer a) {
         // Anything but a first invalid-session error goes to the caller. If the retry meets that
         // error as well, `retried` is true and the error is final, which stops an endless round
         // of sign-ins.
         if (!a.error || a.error->code != kInvalidSession || retried) {
           then(std::move(a));
           return;
         }
         // Only the token goes; the auth id is needed by the SignIn that follows. If that fails,
         // the next write finds no token and signs in first.
         session_->token.clear();
         SignIn(call, [this, call, method, path, body, then](std::optional<BackendError> e) {
           if (e) {
             then(Answer{std::move(e), {}});
             return;
           }
           SendSignedNow(call, method, path, body, true, then);
         });
       });
}

// Builds the query without its leading "?", which Send adds. Descending by Score with limit 10 and
// the default keys gives order=-Score&limit=10&keys=Name%2CScore%2Crun.
std::string ParseClient::QueryString(const CloudQuery& q, bool counting) const {
  std::string out;
  auto add = [&](const char* key, const std::string& value) {
    if (!out.empty()) out += '&';
    out += key;
    out += '=';
    out += PercentEncode(value);
  };
  json where = json::object();
  if (!q.equalField.empty()) where[q.equalField] = q.equalTo;
  // A bound of 100 on Score becomes {"Score":{"$gt":100}}. The comparison is strict, so a record
  // with exactly 100 is not matched.
  if (!q.greaterField.empty()) where[q.greaterField] = json{{"$gt", q.greaterThan}};
  if (!where.empty()) add("where", where.dump());
  // A count asks for the number with no records, so order, keys and the query's own limit are left
  // out.
  if (counting) {
    add("count", "1");
    add("limit", "0");
    return out;
  }
  if (!q.orderField.empty()) add("order", (q.descending ? "-" : "") + q.orderField);
  // A limit of zero or less is not sent, which leaves the number of records to the server.
  if (q.limit > 0) add("limit", std::to_string(q.limit));
  if (!settings_.findKeys.empty()) add("keys", settings_.findKeys);
  return out;
}

void ParseClient::Perform(ParseRequest request, Done done) {
  auto call = std::make_shared<Call>();
  call->request = std::move(request);
  call->done = std::move(done);
  // Both references point into the Call. The callbacks below capture `call` along with `outcome`,
  // which keeps the reference valid after Perform has returned.
  const ParseRequest& r = call->request;
  ParseOutcome& outcome = call->outcome;
  try {
    const std::string classPath = "/classes/" + PercentEncode(r.className);
    // Must come before the request is sent: SendSigned then finds no session, and SignIn makes a
    // new auth id instead of reusing the old user's.
    if (r.newIdentity) session_.reset();
    switch (r.kind) {
      case ParseRequest::Kind::Create:
        SendSigned(call, "POST", classPath, FieldsJson(r.fields), [call, &outcome](Answer a) {
          if (a.error) {
            // On an error the answer's body is empty, so the error is tested before any member is
            // read.
            outcome.error = a.error;
          } else if (!a.body.contains("objectId") || !a.body["objectId"].is_string() ||
                     a.body["objectId"].get<std::string>().empty()) {
            outcome.error = BadAnswer("the answer names no new record");
          } else {
            outcome.objectId = a.body["objectId"].get<std::string>();
          }
          call->Complete();
        });
        break;
      case ParseRequest::Kind::Update:
        // A PUT carries no access list, so an update sends only the request's fields.
        SendSigned(call, "PUT", classPath + "/" + PercentEncode(r.objectId), FieldsJson(r.fields),
                   [call, &outcome](Answer a) {
                     outcome.error = a.error;
                     call->Complete();
                   });
        break;
      case ParseRequest::Kind::Find:
        // Find and Count read `query` without a test, so the request must have it set. Both go
        // without the session token and never cause a sign-in.
        Send(call, "GET", classPath, QueryString(*r.query, false), nullptr, false, [call, &outcome](Answer a) {
          if (a.error) {
            outcome.error = a.error;
          } else if (!a.body.contains("results") || !a.body["results"].is_array()) {
            outcome.error = BadAnswer("the answer has no list of records");
          } else {
            for (const json& item : a.body["results"]) {
              auto record = Record(call->request.className, item);
              if (!record) {
                outcome.error = BadAnswer("a record in the answer has no identifier");
                // One malformed record fails the whole find; the records read before it are
                // dropped, so an error never comes with a partial list.
                outcome.records.clear();
                break;
              }
              outcome.records.push_back(std::move(*record));
            }
          }
          call->Complete();
        });
        break;
      case ParseRequest::Kind::IssueSeeds:
        SendSigned(call, "POST", "/functions/issueSeeds", json{{"count", r.count}, {"spent", r.spent}},
                   [call, &outcome](Answer a) {
                     // A cloud function's return value arrives under "result". The pointer looks
                     // into `a`, which lives until the callback ends.
                     const json* result = !a.error && a.body.contains("result") ? &a.body["result"] : nullptr;
                     if (a.error) {
                       outcome.error = a.error;
                     } else if (!result || !result->is_array()) {
                       outcome.error = BadAnswer("the answer has no list of seeds");
                     } else {
                       for (const json& item : *result) {
                         IssuedSeed seed;
                         const bool shaped = item.is_object() && item.contains("id") && item["id"].is_string() &&
                                             item.contains("seed") && item["seed"].is_string() &&
                                             !item["id"].get_ref<const std::string&>().empty();
                         // An item of the wrong shape gives empty digits, which from_chars
                         // refuses. In the test below `!shaped` comes first, so the id is read
                         // only once it is known to be there.
                         const std::string digits = shaped ? item["seed"].get<std::string>() : "";
                         const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), seed.value);
                         if (!shaped || read.ec != std::errc() || read.ptr != digits.data() + digits.size() ||
                             item["id"].get_ref<const std::string&>().size() > 64) {
                           outcome.error = BadAnswer("a seed in the answer is not one");
                           // As with records, a single bad seed, or an id longer than 64 bytes,
                           // empties the list and fails the request.
                           outcome.seeds.clear();
                           break;
                         }
                         seed.id = item["id"].get<std::string>();
                         outcome.seeds.push_back(std::move(seed));
                       }
                     }
                     call->Complete();
                   });
        break;
      case ParseRequest::Kind::FetchRun:
        // Reads from the Run class whatever className says, and asks for just the one field the
        // request names.
        Send(call, "GET", "/classes/Run/" + PercentEncode(r.objectId), "keys=" + PercentEncode(r.runField), nullptr,
             false, [call, &outcome](Answer a) {
               const std::string& field = call->request.runField;
               if (a.error) {
                 outcome.error = a.error;
               } else if (!a.body.contains(field) || !a.body[field].is_string()) {
                 outcome.error = BadAnswer("the run has no " + field);
               } else {
                 outcome.proof = a.body[field].get<std::string>();
               }
               call->Complete();
             });
        break;
      case ParseRequest::Kind::FetchDaily:
        SendSigned(call, "POST", "/functions/dailyCourse", json::object(), [this, call, &outcome](Answer a) {
          const json* result = !a.error && a.body.contains("result") ? &a.body["result"] : nullptr;
          std::string why = "the answer is no day's course";
          if (a.error) {
            // The device clock is read when the answer arrives, not when the request was sent.
            // With no result, DailyFrom is not called and `why` keeps its first text.
            outcome.error = a.error;
          } else if (auto daily = result ? DailyFrom(*result, DeviceSeconds(settings_), why) : std::nullopt) {
            outcome.daily = std::move(*daily);
          } else {
            outcome.error = BadAnswer(why);
          }
          call->Complete();
        });
        break;
      case ParseRequest::Kind::Count:
        Send(call, "GET", classPath, QueryString(*r.query, true), nullptr, false, [call, &outcome](Answer a) {
          if (a.error) {
            outcome.error = a.error;
          } else if (!a.body.contains("count") || !a.body["count"].is_number_integer() ||
                     a.body["count"].get<long long>() < 0) {
            outcome.error = BadAnswer("the answer has no count");
          } else {
            // Clamped before the cast: a count of 3000000000 is reported as 2147483647, where a
            // bare cast would not keep the value.
            outcome.count = static_cast<int>(std::min<long long>(a.body["count"].get<long long>(), INT_MAX));
          }
          call->Complete();
        });
        break;
    }
  } catch (const std::exception& e) {
    // Covers what is thrown while the request is built or started, before an answer handler takes
    // over, so that `done` still runs.
    call->Fail(BadAnswer(std::string("unexpected answer (") + e.what() + ")"));
  }
}

}  // namespace platform
