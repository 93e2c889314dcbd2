/*
 * Turns each event into one compact JSON object and appends it as a line, opening the file anew
 * for each event. The warned_ flag keeps a failing path to one log line per object.
 */
#include "platform/services/Analytics.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace platform {

void JsonLinesAnalytics::SendEvent(const std::string& name, const std::map<std::string, AnalyticsValue>& values) {
  nlohmann::json fields = nlohmann::json::object();
  for (const auto& entry : values) {
    // Storing the held alternative itself keeps numbers as JSON numbers and texts as strings.
    std::visit([&](const auto& v) { fields[entry.first] = v; }, entry.second);
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const nlohmann::json line = {
      {"event", name},
      {"time", std::chrono::duration_cast<std::chrono::milliseconds>(now).count()},
      {"values", fields}};
  std::ofstream out(path_, std::ios::app);
  if (out) out << line.dump() << '\n';
  if (!out && !warned_) {
    warned_ = true;
    Log::Warning("analytics: cannot write " + path_);
  }
}

}  // namespace platform
