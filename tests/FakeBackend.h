#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/MobileBackend.h"

// A mobile backend in memory that keeps every request for inspection: a tiny service of its own
// (records with identifiers "rec1", "rec2", ...) that answers at the next Poll, or fails requests
// of the kinds told to fail.
class FakeBackend : public platform::MobileBackend {
 public:
  struct Record {
    std::string id;
    std::map<std::string, platform::CloudValue> fields;
    std::string className = "HighScore";
    // When the record reached its score, in the order of the fake's saves: among equal scores
    // the earlier ranks higher, as on the boards. Records made in a test's setup reached theirs
    // in the order they were made.
    long reached = 0;
  };
  // One save as it was sent: the identifier it named (empty for a create) and the fields it carried.
  struct SentSave {
    std::string id;
    bool addressed;
    std::map<std::string, platform::CloudValue> fields;
    // The caller's own object, kept alive until the answer, which gives it its identifier and
    // marks it saved; `fields` is a copy from the moment of sending.
    std::shared_ptr<platform::CloudObject> object;
  };
  // `count` is true for a Count and false for a Find, which is how finds() tells them apart.
  struct SentQuery {
    bool count;
    platform::CloudQuery query;
  };

  const char* name() const override { return "fake"; }

  void Save(std::shared_ptr<platform::CloudObject> object, SaveDone done) override {
    const bool create = object->objectId().empty() && !object->addressed();
    SentSave sent{object->objectId(), object->addressed(), create ? object->fields() : object->changed(), object};
    saves.push_back(sent);
    if (onSave) onSave(sent);
    if (!done) done = [](std::optional<platform::BackendError>) {};  // a save nobody waits for
    pending_.push_back([this, sent, create, done = std::move(done)] {
      if (failSaves) return done(platform::BackendError{failCode, failMessage});
      if (auto refused = RefusedUpdate(*sent.object)) return done(refused);
      if (create) {
        Record r{"rec" + std::to_string(++nextId_), sent.fields, sent.object->className(), ++reachedSerial_};
        records.push_back(r);
        sent.object->AssignObjectId(r.id);
      } else {
        auto it = std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.id == sent.id; });
        if (it == records.end()) return done(platform::BackendError{101, "Object not found."});
        const std::int32_t before = ScoreOf(*it);
        for (const auto& [k, v] : sent.fields) it->fields[k] = v;
        if (ScoreOf(*it) != before) it->reached = ++reachedSerial_;
      }
      sent.object->MarkSaved();
      done(std::nullopt);
    });
  }

  void Find(const platform::CloudQuery& query, FindDone done) override {
    queries.push_back({false, query});
    pending_.push_back([this, query, done = std::move(done)] {
      if (failQueries) return done({}, platform::BackendError{-1, "down"});
      std::vector<Record> matched = Match(query);
      std::stable_sort(matched.begin(), matched.end(), [&](const Record& a, const Record& b) {
        if (ScoreOf(a) != ScoreOf(b)) return query.descending ? ScoreOf(a) > ScoreOf(b) : ScoreOf(a) < ScoreOf(b);
        return a.reached < b.reached;
      });
      if (query.limit > 0 && matched.size() > static_cast<std::size_t>(query.limit)) matched.resize(query.limit);
      std::vector<platform::CloudObject> out;
      for (const Record& r : matched) {
        platform::CloudObject o(query.className);
        o.AssignObjectId(r.id);
        for (const auto& [k, v] : r.fields) {
          if (const auto* s = std::get_if<std::string>(&v)) o.Set(k, *s);
          else o.Set(k, std::get<std::int32_t>(v));
        }
        out.push_back(std::move(o));
      }
      done(std::move(out), std::nullopt);
    });
  }

  // Counts all matches and ignores the query's limit: 25 matches under a limit of 10 answer 25.
  void Count(const platform::CloudQuery& query, CountDone done) override {
    queries.push_back({true, query});
    pending_.push_back([this, query, done = std::move(done)] {
      if (failQueries) return done(0, platform::BackendError{-1, "down"});
      done(static_cast<int>(Match(query).size()), std::nullopt);
    });
  }

  bool issuesSeeds() const override { return seedsIssued; }
  void IssueSeeds(int count, const std::vector<std::string>& spent, SeedsDone done) override {
    ++seedRequests;
    // Spent seeds are noted at the call, even if the answer then fails.
    givenBack.insert(givenBack.end(), spent.begin(), spent.end());
    pending_.push_back([this, count, done = std::move(done)] {
      // Tested before failQueries, so a board without seeds says so even when it is also down.
      if (!seedsIssued) return done({}, platform::BackendError{platform::BackendError::kNotOffered, "no seeds here"});
      if (failQueries) return done({}, platform::BackendError{-1, "down"});
      std::vector<platform::IssuedSeed> seeds;
      // Braces evaluate from left to right, so the number uses the counter already raised: the
      // first seed is "seed1" with 1001. Numbering runs on across requests.
      for (int i = 0; i < count; ++i) seeds.push_back({"seed" + std::to_string(++nextSeed_), 1000u + static_cast<unsigned>(nextSeed_)});
      done(std::move(seeds), std::nullopt);
    });
  }
  void FetchRun(const std::string& runId, RunDone done) override {
    pending_.push_back([this, runId, done = std::move(done)] {
      auto it = runs.find(runId);
      // A failing board and an unknown run give the same error here.
      if (failQueries || it == runs.end()) return done("", platform::BackendError{101, "Object not found."});
      done(it->second, std::nullopt);
    });
  }
  void FetchTrack(const std::string& runId, RunDone done) override {
    pending_.push_back([this, runId, done = std::move(done)] {
      auto it = tracks.find(runId);
      if (failQueries || it == tracks.end()) return done("", platform::BackendError{101, "Object not found."});
      done(it->second, std::nullopt);
    });
  }
  void FetchDaily(DailyDone done) override {
    ++dailyRequests;
    pending_.push_back([this, done = std::move(done)] {
      if (failQueries || !daily) return done({}, platform::BackendError{-1, "down"});
      done(*daily, std::nullopt);
    });
  }

  void Poll() override {
    if (holdAnswers) return;
    std::vector<std::function<void()>> batch;
    // The queue is emptied before anything runs, so a request made inside a callback waits for the
    // next Poll and cannot disturb this loop.
    batch.swap(pending_);
    for (auto& f : batch) f();
  }
  // With answers held, the oldest request is answered here alone: a slow board, one at a time.
  void AnswerOne() {
    if (pending_.empty()) return;
    std::function<void()> f = std::move(pending_.front());
    // Removed before the call, because the callback may queue another request and so move the
    // vector's contents.
    pending_.erase(pending_.begin());
    f();
  }

  std::string Add(const std::string& name, std::int32_t score) {
    Record r{"rec" + std::to_string(++nextId_), {{"Name", name}, {"Score", score}}, "HighScore", ++reachedSerial_};
    records.push_back(r);
    return r.id;
  }
  int pending() const { return static_cast<int>(pending_.size()); }
  int finds() const {
    return static_cast<int>(std::count_if(queries.begin(), queries.end(), [](const SentQuery& q) { return !q.count; }));
  }

  std::vector<Record> records;
  std::vector<SentSave> saves;
  std::vector<SentQuery> queries;
  bool failSaves = false;
  // Told of every save as it is asked for, before any answer.
  std::function<void(const SentSave&)> onSave;
  bool failQueries = false;
  bool holdAnswers = false;  // Poll answers nothing; AnswerOne does
  int failCode = -1;  // what a failed save answers
  std::string failMessage = "down";
  // Runs by id, as FetchRun hands them out; whether the board issues seeds, and how often asked.
  std::map<std::string, std::string> runs;
  std::map<std::string, std::string> tracks;  // by run id, as FetchTrack hands them out
  std::optional<platform::DailyCourse> daily;  // what FetchDaily answers; none: it fails
  int dailyRequests = 0;
  bool seedsIssued = false;
  int seedRequests = 0;
  std::vector<std::string> givenBack;

 private:
  // A record whose Score is absent or not an integer counts as 0, in sorting and filtering alike.
  static std::int32_t ScoreOf(const Record& r) {
    auto it = r.fields.find("Score");
    const auto* v = it == r.fields.end() ? nullptr : std::get_if<std::int32_t>(&it->second);
    return v ? *v : 0;
  }
  // Returns copies, so Find can sort and cut them while the records keep their order.
  std::vector<Record> Match(const platform::CloudQuery& q) const {
    std::vector<Record> out;
    for (const Record& r : records) {
      if (r.className != q.className) continue;
      // Strictly greater: a threshold of 50 leaves out 50 and keeps 51. An empty greaterField
      // turns the filter off.
      if (!q.greaterField.empty() && !(ScoreOf(r) > q.greaterThan)) continue;
      if (!q.equalField.empty()) {
        auto it = r.fields.find(q.equalField);
        const auto* v = it == r.fields.end() ? nullptr : std::get_if<std::string>(&it->second);
        // A record without the field, or with a number in it, does not match.
        if (!v || *v != q.equalTo) continue;
      }
      out.push_back(r);
    }
    return out;
  }

  std::vector<std::function<void()>> pending_;
  int nextId_ = 0;
  int nextSeed_ = 0;
  long reachedSerial_ = 0;
};
