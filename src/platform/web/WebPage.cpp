/*
 * Puts a page's own input, text editing, colour and full screen on top of a wrapped window
 * backend. Messages wait in JavaScript queues until NextPageMessage peeks at the size and then
 * takes one; PollEvents turns those of the input queue into InputEvents, after the window's own.
 * The editing_ flag, set and cleared by the text input calls, decides whether the page's end of an
 * edit counts as a Return.
 */
#include "platform/web/WebPage.h"

#include <emscripten.h>

#include <cstring>

#include "platform/core/Log.h"
#include "platform/render/DrawList.h"
#include "platform/ui/Widget.h"

// The queue's next message: its text's size in bytes with the terminator, or -1 when empty.
EM_JS(int, plimbo_page_peek, (int queue), {
  var q = Module["plimboPhone"]["queues"][queue];
  return q.length ? lengthBytesUTF8(q[0].text || "") + 1 : -1;
});
// Needs a message in the queue, so a peek that did not give -1 comes first. The size must be the
// peek's, terminator included, or stringToUTF8 cuts the text short.
EM_JS(int, plimbo_page_take, (int queue, char* text, int size, int* id), {
  var m = Module["plimboPhone"]["queues"][queue].shift();
  stringToUTF8(m.text || "", text, size);
  HEAP32[id >> 2] = m.id || 0;
  return m.kind;
});
EM_JS(void, plimbo_text_start, (double left, double top, double width, double height), {
  Module["plimboPhone"]["startText"](left, top, width, height);
});
EM_JS(void, plimbo_text_show, (const char* text, const char* composition), {
  Module["plimboPhone"]["showText"](UTF8ToString(text), UTF8ToString(composition));
});
EM_JS(void, plimbo_text_stop, (), { Module["plimboPhone"]["stopText"](); });
EM_JS(int, plimbo_touch_only, (), { return Module["plimboPhone"]["touchOnly"]() ? 1 : 0; });
EM_JS(void, plimbo_keep_screen_on, (int on), { Module["plimboPhone"]["keepScreenOn"](!!on); });
EM_JS(void, plimbo_page_backdrop, (float r, float g, float b), { Module["plimboBackdrop"](r, g, b); });
EM_JS(void, plimbo_page_full_screen, (int on, int atNextPress), {
  function go() {
    var root = document.documentElement;
    if (on && !document.fullscreenElement && root.requestFullscreen) {
      root.requestFullscreen({navigationUI : "hide"}).catch(function(e) {
        console.warn("warning: full screen: the browser refused it (" + e.message + ")");
      });
    } else if (!on && document.fullscreenElement && document.exitFullscreen) {
      document.exitFullscreen().catch(function() {});
    }
  }
  if (!atNextPress) return go();
  ["pointerdown", "keydown"].forEach(function(kind) { window.addEventListener(kind, go, {once : true}); });
});
EM_JS(int, plimbo_page_is_full_screen, (), { return document.fullscreenElement ? 1 : 0; });

namespace platform::web {
namespace {

// The kinds phone.js gives the input queue's messages.
enum InputKind { kText = 1, kComposition = 2, kKey = 3, kEditEnded = 4, kPageHidden = 5 };

Key KeyNamed(const std::string& name) {
  if (name == "Return") return Key::Return;
  if (name == "Escape") return Key::Escape;
  if (name == "Backspace") return Key::Backspace;
  return Key::Other;
}

}  // namespace

std::optional<PageMessage> NextPageMessage(PageQueue queue) {
  const int size = plimbo_page_peek(static_cast<int>(queue));
  if (size < 0) return std::nullopt;
  PageMessage m;
  // The size counts UTF-8 bytes and the terminator: "é" takes 2 bytes, so size is 3 and the resize
  // below leaves 2. A message without text has size 1 and ends up empty, which keeps it apart from
  // an empty queue.
  m.text.assign(static_cast<std::size_t>(size), '\0');
  m.kind = plimbo_page_take(static_cast<int>(queue), m.text.data(), size, &m.id);
  m.text.resize(std::strlen(m.text.c_str()));
  return m;
}

PageBackend::PageBackend(std::unique_ptr<Backend> window) : window_(std::move(window)), touchOnly_(plimbo_touch_only() != 0) {
  if (touchOnly_) Log::Info("page: this device is touch-only (no mouse, no keyboard): key hints are left out");
}

void PageBackend::PollEvents(std::vector<InputEvent>& out) {
  window_->PollEvents(out);
  while (auto m = NextPageMessage(PageQueue::Input)) {
    InputEvent e;  // undated: at the start of the frame that takes it
    switch (m->kind) {
      case kText:
        e.kind = InputEvent::Kind::TextInput;
        e.text = std::move(m->text);
        break;
      case kComposition:
        e.kind = InputEvent::Kind::TextEditing;
        e.text = std::move(m->text);
        break;
      case kKey:
        e.kind = InputEvent::Kind::KeyDown;
        e.key = KeyNamed(m->text);
        break;
      case kEditEnded:
        // The browser took the focus from the page's text element (a phone's "done"): the edit
        // ends as Return ends it. Only while the field is in edit, where Return is the field's.
        if (!editing_) continue;
        e.kind = InputEvent::Kind::KeyDown;
        e.key = Key::Return;
        break;
      case kPageHidden:
        e.kind = InputEvent::Kind::FocusLost;
        break;
      // An unknown kind is already off the queue, so continue drops it and goes on to the next
      // message.
      default:
        continue;
    }
    out.push_back(std::move(e));
  }
}

void PageBackend::StartTextInput(const CanvasRect& field) {
  // SDL's own text input stays on too: a desktop's keys reach it whenever the page's element
  // does not have them (that element keeps its keys to itself).
  window_->StartTextInput(field);
  editing_ = true;
  // The page gets fractions measured from the top left, while canvas y grows upward, so the
  // field's upper edge y + h is turned over: at three quarters of the canvas height it gives a top
  // of 0.25.
  plimbo_text_start(field.x / kCanvasWidth, 1.0 - (field.y + field.h) / kCanvasHeight, field.w / kCanvasWidth,
                    field.h / kCanvasHeight);
}

void PageBackend::ShowTextInput(const std::string& text, const std::string& composition) {
  plimbo_text_show(text.c_str(), composition.c_str());
}

void PageBackend::StopTextInput() {
  window_->StopTextInput();
  // From here on an edit-ended message still in the queue is dropped instead of becoming a Return.
  editing_ = false;
  plimbo_text_stop();
}

void PageBackend::Draw(const DrawList& list) {
  window_->Draw(list);
  const Color bar = BarColor(list.background);
  // An unchanged colour makes no call to the page. Alpha is neither compared nor sent, and the
  // starting -1 matches no real colour, so the first draw sends one.
  if (bar.r != backdrop_.r || bar.g != backdrop_.g || bar.b != backdrop_.b) {
    backdrop_ = bar;
    plimbo_page_backdrop(bar.r, bar.g, bar.b);
  }
}

void PageBackend::SetFullScreen(bool on) { plimbo_page_full_screen(on ? 1 : 0, 0); }
// Read from the document, so it also follows a user who leaves full screen through the browser,
// and it can still be false just after SetFullScreen(true), whose request is granted later.
bool PageBackend::fullScreen() const { return plimbo_page_is_full_screen() != 0; }
void PageBackend::StartFullScreen() { plimbo_page_full_screen(1, 1); }

void KeepScreenOn(bool on) { plimbo_keep_screen_on(on ? 1 : 0); }

}  // namespace platform::web
