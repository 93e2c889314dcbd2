/*
 * Turns the program's arguments into an Options value, and holds the help text that describes
 * them. ParseCommandLine walks the list once from left to right, matches each argument against a
 * chain of option names and lets small helpers fetch, convert and check the value that follows.
 * The first fault ends the walk with one error line and no Options, so a caller never sees a
 * half-filled one. Checks that involve two options wait until the walk is over, when the order
 * they were given in no longer matters. Nothing here opens a file or looks up a stage or scene
 * name.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <type_traits>

#include "platform/core/CharConv.h"

namespace {

// Succeeds only if the whole text is one number: "12x" converts as 12 but leaves the end pointer
// on the x, so it is refused. For whole numbers, an empty text, a leading space or plus sign, and
// a value too large for T are refused as well, and `out` then keeps its old value unless only the
// tail was wrong.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  // The branch not taken is never instantiated for a given T, so floating types do not need
  // std::from_chars, whose floating-point overloads some standard libraries lack.
  if constexpr (std::is_floating_point_v<T>) {
    const auto [ptr, ec] = platform::FromChars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
  } else {
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
  }
}

// The items of a comma-separated list as they stand, empty ones too, save one after a last comma.
std::vector<std::string> CommaItems(const std::string& text) {
  // "a,,b" gives "a", "" and "b"; "a," gives only "a"; an empty text gives no items at all.
  // Callers have to refuse empty items and an empty list themselves.
  std::vector<std::string> items;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) items.push_back(item);
  return items;
}

// A false return may still have written `out`, for instance with a negative number, so callers
// pass a scratch variable and copy it on only after success. The finite check keeps infinity out,
// which would pass the test against zero.
bool ParseSeconds(const std::string& text, double& out) {
  if (!ParseNumber(text, out)) return false;
  return std::isfinite(out) && out >= 0;
}

}  // namespace

// Returns a string literal, so the pointer stays valid for the whole run and is not to be freed.
// Defaults and ranges are written out by hand here; changing a limit in ParseCommandLine or a
// constant in Options means changing this text too.
const char* UsageText() {
  return "usage: plimbo [options]\n"
         "  --headless            run without a window or sound device (fixed frame time)\n"
         "  --frames N            stop after N frames (headless default: 600)\n"
         "  --until-game-over     stop at the end of the frame in which a run ends\n"
         "  --dt S[,S...]         frame time in seconds when headless, 0.0001 to 1 (default 0.016667);\n"
         "                        several values are used in turn, as an uneven frame rate\n"
         "  --seed N              seed the shared random generator\n"
         "  --autoplay            let the built-in player tap\n"
         "  --taps T1,T2,...      tap at these seconds of real time\n"
         "  --course A,B,...      build the first stage groups from these stages (file names\n"
         "                        under Stages/Main without .json); the rest are drawn\n"
         "  --bot-reaction S      the autoplayer's taps come S seconds late, like a person's\n"
         "  --bot-noise S         and scattered with a standard deviation of S seconds\n"
         "  --start-height Y      each run starts with the ball Y units up the first stage group\n"
         "                        (0 to 20), as the stage editor tries a stage from part way up;\n"
         "                        practice: its score is neither kept nor sent; not with --record,\n"
         "                        --proof or --replay\n"
         "  --show-plan           with --autoplay: draw the built-in player's planned path\n"
         "  --daily               play today's course (the board's), from the first run it is\n"
         "                        known for; without one the usual course plays\n"
         "  --record FILE         write the session to FILE as a replay (JSON); the last session\n"
         "                        is always kept as last-run.json in the data folder\n"
         "  --proof FILE          write the proof of the session's last game over to FILE: the run\n"
         "                        told by its actions on their physics steps (see plimbo-verify)\n"
         "  --replay FILE         play a recorded session again, in a window or with --headless;\n"
         "                        says when the program or the assets differ from the recording's;\n"
         "                        a file over 64 MiB, or with a field out of its type or range, is\n"
         "                        refused with one error line (status 2)\n"
         "  --watch-run FILE      watch a run proof (see --proof) in the Game scene at its own\n"
         "                        pace, as the board shows its runs; nothing is saved or sent\n"
         "  --watch-name NAME     with --watch-run: the player's name, shown with the run\n"
         "  --data-dir DIR        folder for saved data, log.txt and captures\n"
         "  --assets DIR          folder to load the game's assets from\n"
         "  --lang ja|en          language of the texts for this run (default: the settings',\n"
         "                        else the system's); not stored\n"
         "  --mute                no sound effects or music for this run; not stored\n"
         "  --backend local|local:PATH|URL\n"
         "                        online ranking: the embedded board (ranking.sqlite in the data\n"
         "                        folder, or the file PATH, which several data folders may share),\n"
         "                        or a Parse Server, e.g. http://127.0.0.1:1337/parse\n"
         "  --parse-app-id ID     the Parse Server's application id (default: $PLIMBO_PARSE_APP_ID)\n"
         "  --parse-client-key K  its client key (default: $PLIMBO_PARSE_CLIENT_KEY)\n"
         "  --scene NAME          start in this scene: Game (default) or Ranking\n"
         "  --screenshot FILE     write the last frame as a PNG\n"
         "  --no-vsync            do not wait for the display between frames\n"
         "  --renderer auto|gl|software\n"
         "                        how a window draws: OpenGL, or SDL's software renderer; auto\n"
         "                        (default) takes OpenGL unless it runs on the CPU (Mesa llvmpipe)\n"
         "  --frame-stats         end with one log line: frames/s, CPU a frame, time to the first\n"
         "                        frame, shapes and texts, draw calls and pixels a frame, and with\n"
         "                        --autoplay the CPU the built-in player's planning took\n"
         "  --high-contrast       draw an edge on every obstacle and a rim round every text,\n"
         "                        for this run; not stored\n"
         "  --ad-seconds S        length of the sample rewarded video (default 5)\n"
         "  --ad-instant          the sample video ends at once, watched to the end\n"
         "  --ad-fail-load        the sample video never loads\n"
         "  --ad-fail-play        the sample video fails as it starts\n"
         "  --editor [STAGE]      the stage editor on STAGE (a name under Stages/Main, new or not)\n"
         "  --editor-script FILE  with --editor: run FILE's commands on the stage without a window\n"
         "                        (new, level, name, place, select, move, moveto, set, handle,\n"
         "                        delete, duplicate, undo, redo, prove, save, print); one error line a\n"
         "                        refused command, status 1 when any was refused\n"
         "  --editor-force        with --editor-script: save a stage that is not proven\n"
         "  --help                show this help\n"
         "Tap with the left mouse button, a finger, Space or a controller's south button.\n"
         "P or Start pauses; S, the gear or the controller's Back opens the settings.\n"
         "F11 or Alt+Return toggles full screen. Escape quits.\n";
}

// `args` must not contain the program's own name, as the first element is already read as an
// option. A repeated option normally overrides its earlier value, while --taps adds to the list.
// --help does not stop the walk, so a bad option after it still fails. `error` is left untouched
// on success.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument whatever it looks like, so "--record --mute" records to a file
    // called "--mute". Moving `i` on keeps the loop from reading the value as an option; `arg`
    // still refers to the option's own element, so later messages name the right one.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = "option " + arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    // An empty path would quietly mean the default one: the home folder instead of the one asked for.
    auto path = [&](std::string& out) {
      if (!value(out)) return false;
      if (!out.empty()) return true;
      error = "bad value for " + arg + ": an empty path";
      return false;
    };
    // Only writes the message; the caller must still return nullopt.
    auto bad = [&](const std::string& given, const char* expected) {
      error = "bad value for " + arg + ": \"" + given + "\" (" + expected + ")";
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--until-game-over") {
      o.untilGameOver = true;
    } else if (arg == "--autoplay") {
      o.autoplay = true;
    } else if (arg == "--mute") {
      o.mute = true;
    } else if (arg == "--no-vsync") {
      o.vsync = false;
    } else if (arg == "--frame-stats") {
      o.frameStats = true;
    } else if (arg == "--high-contrast") {
      o.highContrast = true;
    } else if (arg == "--ad-instant") {
      o.adInstant = true;
    } else if (arg == "--ad-fail-load") {
      o.adFailLoad = true;
    } else if (arg == "--ad-fail-play") {
      o.adFailPlay = true;
    } else if (arg == "--ad-seconds") {
      if (!value(v)) return std::nullopt;
      double seconds = 0;
      // ParseSeconds has already ruled out negative and non-finite values, so only the upper limit
      // is left to check.
      if (!ParseSeconds(v, seconds) || seconds > 600) {
        bad(v, "seconds, from 0 to 600");
        return std::nullopt;
      }
      o.adSeconds = static_cast<float>(seconds);
    } else if (arg == "--renderer") {
      if (!value(v)) return std::nullopt;
      if (v == "auto") o.renderer = Options::Renderer::Auto;
      else if (v == "gl") o.renderer = Options::Renderer::Gl;
      else if (v == "software") o.renderer = Options::Renderer::Software;
      else {
        bad(v, "auto, gl or software");
        return std::nullopt;
      }
    } else if (arg == "--frames") {
      if (!value(v)) return std::nullopt;
      // Zero is refused because a `frames` of 0 in Options means that no limit was given.
      if (!ParseNumber(v, o.frames) || o.frames <= 0) {
        bad(v, "a positive whole number");
        return std::nullopt;
      }
    } else if (arg == "--dt") {
      if (!value(v)) return std::nullopt;
      // A second --dt replaces the first one's values instead of adding to them.
      o.dtCycle.clear();
      std::size_t from = 0;
      while (true) {
        // With "0.01,0.03" the first pass finds the comma at 4 and takes "0.01", the second starts
        // at 5, finds none and takes the rest. Unlike CommaItems, this also yields the empty part
        // after a last comma, so "0.01," is refused.
        const std::size_t comma = v.find(',', from);
        const std::string part = v.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        double dt = 0;
        // A frame time that rounds to nothing as a float would never move the game on.
        if (!ParseSeconds(part, dt) || dt < Options::kMinDt || dt > Options::kMaxDt) {
          bad(v, "seconds, from 0.0001 to 1, or several such separated by commas");
          return std::nullopt;
        }
        o.dtCycle.push_back(static_cast<float>(dt));
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
      // `dt` holds the first value in either case. A single value empties the cycle, which Options
      // reads as the same time every frame: "0.02" leaves `dt` 0.02 and no cycle, while
      // "0.01,0.03" leaves `dt` 0.01 and both values in the cycle.
      o.dt = o.dtCycle.front();
      if (o.dtCycle.size() == 1) o.dtCycle.clear();
      o.dtGiven = true;
    } else if (arg == "--seed") {
      if (!value(v)) return std::nullopt;
      // Being unsigned, it makes "-1" a parse error rather than a wrap to a huge seed. Seed 0 is a
      // real choice, kept apart from no seed by the optional.
      std::uint64_t seed = 0;
      if (!ParseNumber(v, seed)) {
        bad(v, "a whole number from 0");
        return std::nullopt;
      }
      o.seed = seed;
    } else if (arg == "--taps") {
      if (!value(v)) return std::nullopt;
      // The times keep the order they were typed in; nothing here sorts them. An empty item, as in
      // "1,,2", fails to parse and is refused.
      for (const std::string& item : CommaItems(v)) {
        double t = 0;
        if (!ParseSeconds(item, t)) {
          bad(item, "seconds from 0, separated by commas");
          return std::nullopt;
        }
        o.taps.push_back(t);
      }
      // An empty value yields no items, so the loop above never runs and cannot refuse it.
      if (o.taps.empty()) {
        bad(v, "seconds from 0, separated by commas");
        return std::nullopt;
      }
    } else if (arg == "--data-dir") {
      if (!path(o.dataDir)) return std::nullopt;
    } else if (arg == "--assets") {
      if (!path(o.assetsDir)) return std::nullopt;
    } else if (arg == "--screenshot") {
      if (!path(o.screenshot)) return std::nullopt;
    } else if (arg == "--course") {
      if (!value(v)) return std::nullopt;
      o.course = CommaItems(v);
      // An empty list comes from an empty value, an empty name from a doubled or leading comma.
      // Whether the stages exist is not checked here.
      if (o.course.empty() || std::find(o.course.begin(), o.course.end(), "") != o.course.end()) {
        bad(v, "stage names separated by commas");
        return std::nullopt;
      }
    } else if (arg == "--bot-reaction" || arg == "--bot-noise") {
      if (!value(v)) return std::nullopt;
      double seconds = 0;
      if (!ParseSeconds(v, seconds) || seconds > 2) {
        bad(v, "seconds, from 0 to 2");
        return std::nullopt;
      }
      (arg == "--bot-reaction" ? o.botReaction : o.botNoise) = seconds;
    } else if (arg == "--start-height") {
      if (!value(v)) return std::nullopt;
      float y = 0;
      // The finite check is needed beside the range: NaN compares false with both limits and would
      // otherwise pass.
      if (!ParseNumber(v, y) || !std::isfinite(y) || y < 0 || y > 20) {
        bad(v, "world units, from 0 to 20");
        return std::nullopt;
      }
      o.startHeight = y;
    } else if (arg == "--show-plan") {
      o.showPlan = true;
    } else if (arg == "--daily") {
      o.daily = true;
    } else if (arg == "--record") {
      if (!path(o.recordFile)) return std::nullopt;
    } else if (arg == "--proof") {
      if (!path(o.proofFile)) return std::nullopt;
    } else if (arg == "--replay") {
      if (!path(o.replayFile)) return std::nullopt;
    } else if (arg == "--watch-run") {
      if (!path(o.watchRunFile)) return std::nullopt;
    } else if (arg == "--watch-name") {
      // Read with `value` rather than `path`, since an empty name is allowed and means the player
      // is not known.
      if (!value(o.watchRunName)) return std::nullopt;
    } else if (arg == "--lang") {
      if (!value(o.lang)) return std::nullopt;
      // An empty value is refused too, though an empty `lang` is the default; leaving the option
      // out is how to get the player's setting.
      if (o.lang != "ja" && o.lang != "en") {
        bad(o.lang, "ja or en");
        return std::nullopt;
      }
    } else if (arg == "--backend") {
      if (!value(v)) return std::nullopt;
      const bool url = (v.starts_with("http://") && v.size() > 7) || (v.starts_with("https://") && v.size() > 8);
      if (v == "local") {
        o.backendKind = Options::BackendKind::Local;
        // Drops the path of an earlier "local:PATH", so that the last --backend counts.
        o.backendPath.clear();
      } else if (v.starts_with("local:") && v.size() > 6) {
        o.backendKind = Options::BackendKind::Local;
        // Skips the 6 characters of "local:", so "local:a.db" gives "a.db". The size test above
        // sends a bare "local:" to the error branch.
        o.backendPath = v.substr(6);
      } else if (url) {
        o.backendKind = Options::BackendKind::Url;
        o.backendUrl = v;
      } else {
        bad(v, "local, local:PATH or an http(s) URL");
        return std::nullopt;
      }
    } else if (arg == "--parse-app-id") {
      if (!value(o.parseAppId)) return std::nullopt;
    } else if (arg == "--parse-client-key") {
      if (!value(o.parseClientKey)) return std::nullopt;
    } else if (arg == "--editor") {
      o.editor = true;
      // The stage name is optional: the next argument is taken only if it does not start with a
      // dash. "--editor --mute" leaves the name empty and reads --mute as an option, so a stage
      // whose name starts with a dash cannot be given.
      if (i + 1 < args.size() && !args[i + 1].starts_with("-")) o.editorStage = args[++i];
    } else if (arg == "--editor-script") {
      if (!path(o.editorScript)) return std::nullopt;
    } else if (arg == "--editor-force") {
      o.editorForce = true;
    } else if (arg == "--editor-check") {
      if (!path(o.editorCheck)) return std::nullopt;
    } else if (arg == "--scene") {
      if (!value(o.scene)) return std::nullopt;
      // Only an empty name is refused here; an unknown scene name passes through.
      if (o.scene.empty()) {
        bad("", "a scene name: Game or Ranking");
        return std::nullopt;
      }
    } else {
      // Stray words that belong to no option end up here as well.
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  // A run started part way up is not the run its record or proof would tell: they start at the bottom.
  if (o.startHeight && (!o.recordFile.empty() || !o.proofFile.empty() || !o.replayFile.empty())) {
    error = "--start-height cannot go with --record, --proof or --replay";
    return std::nullopt;
  }
  // Checked after the walk, so --editor may come after --editor-script.
  if (!o.editorScript.empty() && !o.editor) {
    error = "--editor-script needs --editor";
    return std::nullopt;
  }
  return o;
}
