#include "platform/core/Scene.h"
#include "scenes/Scenes.h"

void BuildGameUI(platform::Scene&) {}
