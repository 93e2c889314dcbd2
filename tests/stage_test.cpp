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
  void Init(const std::vector<std::string>& paramList) override {
    if (!paramList.empty() && paramList[0] == "bad") throw std::runtime_error("cannot read \"bad\"");
    params = paramList;
  }
  void InitLooks() override {}
  std::vector<std::string> GetInitData() const override { return params; }
  std::vector<std::string> params;
};

// A throwaway assets folder with the index assets and stage files written by each test.
class StageAssets {
 public:
  StageAssets() {
    Write("Data/AllStageData", R"({"stageDataDirectoryPath": "Stages/Main"})");
    Write("Data/GimmickList", R"({"gimmickList": ["Probe", "Twin", "Twin"]})");
  }
  // The asset at a resource path, which names it without its ".json".
  void Write(const std::string& path, const std::string& json) const { root_.Write(path + ".json", json); }
  void Stage(const std::string& name, int level, const std::string& entries = "") const {
    Write("Stages/Main/" + name, "{\"level\": " + std::to_string(level) + ", \"gimmickDataArray\": [" + entries + "]}");
  }
  std::string folder() const { return root_.path(); }

 private:
  TempFolder root_{"plimbo-stage"};
};

std::shared_ptr<LevelPercentageData> Rows(std::vector<std::vector<float>> rows) {
  auto data = std::make_shared<LevelPercentageData>();
  for (auto& r : rows) data->LevelPercentageList.push_back({std::move(r)});
  return data;
}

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
    engine.RegisterTemplate({"Probe", probe});
    engine.RegisterTemplate({"Twin", probe});
    engine.RegisterTemplate({"Background", [](GameObject& root) {
                               root.transform().setLocalPosition({0, 10, 0});
                             }});
    GameObject& cam = scene().CreateObject("Camera");
    cam.setTag("MainCamera");
    cam.AddComponent<Camera>();
    playerObject = &scene().CreateObject("Player");
    GameObject& controller = scene().CreateObject("GameController");
    manager = &controller.AddComponent<StageManager>();
    manager->levelPercentageData = Rows({{1}});
    manager->backgroundTemplate = engine.FindTemplate("Background");
    Frames(1);
  }
  void Init() { manager->Init(playerObject); }
  void PlayerAt(float y) { playerObject->transform().setPosition({0, y, 0}); }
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
  const Case cases[] = {
      {{0.5f, 0.3f, 0.2f}, 0.5f, 1}, {{0.5f, 0.3f, 0.2f}, 0.6f, 2}, {{0.5f, 0.3f, 0.2f}, 1.0f, 3},
      {{0, 0, 0}, 0, 1},             {{0, 1}, 0, 1},                {{0.5f, 0, 0.5f}, 0.5f, 1},
      {{0.5f, 0, 0.5f}, 0.51f, 3},   {{2, 2}, 2, 1},                {{2, 2}, 2.01f, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(StageRandomizer::LevelForDraw(c.row, c.draw), c.level) << c.draw;
  EXPECT_THROW(StageRandomizer::LevelForDraw({}, 0), std::out_of_range);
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
  for (int i = 0; i < 2000; ++i) level2 += randomizer.GetStageDataByPercentage(1).Level() == 2;
  EXPECT_NEAR(level2, 1000, 120);
  EXPECT_EQ(h.log.Count("選ばれたのはレベル1") + h.log.Count("選ばれたのはレベル2"), 2000);
}

TEST(StageRandomizer, ADrawnLevelWithoutStagesFailsOnlyWhenDrawn) {
  StageAssets assets;
  assets.Stage("A", 1);
  EngineHarness h;
  h.UseAssets(assets.folder());
  StageRandomizer randomizer(Rows({{1, 0}, {0, 1}}));
  EXPECT_EQ(randomizer.GetStageDataByPercentage(1).Level(), 1);
  EXPECT_THROW(randomizer.GetStageDataByPercentage(2), std::out_of_range);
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
  assets.Write("Stages/Other/D", R"({"level": 2})");
  EngineHarness h;
  h.UseAssets(assets.folder());
  auto all = AllStageData::Load("Data/AllStageData");
  ASSERT_TRUE(all);
  EXPECT_EQ(all->GetStageLevelList(1).size(), 2u);
  EXPECT_EQ(all->GetStageLevelList(3).size(), 1u);
  EXPECT_THROW(all->GetStageLevelList(2), std::out_of_range);
}

TEST(StageData, MalformedStagesAreReportedWithTheirFile) {
  StageAssets assets;
  assets.Write("Stages/Main/Broken", R"({"level": 1, "gimmickDataArray": [)");
  EngineHarness h;
  h.UseAssets(assets.folder());
  try {
    AllStageData::Load("Data/AllStageData");
    FAIL() << "a malformed stage loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Broken.json"), std::string::npos) << e.what();
  }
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
  EXPECT_EQ(h.log.Count(R"(["x","y"])"), 2) << "the list is logged as one object";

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
  try {
    DecodeManager::DecodeFromStageData(stage, &group);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Stages/Main/Faulty.json: gimmickDataArray[1] (Probe): cannot read \"bad\"");
  }
  EXPECT_EQ(group.children().size(), 2u) << "the copy made before Init failed stays";
}

// The driver may start before the stage manager: the window it asks for is the same and stays.
TEST(StageWindow, InitBeforeTheManagersOwnStartBuildsTheWindowAndTheStartKeepsIt) {
  StageAssets assets;
  assets.Stage("A", 1, Entry("Probe", "[0, 5, 0]"));
  StageHarness h(assets);
  GameObject& late = h.scene().CreateObject("LateController");
  auto& manager = late.AddComponent<StageManager>();
  manager.levelPercentageData = Rows({{1}});
  manager.Init(h.playerObject);
  EXPECT_EQ(manager.stage_num, 1);
  ASSERT_NE(manager.stageFactory.nextStageGroup.Get(), nullptr);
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
  h.PlayerAt(61);
  h.Frames(1);
  EXPECT_FLOAT_EQ(h.Group(5)->transform().position().y, 80);
}

TEST(StageWindow, ARiseOfSeveralGroupsInOneFrameCatchesUpOneGroupPerFrame) {
  StageAssets assets;
  assets.Stage("A", 1);
  StageHarness h(assets);
  h.Init();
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
  h.factory().OnRevive();
  h.Frames(1);
  ASSERT_EQ(h.Group(1)->children().size(), 2u) << "the gimmick on the line and the background stay";
  EXPECT_FLOAT_EQ(h.Group(1)->children()[0]->transform().position().y, 4.7f);
  EXPECT_EQ(h.Group(2)->children().size(), 4u) << "the next group is never touched";

  h.PlayerAt(20);
  h.Frames(1);
  cam->transform().setPosition({0, 24, 0});
  h.factory().OnRevive();
  h.Frames(1);
  ASSERT_NE(h.Group(1), nullptr);
  EXPECT_TRUE(h.Group(1)->children().empty()) << "the old group stays, empty";
  EXPECT_EQ(h.Group(2)->children().size(), 2u);
}

TEST(StageWindow, ABrokenStageLeavesItsGroupWithoutBackgroundAndTheSlotUnchanged) {
  StageAssets assets;
  assets.Stage("A", 1, Entry("Probe", "[0, 1, 0]"));
  assets.Stage("B", 2, Entry("Probe", "[0, 1, 0]") + "," + Entry("Nope", "[0, 2, 0]"));
  StageHarness h(assets);
  h.manager->levelPercentageData = Rows({{1}, {1}, {0, 1}});
  h.manager->Start();  // take the new rows
  h.Init();
  h.PlayerAt(20);
  h.Frames(1);
  EXPECT_TRUE(h.log.Contains("B.json: gimmickDataArray[1] (Nope): no gimmick template named \"Nope\""));
  ASSERT_NE(h.Group(3), nullptr);
  EXPECT_EQ(h.Group(3)->children().size(), 1u) << "what was built stays, without the background";
  EXPECT_EQ(h.factory().nextStageGroup.Get(), h.Group(2)) << "the slot keeps the current group";
}
