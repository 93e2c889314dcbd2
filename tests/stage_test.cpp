/*
 * Checks how a course is built from JSON: stages are loaded and vetted, a weighted draw picks a
 * level for each group, the entries of the chosen stage become gimmicks, and a moving window of
 * groups follows the player upwards. StageAssets writes the files a test needs, then StageHarness
 * points an engine at them and sets up the templates, camera, player and StageManager. From there
 * a test calls Init, moves the player, runs frames and reads the groups back by name. What a group
 * was built from is seen through ProbeGimmick, which keeps its parameter list.
 */
#include <gtest/gtest.h>

#include "Harness.h"
#include "gimmicks/StageGimmick.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "stage/DecodeManager.h"
#include "stage/GimmickList.h"
#include "stage/StageManager.h"
#include "stage/StageRandomizer.h"

using namespace platform;

namespace {

// A gimmick that only remembers what it was given.
class ProbeGimmick : public StageGimmick {
 public:
  // Both refusals come before the assignment, so a refused probe keeps empty params. The "bad"
  // value fails for one entry, while refuseAll fails for every probe whatever its list holds.
  void Init(const std::vector<std::string>& paramList) override {
    if (!paramList.empty() && paramList[0] == "bad") throw std::runtime_error("cannot read \"bad\"");
    if (refuseAll) throw std::runtime_error("refuses every list");
    params = paramList;
  }
  // A fault that only shows once a stage is built, after the load found nothing wrong.
  static inline bool refuseAll = false;
  void InitLooks() override {}
  std::vector<std::string> GetInitData() const override { return params; }
  std::vector<std::string> params;
};

// A throwaway assets folder with the index assets and stage files written by each test.
class StageAssets {
 public:
  // "Twin" is listed twice on purpose: looking it up by name is then ambiguous, which several
  // tests expect to be an error. A test that needs another index writes over these files before it
  // builds its harness.
  StageAssets() {
    Write("Data/AllStageData", R"({"stageDataDirectoryPath": "Stages/Main"})");
    Write("Data/GimmickList", R"({"gimmickList": ["Probe", "Twin", "Twin"]})");
  }
  // The asset at a resource path, which names it without its ".json".
  void Write(const std::string& path, const std::string& json) const { root_.Write(path + ".json", json); }
  // The entries are pasted into the array as raw JSON, so a caller with several must join them
  // with commas itself. The default empty string gives a valid stage without gimmicks.
  void Stage(const std::string& name, int level, const std::string& entries = "") const {
    Write("Stages/Main/" + name, "{\"level\": " + std::to_string(level) + ", \"gimmickDataArray\": [" + entries + "]}");
  }
  std::string folder() const { return root_.path(); }

 private:
  TempFolder root_{"plimbo-stage"};
};

// The outer index is the stage group less one and the inner index is the level less one:
// Rows({{1}, {0, 1}}) gives group 1 only level 1 and puts all of group 2's weight on level 2.
std::shared_ptr<LevelPercentageData> Rows(std::vector<std::vector<float>> rows) {
  auto data = std::make_shared<LevelPercentageData>();
  for (auto& r : rows) data->LevelPercentageList.push_back({std::move(r)});
  return data;
}

// The position is raw JSON text, so it may hold two numbers or three. The first parameter is put
// between quotes without escaping and must not contain quotes or backslashes itself.
std::string Entry(const char* name, const char* position, const char* first = "p") {
  return std::string("{\"gimmickName\": \"") + name + "\", \"position\": " + position + ", \"initData\": [\"" + first +
         "\", \"2\"]}";
}

// A headless engine on the fixture assets, with the probe and background templates.
struct StageHarness : EngineHarness {
  explicit StageHarness(const StageAssets& assets) {
    UseAssets(assets.folder());
    auto probe = [](GameObject& root) {
      root.setTag("Gimmick");
      root.AddComponent<ProbeGimmick>();
    };
    // Both names share one builder and one component type, so a failure for "Twin" comes from its
    // double listing and not from what the template builds.
    engine.RegisterTemplate({"Probe", probe});
    engine.RegisterTemplate({"Twin", probe});
    GimmickKindRegistry::Register<ProbeGimmick>("Probe");
    GimmickKindRegistry::Register<ProbeGimmick>("Twin");
    engine.RegisterTemplate({"Background", [](GameObject& root) {
                               root.transform().setLocalPosition({0, 10, 0});
                             }});
    GameObject& cam = scene().CreateObject("Camera");
    cam.setTag("MainCamera");
    cam.AddComponent<Camera>();
    playerObject = &scene().CreateObject("Player");
    GameObject& controller = scene().CreateObject("GameController");
    manager = &controller.AddComponent<StageManager>();
    // With a single weight of 1 the row can only give level 1, and as the last row it serves every
    // group. Tests that need other levels replace it before Init.
    manager->levelPercentageData = Rows({{1}});
    manager->backgroundTemplate = engine.FindTemplate("Background");
    // One frame runs the manager's own start before the test body begins. No player has been
    // handed over yet; that happens in Init.
    Frames(1);
  }
  // The flag is static and would outlive the test that set it. Clearing it in the destructor also
  // covers a test that returns early from a failed ASSERT.
  ~StageHarness() { ProbeGimmick::refuseAll = false; }
  void Init() { manager->Init(playerObject); }
  void PlayerAt(float y) { playerObject->transform().setPosition({0, y, 0}); }
  // Gives null when no group of that number is in the scene, which is how tests see that a group
  // was removed or not yet built.
  GameObject* Group(int n) { return scene().Find("StageGroup" + std::to_string(n)); }
  StageFactory& factory() { return manager->stageFactory; }

  GameObject* playerObject;
  StageManager* manager;
};

}  // namespace

TEST(StageRandomizer, DrawsGoToTheFirstRunningSumAtOrAboveThem) {
  struct Case {
    std::vector<float> row;
    float draw;
    int level;
  };
  // The row 0.5, 0.3, 0.2 has the running sums 0.5, 0.8 and 1.0, so a draw of 0.5 stops at level 1
  // and 0.6 at level 2. A level of weight 0 adds nothing to the sum and is passed over: 0.5, 0,
  // 0.5 goes from level 1 straight to level 3. The exception is a draw of exactly 0, which the
  // first sum always meets, so it gives level 1 even at weight 0.
  const Case cases[] = {
      {{0.5f, 0.3f, 0.2f}, 0.5f, 1}, {{0.5f, 0.3f, 0.2f}, 0.6f, 2}, {{0.5f, 0.3f, 0.2f}, 1.0f, 3},
      {{0, 0, 0}, 0, 1},             {{0, 1}, 0, 1},                {{0.5f, 0, 0.5f}, 0.5f, 1},
      {{0.5f, 0, 0.5f}, 0.51f, 3},   {{2, 2}, 2, 1},                {{2, 2}, 2.01f, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(StageRandomizer::LevelForDraw(c.row, c.draw), c.level) << c.draw;
  // An empty row has no running sum that could meet the draw, so there is no level to return and
  // the call throws.
  EXPECT_THROW(StageRandomizer::LevelForDraw({}, 0), std::out_of_range);
}

// Each stage group draws from its own row (group n from row n, the last row beyond). Every group is
// read from what it was built of, right after it was built, not from the order of the draw lines:
// a draw made with the row of the group before or after would otherwise still line up, the first
// group's failed draw hiding the shift. A third row tells group 2's row from the last one.
TEST(StageRandomizer, EachGroupDrawsFromItsOwnRow) {
  StageAssets assets;
  assets.Stage("A", 1, Entry("Probe", "[0, 5, 0]", "level 1"));
  assets.Stage("B", 2, Entry("Probe", "[0, 5, 0]", "level 2"));
  assets.Stage("C", 3, Entry("Probe", "[0, 5, 0]", "level 3"));
  struct Case {
    std::vector<std::vector<float>> rows;
    std::vector<std::string> levels;  // of groups 1 to 5
  };
  const Case cases[] = {
      {{{1}, {0, 1}}, {"level 1", "level 2", "level 2", "level 2", "level 2"}},
      {{{1}, {0, 1}, {0, 0, 1}}, {"level 1", "level 2", "level 3", "level 3", "level 3"}},
  };
  for (const Case& c : cases) {
    StageHarness h(assets);
    h.manager->levelPercentageData = Rows(c.rows);
    h.Init();
    // Failures come back as text rather than as a null access, so they show up in the final
    // comparison of the lists. The first child is the gimmick, since the background is added after
    // the stage's entries.
    auto levelOf = [&h](int n) -> std::string {
      GameObject* group = h.Group(n);
      if (!group || group->children().empty()) return "no group " + std::to_string(n);
      const auto* probe = group->children()[0]->GetComponent<ProbeGimmick>();
      return probe && !probe->params.empty() ? probe->params[0] : "no stage in group " + std::to_string(n);
    };
    // Groups 1 and 2 are built at the start, each later one as the player enters the group before.
    std::vector<std::string> built{levelOf(1), levelOf(2)};
    for (int n = 3; n <= 5; ++n) {
      // Group n is built when the player reaches the base of group n - 1, at 20 * (n - 2): height
      // 20 for group 3, 40 for group 4. Each step gets its own frame because the window advances
      // by one group per frame.
      h.PlayerAt(20.0f * static_cast<float>(n - 2));
      h.Frames(1);
      built.push_back(levelOf(n));
    }
    EXPECT_EQ(built, c.levels) << c.rows.size() << " rows";
  }
}

TEST(StageRandomizer, WeightsCountRelativeToTheirSumAndTheChoiceIsLogged) {
  StageAssets assets;
  assets.Stage("A", 1);
  assets.Stage("B", 2);
  EngineHarness h;
  h.UseAssets(assets.folder());
  Random::Seed(11);
  StageRandomizer randomizer(Rows({{2, 2}}));
  int level2 = 0;
  // The comparison adds 1 for each level 2 stage. The weights 2 and 2 sum to 4, so draws must span
  // 0 to 4 for the levels to come out even; draws up to 1 would give level 1 every time.
  for (int i = 0; i < 2000; ++i) level2 += randomizer.GetStageDataByPercentage(1).Level() == 2;
  // For 2000 even draws the standard deviation is about 22, so a margin of 120 is more than five
  // deviations, and the seed makes the run repeatable.
  EXPECT_NEAR(level2, 1000, 120);
  // Each draw logs one line naming its level, so the two counts together must equal the number of
  // draws.
  EXPECT_EQ(h.log.Count("選ばれたのはレベル1") + h.log.Count("選ばれたのはレベル2"), 2000);
}

TEST(StageRandomizer, LevelsWithoutStagesAreNamedAtLoadAndNeverDrawn) {
  StageAssets assets;
  assets.Stage("A", 1);
  EngineHarness h;
  h.UseAssets(assets.folder());
  auto rows = Rows({{1, 0}, {0, 1}});
  rows->file = "weights.json";
  StageRandomizer randomizer(rows);
  EXPECT_TRUE(h.log.Contains("error: weights.json: LevelPercentageList[1]: can draw level 2, which has no stage"));
  // Group 2 uses the row 0, 1. Once level 2 counts as 0 the row sums to 0, the only possible draw
  // is 0, and that meets the first running sum, level 1.
  EXPECT_EQ(randomizer.GetStageDataByPercentage(2).Level(), 1) << "the row is left with a draw of 0 only";
  EXPECT_EQ(rows->LevelPercentageList[1].percentageList, (std::vector<float>{0, 1})) << "the caller's rows stay";

  StageAssets noLevel1;
  noLevel1.Stage("B", 2);
  h.UseAssets(noLevel1.folder());
  StageRandomizer other(Rows({{0, 1}}));
  EXPECT_TRUE(h.log.Contains("no stage of level 1, which a draw of 0 picks in any row"));
  // The row 0, 1 still works for every draw above 0, so a course without level 1 is reported but
  // remains playable.
  EXPECT_EQ(other.GetStageDataByPercentage(1).Level(), 2);
}

TEST(StageData, WeightRowsClampToTheLastAndAnEmptyListFails) {
  auto data = Rows({{1}, {0, 1}, {0, 0, 1}});
  EXPECT_EQ(data->GetLevelPercentage(1), (std::vector<float>{1}));
  EXPECT_EQ(data->GetLevelPercentage(3), (std::vector<float>{0, 0, 1}));
  EXPECT_EQ(data->GetLevelPercentage(40), (std::vector<float>{0, 0, 1}));
  EXPECT_THROW(Rows({})->GetLevelPercentage(1), std::out_of_range);
}

TEST(StageData, StagesAreIndexedByLevelFromTheirFolderOnly) {
  StageAssets assets;
  assets.Stage("A", 1);
  assets.Stage("B", 1);
  assets.Stage("C", 3);
  // This stage lies outside the folder named by the index, so it must not be loaded. Level 2 then
  // has no list at all, and asking for it throws instead of giving an empty list.
  assets.Write("Stages/Other/D", R"({"level": 2})");
  EngineHarness h;
  h.UseAssets(assets.folder());
  auto all = AllStageData::Load("Data/AllStageData");
  ASSERT_TRUE(all);
  EXPECT_EQ(all->GetStageLevelList(1).size(), 2u);
  EXPECT_EQ(all->GetStageLevelList(3).size(), 1u);
  EXPECT_THROW(all->GetStageLevelList(2), std::out_of_range);
}

TEST(StageData, AStageThatCannotBeUsedIsLeftOutWithOneLineNamingFileEntryAndValue) {
  struct Case {
    const char* json;
    const char* message;
  };
  // The loop runs up to and including kMaxEntries, which makes 201 entries, one over the limit.
  // The string needs a name of its own because the case table keeps only a pointer to its text.
  const std::string many = [] {
    std::string entries;
    for (std::size_t i = 0; i <= StageLimits::kMaxEntries; ++i) entries += std::string(i ? "," : "") + Entry("Probe", "[0, 1]");
    return "{\"level\": 1, \"gimmickDataArray\": [" + entries + "]}";
  }();
  // The cases go from the whole file down to a single entry: syntax, level, position, entry count,
  // then what the named template makes of the entry. 1e400 does not fit a double, so the JSON
  // parser itself rejects it and its own message is passed on. Entries without a position get as
  // far as the template checks, so leaving it out is no error.
  const Case cases[] = {
      {"{", "Broken.json: malformed JSON at byte 2; the stage is left out"},
      {R"({"level": "x"})", "Broken.json: \"level\" must be a whole number"},
      {R"({"level": 0})", "Broken.json: \"level\" 0 is out of range: from 1 to 100"},
      {R"({"level": 18446744073709551615})", "\"level\" 18446744073709551615 is out of range"},
      {R"({"level": 1e400})", "Broken.json: [json.exception.out_of_range.406] number overflow"},
      {R"({"level": 1, "gimmickDataArray": [{"gimmickName": "Probe", "position": [1e300, 10, 0]}]})",
       "Broken.json: gimmickDataArray[0]: position x 1e+300 is out of range: from -10 to 10"},
      {R"({"level": 1, "gimmickDataArray": [{"gimmickName": "Probe", "position": [0, 21]}]})",
       "gimmickDataArray[0]: position y 21 is out of range: from 0 to 20"},
      {R"({"level": 1, "gimmickDataArray": [{"gimmickName": "Probe", "position": [0, 1, "z"]}]})",
       "gimmickDataArray[0]: position z is not a number"},
      {many.c_str(), "Broken.json: \"gimmickDataArray\" holds 201 entries: at most 200"},
      {R"({"level": 1, "gimmickDataArray": [{"gimmickName": "Probe", "initData": ["bad"]}]})",
       "Broken.json: gimmickDataArray[0] (Probe): cannot read \"bad\"; the stage is left out"},
      {R"({"level": 1, "gimmickDataArray": [{"gimmickName": "Nope"}]})",
       "gimmickDataArray[0] (Nope): no gimmick template named \"Nope\""},
      {R"({"level": 1, "gimmickDataArray": [{"gimmickName": "Twin"}]})",
       "gimmickDataArray[0] (Twin): 2 gimmick templates are named \"Twin\""},
      {R"({"level": 1, "gimmickDataArray": [{"gimmickName": "Background"}]})",
       "the template \"Background\" builds no gimmick"},
  };
  for (const Case& c : cases) {
    StageAssets assets;
    assets.Stage("Good", 2, Entry("Probe", "[0, 1, 0]"));
    // "Background" has to be in the list for its case to get past the name lookup and reach the
    // check that the template builds a gimmick.
    assets.Write("Data/GimmickList", R"({"gimmickList": ["Probe", "Twin", "Twin", "Background"]})");
    assets.Write("Stages/Main/Broken", c.json);
    StageHarness h(assets);
    const auto all = AllStageData::Load("Data/AllStageData");
    ASSERT_TRUE(all);
    EXPECT_TRUE(h.log.Contains(c.message)) << c.message << " for " << c.json << "\n in: " << (h.log.lines.empty() ? "" : h.log.lines.back());
    // Only level 2 has a key: a level whose sole stage was left out has no entry in the
    // dictionary, not an empty list.
    EXPECT_EQ(all->allStageDictionary.size(), 1u) << c.json;
    EXPECT_EQ(all->GetStageLevelList(2).size(), 1u) << "the good stage stays: " << c.json;
  }
}

TEST(StageData, AnIndexThatCannotBeReadGivesAnEmptyCourseThatStillPlays) {
  // In turn: malformed JSON, a path of the wrong type, a path that climbs out with "..", an
  // absolute path, an array in place of an object, and a well-formed path to a folder that holds
  // no stage.
  const char* indexes[] = {"{", R"({"stageDataDirectoryPath": 5})", R"({"stageDataDirectoryPath": "../Main"})",
                           R"({"stageDataDirectoryPath": "/etc"})", "[1]", R"({"stageDataDirectoryPath": "Nowhere"})"};
  for (const char* index : indexes) {
    StageAssets assets;
    assets.Stage("A", 1, Entry("Probe", "[0, 5, 0]"));
    assets.Write("Data/AllStageData", index);
    StageHarness h(assets);
    h.Init();
    EXPECT_TRUE(h.log.Contains("AllStageData.json") || h.log.Contains("Nowhere: holds no stage")) << index;
    EXPECT_TRUE(h.log.Contains("the course is empty") || h.log.Contains("the course has no stages")) << index;
    // Five heights, 20 to 100, each cross one group line, so stage_num goes from 1 to 6. Groups
    // must keep coming although there is no stage to draw.
    for (int y = 20; y <= 100; y += 20) {
      h.PlayerAt(static_cast<float>(y));
      h.Frames(1);
    }
    EXPECT_EQ(h.manager->stage_num, 6) << index;
    ASSERT_NE(h.Group(6), nullptr);
    EXPECT_EQ(h.Group(6)->children().size(), 1u) << "the background only";
  }
}

TEST(StageData, WeightsOutsideTheirRangeCountAsZeroAndAShapeThatCannotBeReadFails) {
  EngineHarness h;
  const auto rows = LevelPercentageData::FromJson(
      nlohmann::json::parse(R"({"LevelPercentageList": [{"percentageList": [1, -1, "x", 1e39, 5]}, {"percentageList": []}]})"),
      "w.json");
  // A rejected weight becomes 0 in place and is not removed, because the position of a weight is
  // its level: the 5 must remain the weight of level 5.
  EXPECT_EQ(rows->LevelPercentageList[0].percentageList, (std::vector<float>{1, 0, 0, 0, 5}));
  // The row is counted from 0 as in the JSON array, while the weight is counted from 1 like the
  // levels, so "weight 2" is the second number, -1.
  EXPECT_TRUE(h.log.Contains("error: w.json: LevelPercentageList[0]: weight 2 -1 is not a number from 0 to 1000; it counts as 0"));
  EXPECT_TRUE(h.log.Contains("weight 4 1e+39 is not a number"));
  EXPECT_TRUE(h.log.Contains("w.json: LevelPercentageList[1]: an empty row can draw no level"));
  EXPECT_THROW(LevelPercentageData::FromJson(nlohmann::json::parse(R"({"LevelPercentageList": 3})"), "w.json"),
               std::runtime_error);
}

TEST(GimmickList, NamesMatchExactlyOnce) {
  StageAssets assets;
  StageHarness h(assets);
  GimmickList* list = GimmickList::Instance();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->FindGimmickByName("Probe").name, "Probe");
  EXPECT_THROW(list->FindGimmickByName("probe"), std::runtime_error) << "case matters";
  EXPECT_THROW(list->FindGimmickByName("Twin"), std::runtime_error) << "two templates of one name";
  EXPECT_THROW(list->FindGimmickByName("Nothing"), std::runtime_error);
}

TEST(GimmickList, AMissingAssetGivesNoInstance) {
  StageAssets assets;
  // The file is present and valid JSON, but its top level is an array where an object is expected.
  // That gives a null instance, so callers have to check for it.
  assets.Write("Data/GimmickList", R"(["not", "a", "list", "asset"])");
  StageHarness h(assets);
  EXPECT_EQ(GimmickList::Instance(), nullptr);
}

TEST(StageDecoding, EntriesStandRelativeToTheirGroupOrAtWorldPositions) {
  StageAssets assets;
  StageHarness h(assets);
  StageData stage;
  stage.gimmickDataArray.emplace_back("Probe", Vec3{1, 5, 0.5f}, std::vector<std::string>{"x", "y"});
  stage.gimmickDataArray.emplace_back("Probe", Vec3{1, 5, 0.5f}, std::vector<std::string>{"x", "y"});
  GameObject& group = h.scene().CreateObject("StageGroup3");
  group.transform().setPosition({0, 40, 0});
  DecodeManager::DecodeFromStageData(stage, &group);
  ASSERT_EQ(group.children().size(), 2u) << "two identical entries make two gimmicks";
  const Vec3 p = group.children()[0]->transform().position();
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 45);
  EXPECT_FLOAT_EQ(p.z, 0.5f);
  EXPECT_EQ(group.children()[0]->GetComponent<ProbeGimmick>()->params, (std::vector<std::string>{"x", "y"}));
  // Each entry logs its parameters as one JSON array on one line, so two entries give two matches.
  EXPECT_EQ(h.log.Count(R"(["x","y"])"), 2) << "the list is logged as one object";

  // Without a parent the copies become scene roots and their positions are taken as world
  // positions. The last root is the newest copy, at height 5 instead of 45.
  DecodeManager::DecodeFromStageData(stage, nullptr);
  EXPECT_FLOAT_EQ(h.scene().roots().back()->transform().position().y, 5);
}

TEST(StageDecoding, AFailingEntryStopsThereNamingTheAssetAndTheEntry) {
  StageAssets assets;
  StageHarness h(assets);
  StageData stage;
  stage.assetPath = "Stages/Main/Faulty.json";
  stage.gimmickDataArray.emplace_back("Probe", Vec3{}, std::vector<std::string>{"ok"});
  stage.gimmickDataArray.emplace_back("Probe", Vec3{}, std::vector<std::string>{"bad"});
  stage.gimmickDataArray.emplace_back("Probe", Vec3{}, std::vector<std::string>{"never"});
  GameObject& group = h.scene().CreateObject("G");
  // The exception is caught by hand because the whole message matters: asset path, entry index,
  // template name and the text thrown by Init. FAIL reports the case where nothing is thrown.
  try {
    DecodeManager::DecodeFromStageData(stage, &group);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Stages/Main/Faulty.json: gimmickDataArray[1] (Probe): cannot read \"bad\"");
  }
  // The object is created before its Init runs, so the "ok" and "bad" entries both leave a child,
  // while the third entry is never reached.
  EXPECT_EQ(group.children().size(), 2u) << "the copy made before Init failed stays";
}

// The driver may start before the stage manager: the window it asks for is the same and stays.
TEST(StageWindow, InitBeforeTheManagersOwnStartBuildsTheWindowAndTheStartKeepsIt) {
  StageAssets assets;
  assets.Stage("A", 1, Entry("Probe", "[0, 5, 0]"));
  StageHarness h(assets);
  // This is a second manager next to the harness's own, which has already had its start. No frame
  // has run since it was added, so its Init comes first.
  GameObject& late = h.scene().CreateObject("LateController");
  auto& manager = late.AddComponent<StageManager>();
  manager.levelPercentageData = Rows({{1}});
  manager.Init(h.playerObject);
  EXPECT_EQ(manager.stage_num, 1);
  ASSERT_NE(manager.stageFactory.nextStageGroup.Get(), nullptr);
  // The address is kept because a rebuilt window could look the same by number and name; only the
  // identity of the group shows that the start left it alone.
  const GameObject* next = manager.stageFactory.nextStageGroup.Get();
  h.Frames(1);
  EXPECT_EQ(manager.stage_num, 1);
  EXPECT_EQ(manager.stageFactory.nextStageGroup.Get(), next) << "its start builds nothing anew";
  h.PlayerAt(20);
  h.Frames(1);
  EXPECT_EQ(manager.stage_num, 2) << "and it follows the player from there";
}

TEST(StageWindow, GroupsStandTwentyApartAndTheWindowKeepsThree) {
  StageAssets assets;
  assets.Stage("A", 1, Entry("Probe", "[0, 5, 0]"));
  StageHarness h(assets);
  h.Init();
  ASSERT_NE(h.Group(1), nullptr);
  ASSERT_NE(h.Group(2), nullptr);
  EXPECT_FLOAT_EQ(h.Group(2)->transform().position().y, 20);
  EXPECT_EQ(h.Group(1)->children().size(), 2u) << "the gimmick, then the background";
  EXPECT_EQ(h.Group(1)->children()[1]->transform().localPosition().y, 10) << "the background at its own offset";

  // The line for leaving group n lies at 20 * n, so just under 20 the manager must still count
  // group 1.
  h.PlayerAt(19.99f);
  h.Frames(1);
  EXPECT_EQ(h.manager->stage_num, 1);
  h.PlayerAt(20);  // exactly on the line advances
  h.Frames(1);
  EXPECT_EQ(h.manager->stage_num, 2);
  EXPECT_NE(h.Group(1), nullptr) << "the first advance removes nothing";
  EXPECT_FLOAT_EQ(h.Group(3)->transform().position().y, 40);
  h.PlayerAt(40);
  h.Frames(1);
  EXPECT_EQ(h.Group(1), nullptr) << "the second removes group 1";
  EXPECT_NE(h.Group(4), nullptr);
  // 61 is past the line at 60, so stage_num becomes 4 and group 5 is built at 20 * (5 - 1) = 80.
  h.PlayerAt(61);
  h.Frames(1);
  EXPECT_FLOAT_EQ(h.Group(5)->transform().position().y, 80);
}

TEST(StageWindow, ARiseOfSeveralGroupsInOneFrameCatchesUpOneGroupPerFrame) {
  StageAssets assets;
  assets.Stage("A", 1);
  StageHarness h(assets);
  h.Init();
  // Height 75 lies in group 4, which spans 60 to 80. The count therefore takes three frames to go
  // from 1 to 4, and further frames must leave it there.
  h.PlayerAt(75);
  h.Frames(1);
  EXPECT_EQ(h.manager->stage_num, 2);
  h.Frames(1);
  EXPECT_EQ(h.manager->stage_num, 3);
  h.Frames(1);
  EXPECT_EQ(h.manager->stage_num, 4);
  h.Frames(3);
  EXPECT_EQ(h.manager->stage_num, 4);
  int groups = 0;
  // Searching backwards from position 0 matches only at the start of the name, so this counts the
  // roots whose names begin with "StageGroup". Groups 3, 4 and 5 should be left.
  for (GameObject* root : h.scene().roots()) groups += root->name().rfind("StageGroup", 0) == 0;
  EXPECT_EQ(groups, 3);
}

TEST(StageWindow, ReviveClearsLowGimmicksOfTheCurrentGroupAndEmptiesTheOldOne) {
  StageAssets assets;
  // Gimmicks at 2, 4.69 and 4.7 above the group origin.
  assets.Stage("A", 1, Entry("Probe", "[0, 2, 0]") + "," + Entry("Probe", "[0, 4.69, 0]") + "," +
                           Entry("Probe", "[0, 4.7, 0]"));
  StageHarness h(assets);
  h.Init();
  GameObject* cam = h.scene().FindWithTag("MainCamera");

  // Still in group 1: only the current group is touched.
  cam->transform().setPosition({0, 4, 0});
  // Each group starts with three gimmicks and a background. The gimmicks at 2 and 4.69 go and the
  // one at 4.7 stays, so the limit itself is kept and two children remain.
  h.factory().OnRevive();
  h.Frames(1);
  ASSERT_EQ(h.Group(1)->children().size(), 2u) << "the gimmick on the line and the background stay";
  EXPECT_FLOAT_EQ(h.Group(1)->children()[0]->transform().position().y, 4.7f);
  EXPECT_EQ(h.Group(2)->children().size(), 4u) << "the next group is never touched";

  h.PlayerAt(20);
  h.Frames(1);
  cam->transform().setPosition({0, 24, 0});
  // The camera is again 4 above the origin of the current group, now group 2, so the same two
  // gimmicks go there. Group 1 loses everything, its background included.
  h.factory().OnRevive();
  h.Frames(1);
  ASSERT_NE(h.Group(1), nullptr);
  EXPECT_TRUE(h.Group(1)->children().empty()) << "the old group stays, empty";
  EXPECT_EQ(h.Group(2)->children().size(), 2u);
}

TEST(StageWindow, ABrokenStageLeavesItsGroupWithoutBackgroundAndTheSlotUnchanged) {
  StageAssets assets;
  assets.Stage("A", 1, Entry("Probe", "[0, 1, 0]"));
  assets.Stage("B", 2, Entry("Probe", "[0, 1, 0]") + "," + Entry("Probe", "[0, 2, 0]"));
  StageHarness h(assets);
  // Groups 1 and 2 draw level 1 and get stage A; group 3 has all its weight on level 2 and gets
  // stage B, the one meant to fail.
  h.manager->levelPercentageData = Rows({{1}, {1}, {0, 1}});
  h.manager->Start();  // take the new rows
  h.Init();
  // Set only now, so that the load and the first two groups succeed and the failure falls on group
  // 3, which is built when the player reaches 20.
  ProbeGimmick::refuseAll = true;
  h.PlayerAt(20);
  h.Frames(1);
  EXPECT_TRUE(h.log.Contains("B.json: gimmickDataArray[0] (Probe): refuses every list"));
  ASSERT_NE(h.Group(3), nullptr);
  // Stage B has two entries. The first object exists before its Init throws, and the second entry
  // and the background are never reached, so one child remains.
  EXPECT_EQ(h.Group(3)->children().size(), 1u) << "what was built stays, without the background";
  // The slot moves on only after a group is built completely. After the failure it therefore still
  // holds group 2, although group 3 is in the scene.
  EXPECT_EQ(h.factory().nextStageGroup.Get(), h.Group(2)) << "the slot keeps the current group";
}
