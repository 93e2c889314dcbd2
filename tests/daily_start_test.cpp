// --daily against a ranking server that is slow or silent: the first frame never waits for it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "Harness.h"
#include "HttpStub.h"
#include "app/App.h"
#include "app/CommandLine.h"
#include "platform/services/LocalMobileBackend.h"

namespace {

using httpstub::Reply;
using httpstub::StubServer;

// How long after the start the first frame was drawn, from the --frame-stats line; -1 without one.
double FirstFrameMs(const LogCapture& log) {
  for (const std::string& line : log.lines) {
    const auto at = line.find("first frame drawn ");
    double ms = 0;
    if (at != std::string::npos && std::sscanf(line.c_str() + at, "first frame drawn %lf ms", &ms) == 1) return ms;
  }
  return -1;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The request's own limit is 10 s; the first frame comes within 1 s whatever the server does. A
// server that answers (after 1.5 s here) still gives the bot's first run today's course: the bot
// waits at the title for it, the title drawn meanwhile.
TEST(DailyStart, TheFirstFrameComesWithinASecondWhateverTheServerDoes) {
  const platform::DailyCourse today =
      platform::LocalMobileBackend::CourseOfDay(std::chrono::sys_seconds{std::chrono::seconds{std::time(nullptr)}});
  const std::string answer = R"({"result":{"day":")" + today.day + R"(","seed":")" + std::to_string(today.seed) +
                             R"(","seedId":")" + today.seedId + R"(","secondsLeft":3600}})";
  const struct {
    const char* name;
    std::vector<Reply> replies;
    bool daysRun;  // whether the bot's run is on today's course
  } cases[] = {
      {"never answers", {Reply{200, "", true}}, false},
      {"answers after 1.5 s",
       {Reply{201, R"({"objectId":"user1","sessionToken":"r:token-one"})", false, 1500}, Reply{200, answer}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StubServer stub(c.replies);
    TempFolder folder;
    Options o;
    o.headless = true;
    o.lang = "en";
    o.dataDir = folder.File("data");
    o.daily = true;
    o.frameStats = true;
    o.seed = 5;
    o.backendKind = Options::BackendKind::Url;
    o.backendUrl = stub.url();
    o.parseAppId = "app";
    o.parseClientKey = "client";
    if (c.daysRun) {
      o.autoplay = true;
      o.untilGameOver = true;
      o.botReaction = 0.2;
      o.proofFile = folder.File("proof.json");
    } else {
      o.frames = 30;
    }
    LogCapture log;
    testing::internal::CaptureStdout();
    const int status = RunGame(o);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    const double first = FirstFrameMs(log);
    EXPECT_GE(first, 0) << "no frame stats line";
    EXPECT_LT(first, 1000) << "the first frame waited for the server";
    if (c.daysRun) {
      EXPECT_NE(Slurp(o.proofFile).find("\"seedId\":\"" + today.seedId + "\""), std::string::npos) << Slurp(o.proofFile);
    }
  }
}
