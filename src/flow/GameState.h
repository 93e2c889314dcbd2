#pragma once

#include <cstdint>

// The phase of the game, read through GameManager::Instance()->GetCurrentState().
enum class GameState : std::int32_t { Start = 0, Play = 1, GameOver = 2, Pause = 3, Revive = 4 };

const char* ToString(GameState state);
