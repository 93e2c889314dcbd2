/*
 * Shows a modal share card over the game and carries out the action picked on it. Share loads a
 * request and opens the card; from then until Close, the event filter, screen drawer and frame
 * hook registered with the engine take its input, draw it and follow the programs it started. The
 * list from actions() decides which rows exist, and drawing, hit testing and Do go through it, so
 * they agree. An action runs here through SDL's clipboard, the file system or a child process, or
 * is handed to the ShareSheetActions object when one was given. Either way the outcome ends up in
 * the status line.
 */
#include "platform/sdl/DesktopShareSheet.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "platform/engine/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/WallClock.h"
#include "platform/render/DrawList.h"
#include "platform/services/DesktopFiles.h"

namespace platform {
namespace {

// The sheet on the reference canvas: a card over a veil, the thumbnail at the top, the text
// under it, a status line, then one row per action.
constexpr CanvasRect kCard{60, 130, 960, 1680};
constexpr CanvasRect kThumbBox{250, 1010, 580, 640};
constexpr float kTextY = 912;
constexpr float kStatusY = 772;
// Row centres, counted downward. Rows 108 high every 132 units leave gaps of 24; a fourth row is
// centred at 665 - 3 * 132 = 269 and ends at 215, still above the card's lower edge at 130.
constexpr float kRowTop = 665;
constexpr float kRowStep = 132;
constexpr Vec2 kRowSize{840, 108};
constexpr int kLayerOrder = (1 << 20) + 1;  // over every canvas and the sample video

bool IsWebLink(const std::string& s) { return s.starts_with("https://") || s.starts_with("http://"); }

// The pixel size from a PNG's header; nothing for any other kind of file.
std::optional<Vec2> PngSize(const std::string& bytes) {
  // Width and height sit at bytes 16 and 20, so 24 bytes must be present before either is read.
  // The compare starts at 1 because the signature's first byte is not a letter.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return std::nullopt;
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    // Big-endian: the bytes 00 00 04 38 give 1080. Without the unsigned cast, a byte of 0x80 or
    // more could sign-extend and set the bits above it.
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<float>(v);
  };
  const float w = be32(16), h = be32(20);
  // Draw divides by both sides, so a zero must not get out of here.
  if (w <= 0 || h <= 0) return std::nullopt;
  return Vec2{w, h};
}

const char* Label(DesktopShareSheet::Action a, bool ja) {
  switch (a) {
    case DesktopShareSheet::Action::CopyText: return ja ? "テキストをコピー" : "Copy text";
    case DesktopShareSheet::Action::SavePicture: return ja ? "画像を保存" : "Save picture";
    case DesktopShareSheet::Action::Open: return ja ? "開く" : "Open";
    case DesktopShareSheet::Action::Close: return ja ? "閉じる" : "Close";
  }
  return "";
}

}  // namespace

DesktopShareSheet::DesktopShareSheet(Engine& engine, Settings settings, std::unique_ptr<ShareSheetActions> actions)
    : engine_(engine), settings_(std::move(settings)), actions_(std::move(actions)) {
  filter_ = engine.AddEventFilter([this](const InputEvent& e) { return Filter(e); });
  drawer_ = engine.AddScreenDrawer([this](DrawList& list) { Draw(list); });
  hook_ = engine.AddFrameHook([this](float) {
    if (children_.empty()) return;
    ReapEndedPrograms(children_, [this](int pid, bool ok) {
      // The opener hands the picture to a viewer and ends: the sheet then says how that went,
      // rather than "Opening…" for as long as it stays up.
      if (pid != opening_) return;
      // Only the program started last may change the status; the end of an earlier one returns
      // above. It is forgotten even if the sheet has closed meanwhile, when there is no status to
      // show.
      opening_ = -1;
      if (!open_) return;
      if (ok) SetStatus(true, "開きました", "Opened");
      else SetStatus(false, "開けませんでした", "Could not open it");
    });
  });
}

// The three callbacks capture `this`, so they must be gone from the engine before the sheet is.
DesktopShareSheet::~DesktopShareSheet() {
  engine_.RemoveEventFilter(filter_);
  engine_.RemoveScreenDrawer(drawer_);
  engine_.RemoveFrameHook(hook_);
}

void DesktopShareSheet::Share(const ShareRequest& request) {
  request_ = request;
  composed_ = request.text;
  // Text and link are joined by one space; with an empty text the link stands alone, without a
  // leading space.
  if (request.link && !request.link->empty()) composed_ += (composed_.empty() ? "" : " ") + *request.link;
  picture_.reset();
  // Marks answers still pending from an earlier share as stale (see Ask) and gives the thumbnail
  // its new name.
  ++shares_;
  lastSaved_.clear();
  status_.clear();
  pressed_.reset();
  // An unreadable or empty file leaves `picture_` null: the sheet still opens, without the save
  // row.
  if (request.imagePath) {
    std::ifstream in(*request.imagePath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || bytes.empty()) {
      Log::Error("share sheet: cannot read the picture " + *request.imagePath);
    } else {
      picture_ = std::make_shared<const std::string>(std::move(bytes));
      // A name per share: the canvas keys the decoded texture by it.
      thumb_ = Shape::EncodedPicture("share-sheet/" + std::to_string(shares_), picture_);
    }
  }
  const bool wasOpen = open_;
  open_ = true;
  Log::Info("share sheet: shown with " + std::string(picture_ ? "the picture " + *request.imagePath : "no picture"));
  // A system sheet would take the focus from the game: the same pause follows.
  if (!wasOpen) engine_.focusLost.Invoke();
}

// In order from top to bottom. A request with a web link but no picture gives CopyText, Open,
// Close; one with neither gives CopyText and Close.
std::vector<DesktopShareSheet::Action> DesktopShareSheet::actions() const {
  std::vector<Action> list{Action::CopyText};
  if (picture_) list.push_back(Action::SavePicture);
  if (picture_ || (request_.link && IsWebLink(*request_.link))) list.push_back(Action::Open);
  list.push_back(Action::Close);
  return list;
}

CanvasRect DesktopShareSheet::ButtonRect(Action action) const {
  const std::vector<Action> list = actions();
  const auto at = std::find(list.begin(), list.end(), action);
  if (at == list.end()) return {};
  // With a picture, SavePicture is at index 1: its centre is 665 - 132 = 533 and its rectangle
  // {120, 479, 840, 108}.
  const float y = kRowTop - kRowStep * static_cast<float>(at - list.begin());
  return {540 - kRowSize.x / 2, y - kRowSize.y / 2, kRowSize.x, kRowSize.y};
}

void DesktopShareSheet::Do(Action action) {
  if (!open_) return;
  const std::vector<Action> list = actions();
  // SavePicture and OpenPicture dereference optional state without checking it; this test, that
  // the row is really on offer, is their precondition.
  if (std::find(list.begin(), list.end(), action) == list.end()) return;
  if (actions_ && action != Action::Close) return Ask(action);
  switch (action) {
    case Action::CopyText: CopyText(); break;
    case Action::SavePicture: SavePicture(); break;
    case Action::Open: OpenPicture(); break;
    case Action::Close: Close(); break;
  }
}

// The language is chosen when the status is set, so a line already showing keeps its language.
void DesktopShareSheet::SetStatus(bool ok, std::string ja, std::string en) {
  status_ = engine_.services().language == "ja" ? std::move(ja) : std::move(en);
  statusOk_ = ok;
}

void DesktopShareSheet::Ask(Action action) {
  status_.clear();
  const int share = shares_;
  auto done = [this, share](ShareSheetActions::Answer answer) {
    // An answer may come after the sheet has closed or shown something else. If share 3 asked and
    // share 4 is up, 3 != 4 and the answer is dropped.
    if (share != shares_ || !open_) return;
    SetStatus(answer.ok, std::move(answer.ja), std::move(answer.en));
  };
  switch (action) {
    case Action::CopyText: actions_->CopyText(composed_, done); break;
    case Action::SavePicture:
      actions_->SavePicture(*picture_, "plimbo-" + FileStamp(TimeZone::Local) + PictureExtension(), done);
      break;
    case Action::Open: actions_->Open(picture_.get(), request_.link.value_or(""), done); break;
    case Action::Close: break;
  }
}

// Includes the dot, as in ".jpg". A path without an extension counts as ".png".
std::string DesktopShareSheet::PictureExtension() const {
  const std::string extension = std::filesystem::path(request_.imagePath.value_or("")).extension().string();
  return extension.empty() ? ".png" : extension;
}

void DesktopShareSheet::CopyText() {
  if (SDL_SetClipboardText(composed_.c_str()) != 0) {
    Log::Error(std::string("share sheet: cannot copy the text: ") + SDL_GetError());
    SetStatus(false, "コピーできませんでした", "Could not copy the text");
    return;
  }
  Log::Info("share sheet: copied the text to the clipboard");
  SetStatus(true, "テキストをコピーしました", "Text copied");
}

void DesktopShareSheet::SavePicture() {
  const std::string base = settings_.picturesFolder.empty() ? UserPicturesFolder() : settings_.picturesFolder;
  if (base.empty()) {
    Log::Error("share sheet: cannot save the picture: no pictures folder and no home folder");
    SetStatus(false, "保存できませんでした", "Could not save the picture");
    return;
  }
  std::string error;
  const auto path =
      WriteNewFile(base + "/Plimbo", "plimbo-" + FileStamp(TimeZone::Local), PictureExtension(), *picture_, error);
  if (!path) {
    Log::Error("share sheet: cannot save the picture: " + error);
    SetStatus(false, "保存できませんでした", "Could not save the picture");
    return;
  }
  // From here on OpenPicture opens this saved copy rather than the file the request named.
  lastSaved_ = *path;
  Log::Info("share sheet: saved the picture as " + *path);
  const std::filesystem::path saved(*path);
  std::string folder = saved.parent_path().string();
  // Shortens the folder for display: with HOME at /home/player, /home/player/Pictures becomes
  // ~/Pictures. The added slash keeps /home/player2 from matching.
  if (const char* home = std::getenv("HOME"); home && *home && folder.starts_with(std::string(home) + "/")) {
    folder = "~" + folder.substr(std::string(home).size());
  }
  const std::string name = saved.filename().string();
  SetStatus(true, "保存しました: " + name + "\n" + folder, "Saved as " + name + "\nin " + folder);
}

void DesktopShareSheet::OpenPicture() {
  std::string target;
  if (picture_) {
    // Absolute, so that no path can pass for one of the opener's options.
    std::error_code ignored;
    target = lastSaved_.empty() ? std::filesystem::absolute(*request_.imagePath, ignored).string() : lastSaved_;
  } else {
    // Without a picture, Open is offered only for a web link, so the link has a value here.
    target = *request_.link;
  }
  std::string error;
  const int pid = StartProgram({settings_.opener, target}, error);
  if (pid < 0) {
    Log::Error("share sheet: cannot open " + target + ": " + error);
    SetStatus(false, "開けませんでした", "Could not open it");
    return;
  }
  children_.push_back(pid);
  // Replaces an earlier program still running; that one stays in `children_` to be reaped, but no
  // longer reports.
  opening_ = pid;
  Log::Info("share sheet: opened " + target + " with " + settings_.opener);
  SetStatus(true, "開いています…", "Opening…");
}

// Both `picture_` and `thumb_` share the image bytes, so both must let go. `children_` is left
// alone, because the frame hook goes on reaping while the sheet is closed.
void DesktopShareSheet::Close() {
  open_ = false;
  picture_.reset();
  thumb_ = Shape();
  pressed_.reset();
  Log::Info("share sheet: closed");
}

bool DesktopShareSheet::Filter(const InputEvent& e) {
  using Kind = InputEvent::Kind;
  const Vec2 canvas{e.position.x * kCanvasWidth, e.position.y * kCanvasHeight};
  // Tracked while closed too, so the row under the pointer is highlighted from the first frame
  // drawn.
  if (e.kind == Kind::PointerMove && e.pointer == 0) mouse_ = canvas;
  if (!open_) return false;
  auto hit = [&]() -> std::optional<Action> {
    for (Action a : actions()) {
      if (ButtonRect(a).Contains(canvas)) return a;
    }
    return std::nullopt;
  };
  switch (e.kind) {
    case Kind::PointerDown:
      // The sheet is modal: a press anywhere is its own, never a tap of the game below.
      pressed_ = hit();
      if (e.pointer == 0) mouse_ = canvas;
      return true;
    case Kind::PointerUp: {
      const std::optional<Action> was = pressed_;
      pressed_.reset();
      // A row acts only when press and release both land on it; sliding off cancels. Testing `was`
      // first keeps a press and release outside the rows from comparing equal as two empty values.
      if (was && hit() == was) Do(*was);
      // Releases go on to the game's own routing, which only ends presses it saw begin.
      return false;
    }
    case Kind::KeyDown:
      // Other keys do nothing here, but are still kept from the game.
      if (e.key == Key::Escape) Close();
      return true;
    case Kind::Wheel:
    case Kind::TextInput:
    case Kind::TextEditing:
      return true;
    default:
      return false;
  }
}

void DesktopShareSheet::Draw(DrawList& list) const {
  if (!open_) return;
  // Draw items hold pointers to their shapes and are read after this returns, so the shapes are
  // static, and the thumbnail is a member.
  static const Shape kRect = Shape::Rect();
  static const Shape kCardShape = Shape::Rounded(0.05f);
  static const Shape kPill = Shape::Rounded(0.5f);
  static const Shape kFrame = Shape::Rounded(0.04f);
  const bool ja = engine_.services().language == "ja";
  DrawList::Layer& layer = list.AddLayer();
  layer.order = kLayerOrder;
  auto text = [&](std::string_view s, Vec2 at, float size, Color color, float maxWidth = 0, bool bold = false) {
    TextItem& item = list.AddText(layer).SetCentred(s, at, size, color);
    item.maxWidth = maxWidth;
    // Wrapped text has its own width limit; a single line shrinks beyond 820 instead, which keeps
    // labels within the 840-wide rows.
    item.fitWidth = maxWidth > 0 ? 0 : 820;
    item.bold = bold;
  };
  const Color ink{0.13f, 0.14f, 0.2f, 1};
  layer.shapes.push_back({&kRect, {kCanvasWidth / 2, kCanvasHeight / 2}, {kCanvasWidth, kCanvasHeight}, 0, {0, 0, 0, 0.6f}});
  layer.shapes.push_back({&kCardShape, kCard.Center(), {kCard.w, kCard.h}, 0, {0.98f, 0.98f, 0.99f, 1}});
  text(ja ? "シェア" : "Share", {540, 1720}, 66, ink, 0, true);

  if (picture_) {
    const Vec2 px = PngSize(*picture_).value_or(Vec2{9, 16});
    // The smaller ratio fits the whole picture with its proportions kept: 1080 x 1920 gives
    // min(0.537, 0.333), so it is drawn 360 x 640. A picture whose size is unknown is treated as
    // 9:16.
    const float scale = std::min(kThumbBox.w / px.x, kThumbBox.h / px.y);
    const Vec2 size{px.x * scale, px.y * scale};
    layer.shapes.push_back({&kFrame, kThumbBox.Center(), {size.x + 16, size.y + 16}, 0, {0.8f, 0.82f, 0.87f, 1}});
    layer.shapes.push_back({&thumb_, kThumbBox.Center(), size, 0, {1, 1, 1, 1}});
  } else {
    text(ja ? "画像なし" : "No picture", kThumbBox.Center(), 48, {0.5f, 0.52f, 0.58f, 1});
  }
  text(composed_, {540, kTextY}, 37, ink, 870);
  // A failure never reads in the colour of a success.
  const Color statusColor = statusOk_ ? Color{0.1f, 0.45f, 0.3f, 1} : Color{0.75f, 0.12f, 0.1f, 1};
  if (!status_.empty()) text(status_, {540, kStatusY}, 34, statusColor, 900);

  for (Action a : actions()) {
    const CanvasRect r = ButtonRect(a);
    // During a press only the pressed row darkens, wherever the pointer goes; otherwise the row
    // under the pointer does.
    const bool hot = pressed_ == a || (!pressed_ && r.Contains(mouse_));
    const bool primary = a != Action::Close;
    Color fill = primary ? Color{1.0f, 0.8f, 0.3f, 1} : Color{0.88f, 0.89f, 0.93f, 1};
    if (hot) fill = fill * Color{0.88f, 0.88f, 0.88f, 1};
    layer.shapes.push_back({&kPill, r.Center(), {r.w, r.h}, 0, fill});
    text(Label(a, ja), r.Center(), 48, ink, 0, primary);
  }
}

}  // namespace platform
