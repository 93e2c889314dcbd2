/*
 * Moves a widget up each frame and fades its text and outline from the alphas recorded in Start.
 */
#include "presentation/FloatingLabel.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/Graphic.h"

void FloatingLabel::Start() {
  if (const auto* text = GetComponent<platform::Text>()) {
    startAlpha_ = text->color.a;
    startOutlineAlpha_ = text->outlineColor.a;
  }
}

void FloatingLabel::Update() {
  const float dt = platform::Time::deltaTime();
  age_ += dt;
  if (auto* widget = GetComponent<platform::Widget>()) widget->anchoredPosition.y += riseSpeed * dt;
  if (auto* text = GetComponent<platform::Text>()) {
    // With a hold of 0.6 and a fade of 0.9, age 1.05 gives k = 0.5. A zero fade switches at the
    // hold's end.
    const float k = fadeSeconds > 0 ? std::clamp((age_ - holdSeconds) / fadeSeconds, 0.0f, 1.0f) : (age_ >= holdSeconds ? 1.0f : 0.0f);
    text->color.a = startAlpha_ * (1 - k);
    text->outlineColor.a = startOutlineAlpha_ * (1 - k);
  }
}
