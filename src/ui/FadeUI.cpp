/*
 * Runs a panel's fades as tasks that move the alpha of its images and texts a little each frame.
 * OnActive and OnInactive gather the graphics afresh and start a fade through the shared Fade,
 * where the sign gives the direction. Each cancels the opposite fade first, so the two never pull
 * the alpha both ways.
 */
#include "ui/FadeUI.h"

#include <algorithm>

#include "flow/GameManager.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/services/Settings.h"
#include "platform/ui/Button.h"

void FadeUI::Gather() {
  images.clear();
  texts.clear();
  gameObject().GetComponentsInChildren(foundImages_, false);
  gameObject().GetComponentsInChildren(foundTexts_, false);
  for (platform::Image* i : foundImages_) images.emplace_back(i);
  for (platform::Text* t : foundTexts_) texts.emplace_back(t);
}

void FadeUI::OnActive() {
  Gather();
  if (auto* group = GetComponent<platform::ControlGroup>()) group->interactable = true;
  fadeOutSequence.Cancel();
  // A fade-in still running goes on beside the new one: only the handle is replaced.
  fadeInSequence = StartSequence(FadeInSequence());
}

void FadeUI::OnInactive() {
  Gather();
  // Going, the panel is still drawn, but may no longer be the player's to press.
  if (!controlsAnswerWhileLeaving) Controls().interactable = false;
  fadeInSequence.Cancel();
  fadeOutSequence = StartSequence(FadeOutSequence());
}

// Adds the group on first need, so a panel whose buttons may answer while leaving never gets one
// here.
platform::ControlGroup& FadeUI::Controls() {
  if (auto* group = GetComponent<platform::ControlGroup>()) return *group;
  return gameObject().AddComponent<platform::ControlGroup>();
}

void FadeUI::Step(float sign, float length) {
  // With a length of 2 and a frame of 0.02 s the change is 0.01, so a full ramp takes 2 s.
  const float change = sign * platform::Time::deltaTime() / length;
  for (const auto& ref : images) {
    if (platform::Image* i = ref.Get()) i->color.a = std::clamp(i->color.a + change, 0.0f, 1.0f);
  }
  for (const auto& ref : texts) {
    if (platform::Text* t = ref.Get()) t->color.a = std::clamp(t->color.a + change, 0.0f, 1.0f);
  }
}

float FadeUI::Length(float FadeUI::*length) const {
  const bool slower = slowerForReducedMotion && platform::Settings::Current(platform::Settings::Toggle::ReducedMotion);
  return this->*length * (slower ? kReducedMotionSlowdown : 1.0f);
}

platform::Task FadeUI::Fade(float sign, float FadeUI::*length) {
  float elapsedTime = 0;
  // The length is read anew each frame, so switching reduced motion alters a running fade. A
  // length of 0 skips the loop and its division; a fade-out then hides the panel at once.
  while (elapsedTime < Length(length)) {
    Step(sign, Length(length));
    elapsedTime += platform::Time::deltaTime();
    co_await platform::NextFrame{};
  }
  if (sign < 0) gameObject().setActive(false);
}

platform::Task FadeUI::FadeInSequence() { return Fade(1, &FadeUI::FadeInTime); }

platform::Task FadeUI::FadeOutSequence() { return Fade(-1, &FadeUI::FadeOutTime); }
