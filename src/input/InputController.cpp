/*
 * Raises the input action on a press, if it has listeners.
 */
#include "input/InputController.h"

void UserController::OnPointerDown(const platform::PointerEvent&) {
  if (inputAction.Count() > 0) inputAction.Invoke();
}
