/*
 * Hands a scene name straight to the engine, for button bindings and Escape alike.
 */
#include "ui/SceneChanger.h"

#include "platform/engine/Engine.h"

void SceneChanger::ChangeScene(const std::string& sceneName) { platform::Engine::Current().LoadScene(sceneName); }
