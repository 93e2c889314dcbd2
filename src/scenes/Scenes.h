#pragma once

// scenes/: the authored scenes and object templates, built by code: GameScene and GameSceneUI for
// the climb and its interface, RankingScene, and the templates of presentation. The objects that
// decide a run, and their templates, are the simulation's (sim/SimulationScene.h), which the Game
// scene builds first; sim/DrawOrder.h holds every draw order.

#include <string>

#include "sim/SimulationScene.h"

namespace platform {
class Engine;
class GameObject;
class Scene;
struct Shape;
}  // namespace platform
class ColorManager;
class RunSession;

// The authored scene data of the game, as code: every scene and object template by name.
void RegisterGameContent(platform::Engine& engine);

// The scene "Game": the climb itself, the simulation's objects first.
void BuildGameScene(platform::Scene& scene);
// The scene "Ranking": the board, the own rank and the name, and the way back to the game.
void BuildRankingScene(platform::Scene& scene);
// The board's two row templates.
void RegisterRankingTemplates(platform::Engine& engine);
// A five-pointed star in the unit box: the face of the board's medals and of the ranking buttons.
platform::Shape StarShape();
// The interface's templates: the tutorial screen.
void RegisterUITemplates(platform::Engine& engine);

// The Game scene's interface: panels by game state, labels, buttons, pause; the result screen's
// caption and buttons are bound to `session`. Returns the colour manager that paints it.
ColorManager& BuildGameUI(platform::Scene& scene, RunSession& session);

// The Game scene, just loaded, as someone watching a run sees it: none of the buttons they could
// not use (every press of theirs is held back), and on the result, in place of the best, the name
// of who played the run (none there when it is not known).
void ShowToViewer(platform::Scene& scene, const std::string& player);
