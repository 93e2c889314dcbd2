#include "online/RankingManager.h"

void RankingManager::Register_First_Cloud(const std::string&, float) {}
void RankingManager::ChangeScore() {}
