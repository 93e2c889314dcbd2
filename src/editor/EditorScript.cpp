/*
 * Runs the stage editor without a window, either as a script of text commands or as a search for a
 * way through one stage file. A script line is split into words and goes to ApplyCommand, which
 * turns it into a single call on the Document; RunScript keeps "prove", "save" and "print" for
 * itself because they need the prover, the stage folder or the output. Failures travel as a
 * Refusal, empty when all went well, and the first one that is not empty ends the script. Results
 * go to standard output and errors to standard error, so a calling program can read the two apart.
 */
#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "editor/EditorMain.h"
#include "editor/Handles.h"
#include "editor/Kinds.h"
#include "editor/Prover.h"
#include "editor/StageDocument.h"
#include "editor/StageFiles.h"
#include "gimmicks/StageGimmick.h"
#include "platform/Backend.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "scenes/Scenes.h"
#include "stage/StageData.h"

namespace editor {
namespace {

// Splits at whitespace with no quoting, so no argument can hold a space. A blank line gives an
// empty list, which callers must test before they look at the first word.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

std::optional<float> Coordinate(const std::string& text) { return gimmick_params::ParseFloat(text); }

// The sign is checked before the cast: -1 would otherwise wrap round to a huge index. Whether the
// obstacle exists is not checked here.
std::optional<std::size_t> Index(const std::string& text) {
  const auto v = gimmick_params::ParseInt(text);
  if (!v || *v < 0) return std::nullopt;
  return static_cast<std::size_t>(*v);
}

nlohmann::json ProofJson(const ProofStatus& s) {
  return {{"passable", s.passable},      {"failHeight", s.failHeight}, {"climbs", s.climbed},
          {"failedPairs", s.failedPairs}, {"proven", s.proven()},       {"error", s.error}};
}

}  // namespace

// Blank lines and lines starting with "#" count as success. Arguments are parsed before the
// document is touched, so a malformed number changes nothing.
Refusal ApplyCommand(Document& doc, const std::string& line) {
  const std::vector<std::string> w = Words(line);
  if (w.empty() || w[0].starts_with("#")) return {};
  const std::string& c = w[0];
  Refusal why;
  // Counts arguments without the command word: "place Kind 1" has three words, needs four, and is
  // refused with "place needs 3 arguments". Extra words are ignored.
  auto need = [&](std::size_t n) {
    if (w.size() >= n + 1) return true;
    why = c + " needs " + std::to_string(n) + " argument" + (n == 1 ? "" : "s");
    return false;
  };
  if (c == "new") {
    if (need(2)) {
      const auto level = gimmick_params::ParseInt(w[1]);
      // Checked on a scratch stage first: a refused "new" leaves the stage being edited alone.
      Document fresh;
      if (!level) why = "level \"" + w[1] + "\" is not a whole number";
      else why = fresh.SetLevel(*level);
      if (why.empty()) why = fresh.SetName(w[2]);
      if (why.empty()) doc.New(*level, w[2]);
    }
  } else if (c == "level") {
    if (need(1)) {
      const auto level = gimmick_params::ParseInt(w[1]);
      why = level ? doc.SetLevel(*level) : "level \"" + w[1] + "\" is not a whole number";
    }
  } else if (c == "name") {
    if (need(1)) why = doc.SetName(w[1]);
  } else if (c == "place") {
    if (need(3)) {
      const auto x = Coordinate(w[2]), y = Coordinate(w[3]);
      why = x && y ? doc.Place(w[1], {*x, *y}) : "place needs a kind and two numbers";
    }
  } else if (c == "select") {
    // Picks are gathered first and applied in one call, so a bad number leaves the old selection
    // alone. Repeats collapse in the set, "none" merely adds nothing ("select none 2" picks 2),
    // and a bare "select" clears the selection.
    std::set<std::size_t> picked;
    for (std::size_t i = 1; i < w.size() && why.empty(); ++i) {
      if (w[i] == "none") continue;
      if (w[i] == "all") {
        for (std::size_t k = 0; k < doc.stage().obstacles.size(); ++k) picked.insert(k);
        continue;
      }
      const auto k = Index(w[i]);
      if (!k) why = "\"" + w[i] + "\" is no obstacle number";
      else picked.insert(*k);
    }
    if (why.empty()) why = doc.Select(picked);
  } else if (c == "move") {
    if (need(2)) {
      const auto x = Coordinate(w[1]), y = Coordinate(w[2]);
      why = x && y ? doc.MoveSelection({*x, *y}) : "move needs two numbers";
    }
  } else if (c == "moveto") {
    if (need(3)) {
      const auto i = Index(w[1]);
      const auto x = Coordinate(w[2]), y = Coordinate(w[3]);
      why = i && x && y ? doc.MoveTo(*i, {*x, *y}) : "moveto needs an obstacle number and two numbers";
    }
  } else if (c == "set") {
    if (need(3)) {
      const auto i = Index(w[1]);
      why = i ? doc.SetField(*i, w[2], w[3]) : "\"" + w[1] + "\" is no obstacle number";
    }
  } else if (c == "handle") {
    if (need(4)) {
      const auto i = Index(w[1]);
      const auto x = Coordinate(w[3]), y = Coordinate(w[4]);
      why = i && x && y ? DragHandle(doc, *i, w[2], {*x, *y}) : "handle needs an obstacle number, a field and two numbers";
    }
  } else if (c == "delete") {
    why = doc.DeleteSelection();
  } else if (c == "duplicate") {
    why = doc.DuplicateSelection();
  } else if (c == "undo") {
    why = doc.Undo();
  } else if (c == "redo") {
    why = doc.Redo();
  } else {
    why = "unknown command \"" + c + "\"";
  }
  return why;
}

// Opens the named stage, or starts a new one of that name at level 1.
Document OpenDocument(const std::string& assets, const std::string& name) {
  Document doc;
  if (name.empty()) {
    doc.New(1, "");
    return doc;
  }
  const std::vector<std::string> names = StageNames(assets);
  // Only a name missing from the folder starts a new stage. An exception while loading a listed
  // one goes to the caller instead of turning into an empty stage under the same name.
  if (std::find(names.begin(), names.end(), name) != names.end()) doc.Load(LoadStage(assets, name));
  else doc.New(1, name);
  return doc;
}

// The exit code says whether the search ran, not what it found: an impassable stage also returns
// 0, with the verdict in the JSON line. 2 means the stage could not be read or parsed.
int RunCheck(const EditorOptions& options, const Host& host) {
  std::ifstream in(options.check, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  Stage stage;
  try {
    if (!in) throw std::runtime_error(options.check + ": cannot be read");
    stage = FromJsonText(text.str(), options.check, "check");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 2;
  }
  // The engine holds a reference to this backend, so it is declared first and destroyed last.
  std::unique_ptr<platform::Backend> backend = host.headless();
  platform::Engine engine(*backend);
  engine.services().assets = std::make_unique<platform::AssetStore>(options.assets);
  RegisterGameContent(engine);
  platform::GameObject& camera = engine.scene().CreateObject("Main Camera");
  camera.setTag("MainCamera");
  // The same view size under which the window builds its obstacles; they measure the view when
  // they start, so another size could change what is searched.
  camera.AddComponent<platform::Camera>().orthographicSize = 5;
  const Passage p = SearchPassage(engine, ToStageData(stage), camera, host.overlaps);
  std::printf("%s\n", nlohmann::json{{"passable", p.passable}, {"failHeight", p.failHeight}}.dump().c_str());
  std::fflush(stdout);
  return 0;
}

int RunScript(const EditorOptions& options, const Host&) {
  std::ifstream in(options.script);
  if (!in) {
    std::fprintf(stderr, "error: the editor script %s cannot be read\n", options.script.c_str());
    return 2;
  }
  Document doc;
  try {
    doc = OpenDocument(options.assets, options.stage);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 2;
  }
  const ProverSettings prover{SelfProgram(), options.assets};
  ProofStatus proof;
  bool refused = false, saved = false;
  std::string line;
  int number = 0;
  // A refused line ends the script: what follows was written for the stage that line would have
  // made, and a later save would write it over the one that was opened.
  while (!refused && std::getline(in, line)) {
    // Counts blank and comment lines too, so that errors name the line as a text editor shows it.
    ++number;
    const std::vector<std::string> w = Words(line);
    if (w.empty() || w[0].starts_with("#")) continue;
    const std::string& c = w[0];
    Refusal why;
    if (c == "prove" || c == "save") {
      // A proof is reused while the revision stands: "prove" then "save" proves once, but a "move"
      // between them makes "save" prove again. This runs even under force, which only waives the
      // result.
      if (proof.revision != doc.revision()) proof = Prover::ProveNow(prover, doc.stage(), doc.revision());
      if (c == "prove") {
        std::printf("%s\n", nlohmann::json{{"proof", ProofJson(proof)}, {"line", number}}.dump().c_str());
      } else if (doc.stage().name.empty()) {
        why = "the stage has no name (name NAME)";
      } else if (!proof.proven() && !options.force) {
        why = "not saved: the stage is not proven (" + proof.Summary() + "); --editor-force saves it anyway";
      } else {
        why = SaveStage(options.assets, doc.stage());
        if (why.empty()) {
          // Reached only once the file is written, so a failed save leaves the document marked as
          // changed.
          doc.MarkSaved();
          saved = true;
        }
      }
    } else if (c == "print") {
      std::fputs(ToJsonText(doc.stage()).c_str(), stdout);
    } else {
      why = ApplyCommand(doc, line);
    }
    if (!why.empty()) {
      refused = true;
      std::fprintf(stderr, "error: %s:%d: %s\n", options.script.c_str(), number, why.c_str());
    }
  }
  // Printed after a refusal as well. "saved" tells that some save succeeded, even if later lines
  // changed the stage again.
  nlohmann::json end = {{"stage", doc.stage().name}, {"level", doc.stage().level},
                        {"obstacles", doc.stage().obstacles.size()}, {"saved", saved}};
  // Revision 0 stands for no proof having been run. Otherwise this is the latest proof, which may
  // belong to a revision before the last edits.
  if (proof.revision != 0) end["proof"] = ProofJson(proof);
  if (refused) end["stoppedAt"] = number;
  std::printf("%s\n", end.dump().c_str());
  std::fflush(stdout);
  return refused ? 2 : 0;
}

}  // namespace editor
