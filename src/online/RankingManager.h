#pragma once

#include <string>

// The online ranking's entry points used by the run and the saved data. Registration and upload
// talk to the mobile backend; until a backend client is configured they do nothing.
class RankingManager {
 public:
  // Registers this installation under `first_name` unless it is registered already.
  static void Register_First_Cloud(const std::string& first_name, float first_score);
  // Uploads the saved best score when it is higher than the last one sent.
  static void ChangeScore();
};
