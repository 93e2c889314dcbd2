#pragma once

// sim/: the simulation of a run as a scene of its own, and the templates it spawns. Together with
// flow/ (the run's states), input/, player/, score/, stage/ and gimmicks/ it is the library
// plimbo_sim: everything that decides how a run comes out, and nothing that only shows it, sounds
// it, keeps it or sends it anywhere. It includes the engine and itself, never the game above it.
//
// The simulation announces what happens; the game listens and adds the rest:
//   Player::flapped, Player::died              a flap; the player's death at the end of a run
//   BreakLine::passed                          a line or target passed, broken or missed
//   GameManager::stateChanged                  every change of the run's state
//   GameManager::runStarting                   the driver's start, before the course is laid
//   GameManager::runReady                      the driver's start done: course laid, tap listened for
//   GameManager::runEnding                     a run has ended; told before its end is carried out
//   GameOverPlayProcessor::runEnded            the end carried out: the player dead, the score final
// The game's listeners may not draw from the shared random generator: every draw that decides a
// run is made by the simulation, in an order that does not depend on what else the scene holds.

namespace platform {
class Engine;
class GameObject;
class Scene;
}  // namespace platform
class ColorSchemeSeed;
class GameManager;
class GameOverPlayProcessor;
class InputController;
class PauseManager;
class Player;
class ReviveManager;
class ScoreManager;

// Registers the templates the simulation spawns: the background of a stage group, the obstacles
// that stage data names, break lines and break targets.
void RegisterSimulationContent(platform::Engine& engine);

// The parts of a built simulation that its caller drives or wires the rest of a scene to. They
// live as long as the scene.
struct SimulationParts {
  InputController& input;  // invoke input.inputAction for a tap: the first starts play, each flaps
  GameManager& driver;     // Pause(), Resume(), Revive(), GetCurrentState()
  GameOverPlayProcessor& gameOver;
  PauseManager& pause;
  ReviveManager& revive;   // OnRevive(): the one revive of a run, as after a watched video
  ScoreManager& score;
  Player& player;
  ColorSchemeSeed& colorSeed;  // the draws of the colour scheme, made at their place in the order
};

// Builds, into an empty scene, every object that decides a run, in the order the run needs: the
// run's tracer (RunTracer, which only reads), the input surface, the run driver with the stage, game-over, pause, revive and score managers on the
// object tagged "GameController", the main camera and its chase, the player tagged "Player", the
// break-line generator, and the colour scheme's draws. Components start in this order, and the
// draws from the shared generator follow it: stage groups 1 and 2 at the driver's start, then the
// colour scheme's three numbers; in play, one stage group each time the player enters the next
// group, and a speed at the start of each break target.
//
// What the caller provides, on any backend (the headless one will do):
//   - RegisterSimulationContent on the engine, before the scene is built;
//   - services().assets: an asset store on the game's assets (stage data, the obstacle list, the
//     level table); services().course, when the first stage groups are to be named;
//   - platform::Random::Seed before the scene loads, for a run that can be repeated.
// Nothing in the simulation reads or writes the device store, the settings' store, analytics, the
// ranking's backend, the rewarded video, the vibrator or the sound: a caller need not provide them.
// The run is driven through the returned parts at chosen physics steps; a game over happens by
// itself when the player touches an obstacle or drops below the view.
//
// A game scene builds its own objects around these: any that must come first (the store's
// first-play wipe) before this call, the presentation and the interface after it.
SimulationParts BuildSimulationScene(platform::Scene& scene);

// The player object tagged "Player", with its body, face and wings; its collider follows the drawn
// size of the ball, so the looks that size it are part of the simulation.
platform::GameObject& BuildPlayer(platform::Scene& scene);

// Break lines and break targets ("BreakLine", "BreakTarget").
void RegisterBreakLineTemplates(platform::Engine& engine);

// The background copied into every stage group ("StageBackground").
void RegisterStageTemplates(platform::Engine& engine);
