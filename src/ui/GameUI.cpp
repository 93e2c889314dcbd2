/*
 * Places the live score label in its band and gives panels their default way down, hiding without
 * a fade.
 */
#include "ui/GameUI.h"

#include <algorithm>

#include "flow/GameManager.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

void PlaceLiveScore(platform::Widget& label) { label.Place({0.5f, 1}, {640, 200}, {0, -60}); }

void GameUI::OnInactive() { gameObject().setActive(false); }

