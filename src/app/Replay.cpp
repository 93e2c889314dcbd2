#include "app/Replay.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "flow/GameManager.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/services/KeyValueStore.h"

using nlohmann::json;
using platform::InputEvent;

#ifndef PLIMBO_VERSION
#define PLIMBO_VERSION "unknown"
#endif

namespace {

const char* KindName(InputEvent::Kind k) {
  switch (k) {
    case InputEvent::Kind::PointerDown: return "down";
    case InputEvent::Kind::PointerUp: return "up";
    case InputEvent::Kind::PointerMove: return "move";
    case InputEvent::Kind::Wheel: return "wheel";
    case InputEvent::Kind::KeyDown: return "key";
    case InputEvent::Kind::TextInput: return "text";
    case InputEvent::Kind::TextEditing: return "editing";
    case InputEvent::Kind::FocusLost: return "focusLost";
    case InputEvent::Kind::Quit: return "quit";
  }
  return "?";
}

std::optional<InputEvent::Kind> KindNamed(const std::string& name) {
  for (auto k : {InputEvent::Kind::PointerDown, InputEvent::Kind::PointerUp, InputEvent::Kind::PointerMove,
                 InputEvent::Kind::Wheel, InputEvent::Kind::KeyDown, InputEvent::Kind::TextInput,
                 InputEvent::Kind::TextEditing, InputEvent::Kind::FocusLost, InputEvent::Kind::Quit}) {
    if (name == KindName(k)) return k;
  }
  return std::nullopt;
}

const char* const kSavedKeys[] = {"HighScore", "PreviousScore", "IsFirstPlay"};

}  // namespace

std::string ProgramVersion() { return PLIMBO_VERSION; }

std::string HashAssetsFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), folder, ec).generic_string());
  }
  std::sort(files.begin(), files.end());
  // FNV-1a, 64 bits: a fingerprint to tell folders apart, not a defence against anyone.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      h ^= static_cast<unsigned char>(data[i]);
      h *= 1099511628211ull;
    }
  };
  for (const std::string& name : files) {
    mix(name.c_str(), name.size() + 1);
    std::ifstream in(fs::path(folder) / name, std::ios::binary);
    char buf[8192];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) mix(buf, static_cast<std::size_t>(in.gcount()));
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

json ReadSavedScores(platform::KeyValueStore& store) {
  json saved = json::object();
  for (const char* key : kSavedKeys) {
    if (auto i = store.GetInt(key)) saved[key] = {{"int", *i}};
    else if (auto f = store.GetFloat(key)) saved[key] = {{"float", *f}};
  }
  return saved;
}

void WriteSavedScores(const json& saved, platform::KeyValueStore& store) {
  for (const auto& [key, value] : saved.items()) {
    if (value.contains("int")) store.SetInt(key, value["int"].get<long long>());
    else if (value.contains("float")) store.SetFloat(key, value["float"].get<double>());
  }
}

json RunRecord::ToJson() const {
  json inputs = json::array();
  for (const InputEvent& e : this->inputs) {
    json i = {{"t", e.time}, {"kind", KindName(e.kind)}};
    switch (e.kind) {
      case InputEvent::Kind::PointerDown:
      case InputEvent::Kind::PointerUp:
      case InputEvent::Kind::PointerMove:
        i["x"] = e.position.x;
        i["y"] = e.position.y;
        if (e.pointer) i["pointer"] = e.pointer;
        break;
      case InputEvent::Kind::Wheel: i["wheel"] = e.wheel; break;
      case InputEvent::Kind::KeyDown:
        i["key"] = static_cast<int>(e.key);
        if (e.alt) i["alt"] = true;
        if (e.shift) i["shift"] = true;
        break;
      case InputEvent::Kind::TextInput:
      case InputEvent::Kind::TextEditing: i["text"] = e.text; break;
      default: break;
    }
    inputs.push_back(std::move(i));
  }
  json states = json::array();
  for (const StateLine& s : this->states) states.push_back({{"step", s.step}, {"state", s.state}});
  return {{"format", kFormat},
          {"program", program},
          {"assets", assets},
          {"seed", seed},
          {"lang", lang},
          {"course", course},
          {"frameSeconds", frameSeconds},
          {"frames", frames},
          {"seconds", seconds},
          {"untilGameOver", untilGameOver},
          {"video", {{"seconds", video.seconds}, {"instant", video.instant}, {"failLoad", video.failLoad}, {"failPlay", video.failPlay}}},
          {"savedAtStart", savedAtStart},
          {"inputs", std::move(inputs)},
          {"states", std::move(states)},
          {"summary", summary}};
}

RunRecord RunRecord::FromJson(const json& j) {
  try {
    if (!j.is_object()) throw std::runtime_error("not a JSON object");
    if (j.value("format", 0) != kFormat) throw std::runtime_error("not a replay of format " + std::to_string(kFormat));
    RunRecord r;
    r.program = j.at("program").get<std::string>();
    r.assets = j.at("assets").get<std::string>();
    r.seed = j.at("seed").get<std::uint64_t>();
    r.lang = j.value("lang", std::string());
    r.course = j.value("course", std::vector<std::string>{});
    r.frameSeconds = j.value("frameSeconds", std::vector<float>{});
    for (float s : r.frameSeconds) {
      if (!(s > 0 && s <= 1)) throw std::runtime_error("a frame time out of range");
    }
    r.frames = j.value("frames", 0L);
    r.seconds = j.value("seconds", 0.0);
    r.untilGameOver = j.value("untilGameOver", false);
    const json& v = j.at("video");
    r.video.seconds = v.value("seconds", 5.0f);
    r.video.instant = v.value("instant", false);
    r.video.failLoad = v.value("failLoad", false);
    r.video.failPlay = v.value("failPlay", false);
    r.savedAtStart = j.value("savedAtStart", json::object());
    for (const json& i : j.at("inputs")) {
      InputEvent e;
      e.time = i.at("t").get<double>();
      const auto kind = KindNamed(i.at("kind").get<std::string>());
      if (!kind || !(e.time >= 0)) throw std::runtime_error("an input of no known kind or time");
      e.kind = *kind;
      e.position = {i.value("x", 0.0f), i.value("y", 0.0f)};
      e.pointer = i.value("pointer", 0);
      const int key = i.value("key", 0);
      if (key < 0 || key > static_cast<int>(platform::Key::PadSouth)) throw std::runtime_error("an input with an unknown key");
      e.key = static_cast<platform::Key>(key);
      e.alt = i.value("alt", false);
      e.shift = i.value("shift", false);
      e.wheel = i.value("wheel", 0.0f);
      e.text = i.value("text", std::string());
      r.inputs.push_back(std::move(e));
    }
    for (const json& s : j.value("states", json::array())) r.states.push_back({s.at("step").get<long>(), s.at("state").get<std::string>()});
    r.summary = j.value("summary", json());
    return r;
  } catch (const json::exception& e) {
    throw std::runtime_error(std::string("a field is missing or of the wrong type (") + e.what() + ")");
  }
}

RunRecord RunRecord::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the replay " + path);
  try {
    return FromJson(json::parse(in));
  } catch (const json::exception& e) {
    throw std::runtime_error("the replay " + path + " is not JSON (" + e.what() + ")");
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("the replay " + path + ": " + e.what());
  }
}

bool RunRecord::Save(const std::string& path) const {
  const std::string temp = path + ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << ToJson().dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

RunRecorder::RunRecorder(platform::Engine& engine, RunRecord& record) : engine_(engine), record_(record) {
  filter_ = engine.AddEventFilter([this](const InputEvent& e) {
    if (e.kind == InputEvent::Kind::Quit) return false;
    InputEvent kept = e;
    // Undated input (the autoplayer's, a test's) was handled at the start of its frame: just past
    // that frame's start, a replay hands it to the same frame, before the same step.
    if (kept.time < 0) kept.time = platform::Time::unscaledTime() - platform::Time::unscaledDeltaTime() + 1e-6;
    record_.inputs.push_back(std::move(kept));
    return false;
  });
  states_ = GameManager::stateChanged.Subscribe(
      [this](GameState s) { record_.states.push_back({engine_.stepCount(), ToString(s)}); });
}

RunRecorder::~RunRecorder() { engine_.RemoveEventFilter(filter_); }

namespace {
// The skip pill, on the reference canvas: under the replay label, clear of the pause control.
constexpr platform::Vec2 kSkipCenter{200, 1680}, kSkipSize{280, 100};
}  // namespace

void ReplayControls::Attach(platform::Engine& engine, bool& skip) {
  engine_ = &engine;
  filter_ = engine.AddEventFilter([&skip](const InputEvent& e) {
    if (e.replayed || e.kind == InputEvent::Kind::Quit) return false;
    if (e.kind == InputEvent::Kind::KeyDown &&
        (e.key == platform::Key::Escape || e.key == platform::Key::S || e.key == platform::Key::Return)) {
      skip = true;
    }
    if (e.kind == InputEvent::Kind::PointerDown) {
      const float x = e.position.x * platform::kCanvasWidth, y = e.position.y * platform::kCanvasHeight;
      if (std::abs(x - kSkipCenter.x) <= kSkipSize.x / 2 && std::abs(y - kSkipCenter.y) <= kSkipSize.y / 2) skip = true;
    }
    return true;
  });
  const bool japanese = engine.services().language == "ja";
  drawer_ = engine.AddScreenDrawer([japanese](platform::DrawList& list) {
    static const platform::Shape pill = platform::Shape::Rounded(0.5f);
    platform::DrawList::Layer& layer = list.AddLayer();
    layer.order = 1 << 20;  // over every canvas
    layer.shapes.push_back({&pill, kSkipCenter, kSkipSize, 0, {1, 1, 1, 0.9f}});
    platform::TextItem& skipText = list.AddText(layer).SetCentred(japanese ? "スキップ" : "Skip", kSkipCenter, 52, {0.2f, 0.2f, 0.25f, 1});
    skipText.bold = true;
    platform::TextItem& label = list.AddText(layer).SetCentred(japanese ? "リプレイ ×1" : "Replay ×1", {60, 1800}, 52, {1, 1, 1, 1});
    label.pivot = {0, 0.5f};
    label.bold = true;
    label.outline = 4;
  });
}

ReplayControls::~ReplayControls() {
  if (!engine_) return;
  engine_->RemoveEventFilter(filter_);
  engine_->RemoveScreenDrawer(drawer_);
}

void QueueRecordedInput(platform::Engine& engine, const RunRecord& record) {
  for (InputEvent e : record.inputs) {
    e.replayed = true;
    engine.QueueInput(std::move(e));
  }
}

std::string CompareWithRecord(const RunRecord& recorded, const RunRecord& replayed) {
  const std::size_t n = std::min(recorded.states.size(), replayed.states.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!(recorded.states[i] == replayed.states[i])) {
      return "state " + std::to_string(i + 1) + ": " + replayed.states[i].state + " at step " +
             std::to_string(replayed.states[i].step) + ", recorded " + recorded.states[i].state + " at step " +
             std::to_string(recorded.states[i].step);
    }
  }
  if (recorded.states.size() != replayed.states.size()) {
    return std::to_string(replayed.states.size()) + " state changes, recorded " + std::to_string(recorded.states.size());
  }
  // Frames differ with the frame rate; what they show does not.
  json a = recorded.summary, b = replayed.summary;
  if (a.is_object()) a.erase("frames");
  if (b.is_object()) b.erase("frames");
  if (!a.is_null() && a != b) return "summary " + b.dump() + ", recorded " + a.dump();
  return {};
}
