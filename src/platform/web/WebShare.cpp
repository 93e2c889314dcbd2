/*
 * Offers a share to the system's sheet when the page can take it, and otherwise, or after a
 * failure, to the game's own sheet. A request first leaves a callback with PageAnswers::Expect,
 * then passes the returned id to the page; the answer comes back through the Answers queue, where
 * a frame hook matches the id and runs the callback. PageShare and the sheet's button actions use
 * one PageAnswers between them.
 */
#include "platform/web/WebShare.h"

#include <emscripten.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/WallClock.h"
#include "platform/engine/Engine.h"
#include "platform/web/WebPage.h"

// Each asks the page and returns at once; phone.js queues the answer under `id` when the browser
// gives it. The bytes are copied out before the call returns.
EM_JS(int, plimbo_share_can, (int files), { return Module["plimboPhone"]["canShare"](!!files) ? 1 : 0; });
// A size of 0 reaches the page as null, which tells a share without a picture apart.
EM_JS(void, plimbo_share_system, (int id, const char* text, const char* bytes, int size, const char* name), {
  Module["plimboPhone"]["share"](id, UTF8ToString(text), size ? HEAPU8.slice(bytes, bytes + size) : null, UTF8ToString(name));
});
EM_JS(void, plimbo_share_copy, (int id, const char* text), { Module["plimboPhone"]["copy"](id, UTF8ToString(text)); });
EM_JS(void, plimbo_share_download, (int id, const char* bytes, int size, const char* name), {
  Module["plimboPhone"]["download"](id, HEAPU8.slice(bytes, bytes + size), UTF8ToString(name));
});
EM_JS(void, plimbo_share_open, (int id, const char* bytes, int size, const char* link), {
  Module["plimboPhone"]["open"](id, size ? HEAPU8.slice(bytes, bytes + size) : null, UTF8ToString(link));
});

namespace platform::web {
namespace {

// The kinds of phone.js's answers.
enum AnswerKind { kFailed = 0, kDone = 1, kCancelled = 2 };

// The page's answers, each to the request that was given its id, in the first frame after it came.
class PageAnswers {
 public:
  using Answer = std::function<void(const PageMessage&)>;
  explicit PageAnswers(Engine& engine) : engine_(engine) {
    // The hook holds this, so the object is not copied and takes the hook away when destroyed; the
    // engine must outlive it.
    hook_ = engine.AddFrameHook([this](float) {
      while (auto m = NextPageMessage(PageQueue::Answers)) {
        const auto it = waiting_.find(m->id);
        // An answer whose id has no waiting request is taken off the queue and dropped.
        if (it == waiting_.end()) continue;
        // Moved out and erased before the call, so that a callback runs at most once and may
        // itself call Expect.
        Answer answer = std::move(it->second);
        waiting_.erase(it);
        answer(*m);
      }
    });
  }
  ~PageAnswers() { engine_.RemoveFrameHook(hook_); }
  PageAnswers(const PageAnswers&) = delete;
  PageAnswers& operator=(const PageAnswers&) = delete;

  // Ids count up from 1, so the 0 that plimbo_page_take gives a message without an id matches no
  // request.
  int Expect(Answer answer) {
    waiting_.emplace(nextId_, std::move(answer));
    return nextId_++;
  }

 private:
  Engine& engine_;
  int hook_ = 0;
  int nextId_ = 1;
  std::map<int, Answer> waiting_;
};

// In its three actions an answer other than kDone is a failure, kCancelled included. The callbacks
// own what they need for the later report, since the caller's strings may be gone by then.
class PageSheetActions : public ShareSheetActions {
 public:
  explicit PageSheetActions(std::shared_ptr<PageAnswers> answers) : answers_(std::move(answers)) {}

  void CopyText(const std::string& text, Done done) override {
    const int id = answers_->Expect([done = std::move(done)](const PageMessage& m) {
      if (m.kind == kDone) {
        Log::Info("share sheet: copied the text to the clipboard");
        return done({true, "テキストをコピーしました", "Text copied"});
      }
      Log::Error("share sheet: cannot copy the text: " + m.text);
      done({false, "コピーできませんでした", "Could not copy the text"});
    });
    plimbo_share_copy(id, text.c_str());
  }

  void SavePicture(const std::string& picture, const std::string& name, Done done) override {
    const int id = answers_->Expect([name, done = std::move(done)](const PageMessage& m) {
      if (m.kind == kDone) {
        Log::Info("share sheet: downloaded the picture as " + name);
        return done({true, "ダウンロードしました: " + name, "Downloaded as " + name});
      }
      Log::Error("share sheet: cannot save the picture: " + m.text);
      done({false, "保存できませんでした", "Could not save the picture"});
    });
    plimbo_share_download(id, picture.data(), static_cast<int>(picture.size()), name.c_str());
  }

  void Open(const std::string* picture, const std::string& link, Done done) override {
    const std::string what = picture ? "the picture" : link;
    const int id = answers_->Expect([what, done = std::move(done)](const PageMessage& m) {
      if (m.kind == kDone) {
        Log::Info("share sheet: opened " + what + " in a new tab");
        return done({true, "開いています…", "Opening…"});
      }
      Log::Error("share sheet: cannot open " + what + ": " + m.text);
      done({false, "開けませんでした", "Could not open it"});
    });
    plimbo_share_open(id, picture ? picture->data() : nullptr, picture ? static_cast<int>(picture->size()) : 0,
                      link.c_str());
  }

 private:
  std::shared_ptr<PageAnswers> answers_;
};

class PageShare : public NativeShare {
 public:
  PageShare(Engine& engine, std::shared_ptr<PageAnswers> answers, std::unique_ptr<NativeShare> sheet)
      : engine_(engine), answers_(std::move(answers)), sheet_(std::move(sheet)) {}

  void Share(const ShareRequest& request) override {
    std::string text = request.text;
    // A text "Hi" and a link become "Hi", a space and the link; with no text the link stands
    // alone.
    if (request.link && !request.link->empty()) text += (text.empty() ? "" : " ") + *request.link;
    std::string picture;
    if (request.imagePath) {
      std::ifstream in(*request.imagePath, std::ios::binary);
      // A file that does not open leaves the picture empty too, and so ends at the game's sheet.
      picture.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // The game's sheet says what became of a picture that does not read.
      if (in.bad() || picture.empty()) return sheet_->Share(request);
    }
    // Asked for files only when there is a picture, since a browser may share text and yet no
    // files.
    if (!plimbo_share_can(picture.empty() ? 0 : 1)) return sheet_->Share(request);
    // The request is copied, for a failure in a later frame needs all of it to open the game's
    // sheet; a cancel opens nothing more. The callback also holds this, so the share has to be
    // alive when the answer comes.
    const int id = answers_->Expect([this, request](const PageMessage& m) {
      if (m.kind == kDone) return Log::Info("share: shared through the system's share sheet");
      if (m.kind == kCancelled) return Log::Info("share: the system's share sheet was closed");
      Log::Warning("share: the system's share sheet failed (" + m.text + "); the game's own opens instead");
      sheet_->Share(request);
    });
    const std::string name = "plimbo-" + FileStamp(TimeZone::Local) + ".png";
    plimbo_share_system(id, text.c_str(), picture.data(), static_cast<int>(picture.size()), name.c_str());
    Log::Info("share: handed to the system's share sheet with " +
              (picture.empty() ? std::string("no picture") : "the picture " + *request.imagePath));
    // The system's sheet takes the focus from the game, as the game's own sheet does.
    engine_.focusLost.Invoke();
  }

 private:
  Engine& engine_;
  std::shared_ptr<PageAnswers> answers_;
  std::unique_ptr<NativeShare> sheet_;
};

}  // namespace

std::unique_ptr<NativeShare> MakePageShare(Engine& engine, const SheetMaker& sheet) {
  // One PageAnswers for both: reading takes messages off the queue, so a second reader would drop
  // answers meant for the first.
  auto answers = std::make_shared<PageAnswers>(engine);
  return std::make_unique<PageShare>(engine, answers, sheet(std::make_unique<PageSheetActions>(answers)));
}

}  // namespace platform::web
