/*
 * Routes pointer, wheel, key and text input to the components that handle it. A press is
 * hit-tested, recorded per pointer and sent to the widget's object; later moves leave it a
 * possible click or turn it into a drag, and the release ends it accordingly. Text goes to the one
 * focused receiver instead. Handlers run in the middle of these steps and may change the recorded
 * presses, so a press is copied or looked up again around such calls.
 */
#include "platform/ui/EventSystem.h"

#include "platform/core/ComponentSnapshot.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"

namespace platform {

// Calls the enabled handlers of one type on the target alone, not on its parents. The state is
// checked just before each call, so a component switched off by an earlier handler is skipped.
template <class Handler, class Fn>
void EventSystem::SendTo(GameObject& target, const char* hook, Fn&& fn) {
  for (Component* c : ComponentSnapshot(target)) {
    auto* handler = dynamic_cast<Handler*>(c);
    if (!handler || !c->isActiveAndEnabled()) continue;
    Scene::Guard(*c, hook, [&] { fn(*handler); });
  }
}

// Climbs from `from` to the nearest object with an enabled Handler, passing over inactive objects.
// `component` is set only on success, and a null start returns null.
template <class Handler>
Handler* EventSystem::FindUp(GameObject* from, Component*& component) {
  for (GameObject* o = from; o; o = o->parent()) {
    if (!o->activeInHierarchy()) continue;
    for (const auto& c : o->components()) {
      auto* h = dynamic_cast<Handler*>(c.get());
      if (h && c->isActiveAndEnabled()) {
        component = c.get();
        return h;
      }
    }
  }
  return nullptr;
}

PointerEvent EventSystem::MakeEvent(Vec2 viewport, int pointer) {
  return {viewport, {viewport.x * kCanvasWidth, viewport.y * kCanvasHeight}, pointer, false, {}};
}

Widget* EventSystem::HitTest(Vec2 canvas) const {
  Widget* best = nullptr;
  int bestLayer = 0;
  for (Widget* w : widgets_) {
    if (w->gameObject().isRemoved() || !w->Raycast(canvas)) continue;
    // A switched-off control lets presses through, to the input surface below.
    if (const auto* s = w->GetComponent<Selectable>(); s && !s->isInteractable()) continue;
    const int layer = w->EffectiveLayer();
    // Layer decides first, then order: layer 1, order 2 beats layer 0, order 9. On a full tie the
    // earlier widget stays.
    if (!best || layer > bestLayer || (layer == bestLayer && w->order() > best->order())) {
      best = w;
      bestLayer = layer;
    }
  }
  return best;
}

EventSystem::Press* EventSystem::FindPress(int pointer) {
  for (Press& p : presses_) {
    if (p.pointer == pointer) return &p;
  }
  return nullptr;
}

GameObject* EventSystem::PointerDown(Vec2 viewport, int pointer) {
  const PointerEvent event = MakeEvent(viewport, pointer);
  if (pointer == 0) mouse_ = event.canvas;
  Widget* hit = HitTest(event.canvas);
  // A press anywhere but on the focused object ends text entry, before the press itself is
  // delivered.
  if (focus_ && (!hit || &hit->gameObject() != focusObject_.Get())) ClearFocus();
  if (Press* old = FindPress(pointer)) {
    // A press whose release never came (focus lost mid-press): end it quietly.
    if (GameObject* t = old->target.Get()) SendRelease(*t, event, true);
    std::erase_if(presses_, [pointer](const Press& p) { return p.pointer == pointer; });
  }
  if (!hit) return nullptr;
  GameObject& target = hit->gameObject();
  presses_.push_back({pointer, Ref<GameObject>(&target), event.canvas, event.canvas, {}, false});
  Send(target, event);
  return &target;
}

void EventSystem::PointerUp(Vec2 viewport, int pointer) {
  PointerEvent event = MakeEvent(viewport, pointer);
  if (pointer == 0) mouse_ = event.canvas;
  Press* found = FindPress(pointer);
  if (!found) return;
  // Copied, because the erase below invalidates `found`.
  const Press press = *found;
  std::erase_if(presses_, [pointer](const Press& p) { return p.pointer == pointer; });
  if (press.dragging) {
    if (GameObject* d = press.dragTarget.Get()) {
      event.delta = event.canvas - press.last;
      SendTo<DragHandler>(*d, "OnEndDrag", [&](DragHandler& h) { h.OnEndDrag(event); });
    }
    return;
  }
  GameObject* target = press.target.Get();
  if (!target) return;
  SendRelease(*target, event, false);
  Widget* over = HitTest(event.canvas);
  bool onTarget = false;
  // A release over a descendant of the target still counts as on it.
  for (GameObject* o = over ? &over->gameObject() : nullptr; o && !onTarget; o = o->parent()) onTarget = o == target;
  if (onTarget) SendTo<PointerClickHandler>(*target, "OnPointerClick", [&](PointerClickHandler& h) { h.OnPointerClick(event); });
}

void EventSystem::PointerMove(Vec2 viewport, int pointer) {
  PointerEvent event = MakeEvent(viewport, pointer);
  if (pointer == 0) mouse_ = event.canvas;
  Press* press = FindPress(pointer);
  if (!press) return;
  if (!press->dragging) {
    if ((event.canvas - press->start).Length() < kDragThreshold) return;
    GameObject* target = press->target.Get();
    Component* handler = nullptr;
    // Without a drag handler on the target or above it, the press stays a click candidate however
    // far it moves.
    if (!target || !FindUp<DragHandler>(target, handler)) return;
    GameObject* owner = &handler->gameObject();
    // The drag takes the press over: the pressed control lets go without a click.
    SendRelease(*target, event, true);
    // The release handlers may have changed presses_, so the old pointer may no longer be valid.
    press = FindPress(pointer);
    if (!press) return;
    press->dragging = true;
    press->dragTarget = Ref<GameObject>(owner);
    // The first delta covers the whole way from the press: from x 100 to 130 gives 30, and a next
    // move to 135 gives 5.
    event.delta = event.canvas - press->start;
    SendTo<DragHandler>(*owner, "OnBeginDrag", [&](DragHandler& h) { h.OnBeginDrag(event); });
    SendTo<DragHandler>(*owner, "OnDrag", [&](DragHandler& h) { h.OnDrag(event); });
  } else if (GameObject* d = press->dragTarget.Get()) {
    event.delta = event.canvas - press->last;
    SendTo<DragHandler>(*d, "OnDrag", [&](DragHandler& h) { h.OnDrag(event); });
  }
  if ((press = FindPress(pointer))) press->last = event.canvas;
}

void EventSystem::Wheel(float amount) {
  // While no position of pointer 0 is known, the wheel acts at the canvas centre.
  const Vec2 at = mouse_.x == kMouseUnknown ? Vec2{kCanvasWidth * 0.5f, kCanvasHeight * 0.5f} : mouse_;
  Widget* hit = HitTest(at);
  Component* component = nullptr;
  if (ScrollHandler* h = FindUp<ScrollHandler>(hit ? &hit->gameObject() : nullptr, component)) {
    Scene::Guard(*component, "OnScroll", [&] { h->OnScroll(amount); });
  }
}

// Reaches the widgets that ask for key taps, without a hit test. It sends a press only and records
// none, so no release or click follows from it.
void EventSystem::KeyTap() {
  const PointerEvent event{{0.5f, 0.5f}, {kCanvasWidth * 0.5f, kCanvasHeight * 0.5f}, 0, true, {}};
  // Kept between taps, so that the copy needs no new storage.
  std::vector<Widget*>& snapshot = keyTapWalk_;
  snapshot = widgets_;
  for (Widget* w : snapshot) {
    if (w->receivesKeyTaps && !w->gameObject().isRemoved()) Send(w->gameObject(), event);
  }
}

void EventSystem::SetFocus(Component& owner, TextReceiver& receiver) {
  if (focus_ == &receiver && focusObject_.Get() == &owner.gameObject()) return;
  // Must come before the new receiver is stored, or it would clear that one.
  ClearFocus();
  focus_ = &receiver;
  focusObject_ = Ref<GameObject>(&owner.gameObject());
}

void EventSystem::ClearFocus(const Component* from) {
  if (!focus_) return;
  if (from && focusObject_.Get() != &from->gameObject()) return;
  TextReceiver* old = focus_;
  const bool alive = focusObject_.Get() != nullptr;
  // Emptied before OnFocusLost, so a callback that calls ClearFocus again returns at once.
  focus_ = nullptr;
  focusObject_.Reset();
  if (alive) old->OnFocusLost();
}

// focus_ is a raw pointer, used only while its object lives.
TextReceiver* EventSystem::focus() const { return focusObject_.Get() ? focus_ : nullptr; }

void EventSystem::Attach(Engine& engine) {
  if (attached_) return;
  attached_ = true;
  engine.AddEventFilter([this](const InputEvent& e) { return Filter(e); });
}

bool EventSystem::Filter(const InputEvent& e) {
  using Kind = InputEvent::Kind;
  switch (e.kind) {
    case Kind::PointerUp:
      PointerUp(e.position, e.pointer);
      return false;
    case Kind::PointerMove:
      PointerMove(e.position, e.pointer);
      return false;
    case Kind::Wheel:
      Wheel(e.wheel);
      return false;
    case Kind::TextInput:
      if (TextReceiver* f = focus()) f->OnTextInput(e.text);
      // Asked again, since the receiver may have given up focus while handling the text.
      return focus() != nullptr;
    case Kind::TextEditing:
      if (TextReceiver* f = focus()) f->OnTextEditing(e.text);
      return focus() != nullptr;
    case Kind::KeyDown:
      // While a field has the keyboard, keys type: Space is no tap and Escape no quit.
      if (TextReceiver* f = focus()) return f->OnKey(e.key);
      return false;
    case Kind::FocusLost:
      // Walks a copy, as handlers may change presses_. Dragging presses were already released when
      // their drag began.
      for (const Press& p : std::vector<Press>(presses_)) {
        if (GameObject* t = p.target.Get(); t && !p.dragging) SendRelease(*t, MakeEvent({}, p.pointer), true);
      }
      presses_.clear();
      return false;
    default:
      return false;
  }
}

void EventSystem::Send(GameObject& target, const PointerEvent& event) {
  SendTo<PointerDownHandler>(target, "OnPointerDown", [&](PointerDownHandler& h) { h.OnPointerDown(event); });
}

void EventSystem::SendRelease(GameObject& target, const PointerEvent& event, bool cancelled) {
  SendTo<PointerUpHandler>(target, "OnPointerUp", [&](PointerUpHandler& h) { h.OnPointerUp(event, cancelled); });
}

// True means the press and release are queued, not that the click has landed. The centre is scaled
// back to the 0..1 viewport: (540, 480) on the 1080 x 1920 canvas becomes (0.5, 0.25).
bool QueueClick(Engine& engine, std::string_view nameOrPath) {
  GameObject* o = engine.scene().Find(nameOrPath);
  const Widget* w = o ? o->GetComponent<Widget>() : nullptr;
  if (!w || !w->isActiveAndEnabled()) return false;
  const Vec2 c = w->rect().Center();
  InputEvent e;
  e.position = {c.x / kCanvasWidth, c.y / kCanvasHeight};
  e.kind = InputEvent::Kind::PointerDown;
  engine.QueueInput(e);
  e.kind = InputEvent::Kind::PointerUp;
  engine.QueueInput(e);
  return true;
}

}  // namespace platform
