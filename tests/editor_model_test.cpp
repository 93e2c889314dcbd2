// The stage editor's model: the kinds' fields as their own tables give them, edits and their
// history, files written in the shipped form, and the passability search on edited stages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "GameHarness.h"
#include "app/AutoPlayer.h"
#include "editor/Handles.h"
#include "editor/Kinds.h"
#include "editor/Passability.h"
#include "editor/StageDocument.h"
#include "editor/StageFiles.h"
#include "platform/render/Camera.h"
#include "stage/StageData.h"

using namespace editor;

namespace {

// Opened as binary so that line endings compare exactly. A file that cannot be opened gives an
// empty string, which no stage text equals.
std::string Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(EditorKinds, FieldsComeFromEachKindsOwnTable) {
  // One row checks one field, and count is the number of fields of the whole kind. A Bool has no
  // bounds, so min and max are empty rather than 0.
  struct Case {
    const char* kind;
    std::size_t count;
    const char* field;
    FieldType type;
    std::optional<double> min, max;
    const char* unit;
  };
  const Case cases[] = {
      {"SpinBar", 5, "isClockRotate", FieldType::Bool, std::nullopt, std::nullopt, ""},
      {"SpinBar", 5, "barCount", FieldType::Int, 1, 360, "bars"},
      {"SpinBar", 5, "speed", FieldType::Float, -3600, 3600, "degrees per second"},
      {"CrashWall", 6, "initOpenPercent", FieldType::Float, 0, 100, "percent"},
      {"MoveHole", 6, "speed", FieldType::Float, -30, 30, "units per second"},
      {"MoveWall", 5, "sizeX", FieldType::Float, 0, 10, "units"},
      {"FlyingEnemy", 4, "waitSeconds", FieldType::Float, -3600, 3600, "seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + "." + c.field);
    const KindInfo* kind = FindKind(c.kind);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->fields.size(), c.count);
    const auto index = kind->FieldIndex(c.field);
    ASSERT_TRUE(index);
    const FieldInfo& f = kind->fields[*index];
    EXPECT_EQ(f.type, c.type);
    EXPECT_EQ(f.min, c.min);
    EXPECT_EQ(f.max, c.max);
    EXPECT_EQ(f.unit, c.unit);
    // The starter list is matched to the fields by index, so a missing value would leave later
    // fields with the wrong one.
    EXPECT_EQ(kind->starter.size(), c.count);
  }
  EXPECT_EQ(FindKind("SpinBar")->fields[1].RangeText(), "1 to 360 bars");
  // In Japanese the range reads with its unit in Japanese, the numbers as the loader writes them.
  EXPECT_EQ(FindKind("SpinBar")->fields[1].RangeText(true), "1〜360 本");
  EXPECT_EQ(FindKind("MoveHole")->fields[4].RangeText(true), "-30〜30 ユニット/秒");
  EXPECT_EQ(FindKind("SpinBar")->fields[0].RangeText(true), "True / False");
  EXPECT_EQ(Kinds().size(), 5u);
}

// Every shipped stage, read into the model and written out, gives its own file back byte for byte.
TEST(EditorFiles, EveryShippedStageRoundTripsUnchanged) {
  const std::vector<std::string> names = StageNames(PLIMBO_ASSETS_DIR);
  // Without a lower bound, an empty folder would pass with nothing compared.
  ASSERT_GE(names.size(), 30u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string file = StageFile(PLIMBO_ASSETS_DIR, name);
    const Stage stage = LoadStage(PLIMBO_ASSETS_DIR, name);
    const std::string text = ToJsonText(stage);
    EXPECT_EQ(text, Read(file));
    // The check above does not stop the test, so when the bytes differ this part tells whether the
    // game would still read the same stage.
    const StageData before = StageData::FromJson(nlohmann::json::parse(Read(file)), file);
    const StageData after = StageData::FromJson(nlohmann::json::parse(text), file);
    ASSERT_EQ(before.GimmickDataArray().size(), after.GimmickDataArray().size());
    EXPECT_EQ(before.Level(), after.Level());
    for (std::size_t i = 0; i < before.GimmickDataArray().size(); ++i) {
      const GimmickData &a = before.GimmickDataArray()[i], &b = after.GimmickDataArray()[i];
      EXPECT_EQ(a.gimmickName, b.gimmickName);
      EXPECT_EQ(a.position, b.position);
      EXPECT_EQ(a.initData, b.initData);
    }
  }
}

TEST(EditorFiles, SavingWritesAtomicallyIntoTheCoursesFolder) {
  TempFolder assets("plimbo-editor-assets");
  // The test writes into a copy, so the shipped assets stay as they are.
  std::filesystem::copy(PLIMBO_ASSETS_DIR, assets.path(), std::filesystem::copy_options::recursive);
  Document doc;
  ASSERT_EQ(ApplyCommand(doc, "new 2 L2_Fresh"), "");
  ASSERT_EQ(ApplyCommand(doc, "place SpinBar 0.5 10"), "");
  ASSERT_EQ(SaveStage(assets.path(), doc.stage()), "");
  const std::string file = assets.File("Stages/Main/L2_Fresh.json");
  // The starter list is written as strings, the numbers without trailing zeros, and the depth 0 is
  // spelled out although place takes only x and y.
  EXPECT_EQ(Read(file),
            "{\n  \"level\": 2,\n  \"gimmickDataArray\": [\n"
            "    {\"gimmickName\": \"SpinBar\", \"position\": [0.5, 10, 0], \"initData\": [\"True\", \"2\", \"1.2\", \"60\", \"0\"]}\n"
            "  ]\n}\n");
  // Nothing left beside it, and the course's own loader finds it among the level's stages.
  for (const auto& e : std::filesystem::directory_iterator(assets.File("Stages/Main"))) {
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
  }
  EXPECT_EQ(LoadStage(assets.path(), "L2_Fresh"), doc.stage());
  // An empty stage is still a stage file the loader reads.
  Document empty;
  ASSERT_EQ(ApplyCommand(empty, "new 1 L1_Empty"), "");
  ASSERT_EQ(SaveStage(assets.path(), empty.stage()), "");
  EXPECT_EQ(LoadStage(assets.path(), "L1_Empty").obstacles.size(), 0u);
  // A folder that cannot be written is a reason, and no file.
  std::filesystem::permissions(assets.File("Stages/Main"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  Document other;
  ASSERT_EQ(ApplyCommand(other, "new 1 L1_Denied"), "");
  // Root may write whatever the permission bits say, so there the save would succeed and the check
  // would fail.
  if (::geteuid() != 0) {
    EXPECT_NE(SaveStage(assets.path(), other.stage()), "");
  }
  // Deleting entries needs the write bit on their folder, so it comes back before the temporary
  // folder is cleared away.
  std::filesystem::permissions(assets.File("Stages/Main"), std::filesystem::perms::owner_all);
}

// Edit scripts and what each leaves; a refused line changes nothing.
TEST(EditorCommands, ScriptsGiveTheirStages) {
  // The refused list holds the script lines that must give a reason, and expected the obstacles
  // left at the end, in order. In the delete row, for instance, undo must bring the bar back at
  // index 0, ahead of the wall, not at the end.
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    std::vector<int> refused;  // line numbers, from 1
    std::vector<Obstacle> expected;
  };
  // In field order: isClockRotate, barCount, length, speed, initAngle. A drag of the length handle
  // therefore shows in the third value.
  const std::vector<std::string> spin = {"True", "2", "1.2", "60", "0"};
  // A block is centred on its position and its handles stand on its edges, so the distance dragged
  // to counts double: for a wall at (1, 10), x = 2 gives sizeX 2 and y = 10.3 gives sizeY 0.6.
  const std::vector<std::string> wall = {"False", "1.3", "0.45", "0.8", "70"};
  // Spin bar angles count counter-clockwise from the right: from a bar at (0, 5), a drag to (0, 7)
  // gives 90 and to (0, 3) gives -90. Length is the part of the drag along the bar, so at 90
  // degrees (0, 4) would be -1 and is refused, and at -90 degrees (0.3, 2) gives 3. A duplicate
  // steps by 0.5 both ways, but the wall at 9.8 steps left to 9.3; the copies become the
  // selection, so the move after it lifts them by 1 more.
  const Case cases[] = {
      {"place", {"place SpinBar 1 10"}, {}, {{"SpinBar", {1, 10, 0}, spin}}},
      {"place off the stage", {"place SpinBar 0 21", "place SpinBar 11 5", "place Nothing 0 5"}, {1, 2, 3}, {}},
      {"move the selection", {"place SpinBar 1 10", "move 0.5 -2"}, {}, {{"SpinBar", {1.5f, 8, 0}, spin}}},
      {"move out of the stage", {"place SpinBar 1 10", "move 0 11"}, {2}, {{"SpinBar", {1, 10, 0}, spin}}},
      {"set a field", {"place SpinBar 0 5", "set 0 barCount 4", "set 0 speed 90.50"}, {},
       {{"SpinBar", {0, 5, 0}, {"True", "4", "1.2", "90.5", "0"}}}},
      {"field out of range or of the wrong type",
       {"place SpinBar 0 5", "set 0 barCount 361", "set 0 barCount 2.5", "set 0 isClockRotate 1", "set 0 nothing 1"},
       {2, 3, 4, 5}, {{"SpinBar", {0, 5, 0}, spin}}},
      {"undo past a delete", {"place SpinBar 0 5", "place MoveWall 1 12", "select 0", "delete", "undo"}, {},
       {{"SpinBar", {0, 5, 0}, spin}, {"MoveWall", {1, 12, 0}, wall}}},
      {"redo", {"place SpinBar 0 5", "moveto 0 2 6", "undo", "redo"}, {}, {{"SpinBar", {2, 6, 0}, spin}}},
      {"a new change drops the redo", {"place SpinBar 0 5", "undo", "place MoveWall 1 12", "redo"}, {4},
       {{"MoveWall", {1, 12, 0}, wall}}},
      {"duplicate a multiple selection",
       {"place SpinBar 0 5", "place MoveWall 9.8 12", "select 0 1", "duplicate", "move 0 1"}, {},
       {{"SpinBar", {0, 5, 0}, spin},
        {"MoveWall", {9.8f, 12, 0}, wall},
        {"SpinBar", {0.5f, 6.5f, 0}, spin},
        {"MoveWall", {9.3f, 13.5f, 0}, wall}}},
      {"delete with nothing selected", {"place SpinBar 0 5", "select none", "delete"}, {3}, {{"SpinBar", {0, 5, 0}, spin}}},
      {"undo all the way", {"place SpinBar 0 5", "set 0 length 2", "undo", "undo", "undo"}, {5}, {}},
      // A handle dragged sets its one field; past the field's range it is refused as typing is.
      {"spin bar handles", {"place SpinBar 0 5", "handle 0 length 2.52 5.1", "handle 0 initAngle 0 7", "handle 0 length 0 16",
                            "handle 0 length 0 4", "handle 0 speed 1 5"},
       {4, 5, 6}, {{"SpinBar", {0, 5, 0}, {"True", "2", "2.5", "60", "90"}}}},
      {"a turned bar's length is measured along it",
       {"place SpinBar 0 5", "handle 0 initAngle 0 3", "handle 0 length 0.3 2"}, {},
       {{"SpinBar", {0, 5, 0}, {"True", "2", "3", "60", "-90"}}}},
      {"wall block and height", {"place MoveWall 1 10", "handle 0 sizeX 2 10", "handle 0 sizeY 1 10.3", "handle 0 sizeX 7 10"},
       {4}, {{"MoveWall", {1, 10, 0}, {"False", "2", "0.6", "0.8", "70"}}}},
      {"hole gap", {"place MoveHole 0 5", "handle 0 width 1.5 5", "handle 0 sizeX 1 5", "handle 0 width -0.2 5"}, {3, 4},
       {{"MoveHole", {0, 5, 0}, {"True", "3", "1", "0.5", "1", "80"}}}},
      {"crash wall reach and height", {"place CrashWall 0 5", "handle 0 maxRange 2 5", "handle 0 sizeY 0 6"}, {},
       {{"CrashWall", {0, 5, 0}, {"True", "1.2", "2", "40", "2", "1"}}}},
      {"enemy size and heading, counted clockwise from up",
       {"place FlyingEnemy 0 5", "handle 0 size 0.5 4.5", "handle 0 clockwiseDegree 0 4", "handle 0 clockwiseDegree -1 5",
        "handle 0 size 6 -1"},
       {5}, {{"FlyingEnemy", {0, 5, 0}, {"1", "-90", "1.5", "0.5"}}}},
      {"a handle drag undoes", {"place MoveWall 1 10", "handle 0 sizeX 2 10", "undo"}, {}, {{"MoveWall", {1, 10, 0}, wall}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    // New is not a step of the history: with one place and one set in the script, the third undo
    // is refused.
    doc.New(1, "Case");
    std::vector<int> refused;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      // A whole copy, so that a command which changes something before it refuses is caught.
      const Stage before = doc.stage();
      const Refusal why = ApplyCommand(doc, c.lines[i]);
      if (!why.empty()) {
        refused.push_back(static_cast<int>(i + 1));
        EXPECT_EQ(doc.stage(), before) << c.lines[i];
      }
    }
    EXPECT_EQ(refused, c.refused);
    ASSERT_EQ(doc.stage().obstacles.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const Obstacle& o = doc.stage().obstacles[i];
      EXPECT_EQ(o.kind, c.expected[i].kind);
      // Positions are sums of floats and need a tolerance. Params are text and compare exactly, so
      // 90.50 has to be kept as 90.5.
      EXPECT_NEAR(o.position.x, c.expected[i].position.x, 1e-5);
      EXPECT_NEAR(o.position.y, c.expected[i].position.y, 1e-5);
      EXPECT_EQ(o.params, c.expected[i].params);
    }
  }
}

// Where a handle stands and what a drag to a point gives agree: a handle let go where it stands
// changes nothing, for every kind's starting list.
TEST(EditorHandles, AHandleLetGoWhereItStandsChangesNothing) {
  std::size_t handles = 0;
  for (const KindInfo& kind : Kinds()) {
    Document doc;
    ASSERT_EQ(doc.Place(kind.name, {0.5f, 8}), "");
    // The bar is turned so that its handles lie off the axes, where an error in the angle would
    // show. For other kinds the line is a comment, which ApplyCommand accepts and ignores.
    ASSERT_EQ(ApplyCommand(doc, kind.name == "SpinBar" ? "set 0 initAngle 30" : "# unturned"), "");
    // The revision is compared rather than the stage, so a drag that writes the same value again
    // also fails.
    const std::uint64_t revision = doc.revision();
    for (const Handle& h : HandlesOf(doc.stage().obstacles[0])) {
      SCOPED_TRACE(kind.name + "." + h.field);
      ++handles;
      EXPECT_EQ(DragHandle(doc, 0, h.field, h.at), "");
      EXPECT_EQ(doc.revision(), revision);
    }
  }
  // The total guards the loop: a kind that lost its handles would otherwise pass with nothing
  // dragged.
  EXPECT_EQ(handles, 10u);
  // The first bar, 1.2 long and turned 30 degrees, ends where its length handle stands.
  Document doc;
  ASSERT_EQ(doc.Place("SpinBar", {0, 5}), "");
  ASSERT_EQ(ApplyCommand(doc, "set 0 initAngle 30"), "");
  const auto length = FindHandle(doc.stage().obstacles[0], "length");
  ASSERT_TRUE(length);
  // 1.2 times cos 30 and sin 30: 1.039 to the right and 0.6 up from (0, 5).
  EXPECT_NEAR(length->at.x, 1.2f * 0.8660254f, 1e-4);
  EXPECT_NEAR(length->at.y, 5 + 1.2f * 0.5f, 1e-4);
}

TEST(EditorCommands, ARefusedFieldNamesItsRange) {
  Document doc;
  ASSERT_EQ(ApplyCommand(doc, "place SpinBar 0 5"), "");
  const Refusal why = ApplyCommand(doc, "set 0 barCount 0");
  EXPECT_NE(why.find("between 1 and 360 bars"), std::string::npos) << why;
  // With a comma, 1,5 is no number; such a text is answered with the range too, not only a number
  // outside it.
  const Refusal typed = ApplyCommand(doc, "set 0 length 1,5");
  EXPECT_NE(typed.find("0 to 10 units"), std::string::npos) << typed;
  EXPECT_EQ(doc.stage().obstacles[0].params[2], "1.2");
}

// One wall across the course makes a stage impassable at its height; undoing it opens it again.
TEST(EditorProof, APlacedWallIsFoundAtItsHeightAndUndoReopens) {
  ContentHarness h(1.0f / 60.0f);
  platform::GameObject& camera = h.scene().CreateObject("Main Camera");
  camera.setTag("MainCamera");
  camera.AddComponent<platform::Camera>().orthographicSize = 5;
  auto search = [&](const Document& doc) { return SearchPassage(h.engine, ToStageData(doc.stage()), camera, BallOverlapsPart); };
  Document doc;
  ASSERT_EQ(ApplyCommand(doc, "new 2 Walled"), "");
  ASSERT_EQ(ApplyCommand(doc, "place SpinBar 2 4"), "");
  // The control: with only the bar at 4 the course is open, so the wall is what closes it later.
  EXPECT_TRUE(search(doc).passable);
  // Width and speed together close the course: six units leave no gap the ball fits through, and
  // at speed 0 the wall does not move away and open one.
  for (const char* line : {"place MoveWall 0 12", "set 1 sizeX 6", "set 1 speed 0"}) ASSERT_EQ(ApplyCommand(doc, line), "");
  const Passage closed = search(doc);
  EXPECT_FALSE(closed.passable);
  // The block is 0.45 tall about y = 12, the ball 0.34 in radius with its wobble: every path ends
  // just under 11.4.
  EXPECT_GT(closed.failHeight, 11.0f);
  // The lower edge is 12 - 0.225 = 11.775, and less the ball's 0.34 that is 11.435, just inside
  // the bound.
  EXPECT_LT(closed.failHeight, 11.45f);
  // One undo for each command since the control search: speed, sizeX, then the wall itself.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(doc.Undo(), "");
  EXPECT_TRUE(search(doc).passable);
}
