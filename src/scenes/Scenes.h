#pragma once

// scenes/: the authored scenes and object templates, built by code: GameScene and GameSceneUI for
// the climb and its interface, RankingScene, PlayerLooks, and the templates of break lines, stages,
// gimmicks and presentation. DrawOrder.h holds every draw order.

namespace platform {
class Engine;
class GameObject;
class Scene;
struct Shape;
}  // namespace platform
class ColorManager;
class GameOverPlayProcessor;
class ReviveManager;

// The authored scene data of the game, as code: every scene and object template by name.
void RegisterGameContent(platform::Engine& engine);

// Break lines, break targets and the burst where a line breaks.
void RegisterBreakLineTemplates(platform::Engine& engine);

// The background copied into every stage group.
void RegisterStageTemplates(platform::Engine& engine);

// The scene "Game": the climb itself.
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
// buttons are bound to `processor` and `revive`. Returns the colour manager that paints it.
ColorManager& BuildGameUI(platform::Scene& scene, GameOverPlayProcessor& processor, ReviveManager& revive);
// The player object tagged "Player", with its body, face and wings.
platform::GameObject& BuildPlayer(platform::Scene& scene);
