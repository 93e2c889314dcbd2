/*
 * Passes a scene's name on to the current engine to load.
 */
#include "flow/SceneChanger.h"

#include "flow/SaveDataManager.h"
#include "platform/engine/Engine.h"
#include "presentation/ColorManager.h"

void SceneChanger::ChangeScene(const std::string& sceneName) { platform::Engine::Current().LoadScene(sceneName); }
