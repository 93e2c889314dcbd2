#pragma once

#include <map>
#include <string>
#include <variant>

namespace platform {

using AnalyticsValue = std::variant<long long, double, std::string>;

// Sends named custom events with named values. Sending never blocks the frame for long and never
// fails loudly: a lost event changes nothing in the game.
class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void SendEvent(const std::string& name, const std::map<std::string, AnalyticsValue>& values) = 0;
};

// Appends each event as one JSON object per line to a file (analytics.jsonl in the data folder).
class JsonLinesAnalytics : public Analytics {
 public:
  explicit JsonLinesAnalytics(std::string path) : path_(std::move(path)) {}
  void SendEvent(const std::string& name, const std::map<std::string, AnalyticsValue>& values) override;

 private:
  std::string path_;
  bool warned_ = false;
};

// Drops every event; for tests that do not look at analytics.
class NullAnalytics : public Analytics {
 public:
  void SendEvent(const std::string&, const std::map<std::string, AnalyticsValue>&) override {}
};

}  // namespace platform
