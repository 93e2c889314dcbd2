/*
 * Pins down the engine rules that game code relies on: lifecycle order, deferred removal, handles,
 * scene loads, transforms, sequences, error handling, listener lists, random ranges and physics
 * contacts. Each engine test builds its own harness, sets up objects in its scene, runs a counted
 * number of fixed-length frames and checks what was recorded. Small probe components do the
 * recording by appending to lists from their callbacks, so the expected results are mostly orders
 * and counts. Many expectations depend on the exact frame count multiplied by the step given to
 * the harness.
 */
#include <gtest/gtest.h>

#include "Harness.h"
#include "platform/core/Listeners.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "platform/render/Sprite.h"

using namespace platform;

namespace {

// Records every lifecycle call into a shared journal.
struct Journal {
  // Probes on different objects append to the same list, so the order between objects can be
  // checked as well as the order within one.
  std::vector<std::string> calls;
};

class Probe : public Component {
 public:
  // Keeps a reference to the journal, so the journal must be declared before the harness: locals
  // are destroyed in reverse order, and removal callbacks still write to it.
  Probe(Journal& j, std::string name) : journal(j), name(std::move(name)) {}
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void Start() override { Note("start"); }
  void Update() override { Note("update"); }
  void FixedUpdate() override { Note("fixed"); }
  void OnDisable() override { Note("disable"); }
  void OnRemove() override { Note("remove"); }
  void Note(const char* what) { journal.calls.push_back(name + ":" + what); }
  Journal& journal;
  std::string name;
};

// Picks the entries that end in the suffix, whichever probe wrote them. "enable" does not also
// catch "disable", since the last six letters of that word are "isable".
std::vector<std::string> Only(const Journal& j, const std::string& suffix) {
  std::vector<std::string> out;
  for (const auto& c : j.calls) {
    // The length is checked first because the subtraction is unsigned and would wrap for an entry
    // shorter than the suffix.
    if (c.size() >= suffix.size() && c.compare(c.size() - suffix.size(), suffix.size(), suffix) == 0) out.push_back(c);
  }
  return out;
}

}  // namespace

TEST(Lifecycle, TemplateCopyIsCreatedBeforeAnythingStartsAndStartsBeforeFirstSteps) {
  Journal j;  // outlives the engine, whose shutdown still reports
  // With a step of 0.02 the single frame runs one fixed step, which is why "fixed" appears once
  // per probe below.
  EngineHarness h(0.02f);
  Template t{"Thing", [&](GameObject& root) {
               root.AddComponent<Probe>(j, "a");
               GameObject& child = root.scene().CreateObject("Child", &root);
               child.AddComponent<Probe>(j, "b");
             }};
  h.scene().Spawn(t);
  h.Frames(1);
  // Calls are grouped by phase, with parent before child inside each: the whole copy is created
  // before anything is enabled, and everything has started before the first fixed step or update.
  const std::vector<std::string> expected = {"a:create", "b:create", "a:enable", "b:enable", "a:start",
                                             "b:start",  "a:fixed",  "b:fixed",  "a:update", "b:update"};
  EXPECT_EQ(j.calls, expected);
}

TEST(Lifecycle, RemovalIsDeferredToTheEndOfTheFrame) {
  Journal j;  // outlives the engine, whose shutdown still reports
  EngineHarness h;
  GameObject& victim = h.scene().CreateObject("Victim");
  victim.AddComponent<Probe>(j, "v");
  Ref<GameObject> ref(&victim);
  h.Frames(1);
  // Called between frames, so the object lives until the end of the next one. That frame no longer
  // updates it, leaving only the update from the first frame.
  h.scene().Remove(victim);
  EXPECT_TRUE(ref) << "a removed object still exists until the end of the frame";
  EXPECT_TRUE(victim.isRemoved());
  h.Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(Only(j, "update").size(), 1u) << "no frame steps once removed";
  EXPECT_EQ(Only(j, "disable").size(), 1u);
  EXPECT_EQ(Only(j, "remove").size(), 1u);
}

TEST(Lifecycle, RemovalAfterADelayCountsScaledTime) {
  EngineHarness h(0.1f);
  GameObject& o = h.scene().CreateObject("Later");
  Ref<GameObject> ref(&o);
  // Three frames give 0.3 s, short of 0.35. The five frames at scale 0 add nothing, and one more
  // at scale 1 reaches 0.4 and removes the object.
  h.scene().Remove(o, 0.35f);
  h.Frames(3);
  EXPECT_TRUE(ref);
  Time::setTimeScale(0);
  h.Frames(5);
  EXPECT_TRUE(ref) << "time stands still at scale 0";
  Time::setTimeScale(1);
  h.Frames(1);
  EXPECT_FALSE(ref);
}

TEST(Lifecycle, HidingDisablesAndShowingEnablesDescendants) {
  Journal j;  // outlives the engine, whose shutdown still reports
  EngineHarness h;
  GameObject& parent = h.scene().CreateObject("Parent");
  GameObject& child = h.scene().CreateObject("Child", &parent);
  child.AddComponent<Probe>(j, "c");
  h.Frames(1);
  // The child's own flag is untouched; it is disabled through its parent. Only the first and last
  // frames update it, giving two updates and two enables, while start is not repeated on showing.
  parent.setActive(false);
  h.Frames(2);
  parent.setActive(true);
  h.Frames(1);
  EXPECT_EQ(Only(j, "update").size(), 2u);
  EXPECT_EQ(Only(j, "disable").size(), 1u);
  EXPECT_EQ(Only(j, "enable").size(), 2u);
  EXPECT_EQ(Only(j, "start").size(), 1u);
}

TEST(Lifecycle, AnInactiveObjectStartsOnlyOnceShown) {
  Journal j;  // outlives the engine, whose shutdown still reports
  EngineHarness h;
  GameObject& o = h.scene().CreateObject("Hidden");
  // Hidden before the component is added, so the component has had no active moment in which to
  // start.
  o.setActive(false);
  o.AddComponent<Probe>(j, "h");
  h.Frames(2);
  EXPECT_TRUE(Only(j, "start").empty());
  o.setActive(true);
  h.Frames(1);
  EXPECT_EQ(Only(j, "start").size(), 1u);
}

TEST(Handles, ResolveToNullAfterASceneReload) {
  EngineHarness h;
  h.engine.RegisterScene("S", [](Scene& s) { s.CreateObject("Thing").setTag("T"); });
  h.engine.LoadScene("S");
  Ref<GameObject> old(h.scene().FindWithTag("T"));
  ASSERT_TRUE(old);
  // No frame runs before the checks: by the time this returns, the old objects are gone, handles
  // to them are null and the new scene is built.
  h.engine.ReloadScene();
  EXPECT_FALSE(old);
  ASSERT_NE(h.scene().FindWithTag("T"), nullptr);
  EXPECT_NE(h.scene().FindWithTag("T"), old.Get());
}

TEST(Scenes, KeptObjectsSurviveALoadAndOthersGo) {
  EngineHarness h;
  h.engine.RegisterScene("S", [](Scene& s) {
    s.CreateObject("Fresh");
    // The builder runs on every load, so it must look for the kept object first; otherwise the
    // second load would add another "Keeper" and leave three roots.
    if (!s.Find("Keeper")) s.KeepAcrossLoads(s.CreateObject("Keeper"));
  });
  h.engine.LoadScene("S");
  Ref<GameObject> keeper(h.scene().Find("Keeper"));
  Ref<GameObject> fresh(h.scene().Find("Fresh"));
  h.engine.LoadScene("S");
  EXPECT_TRUE(keeper);
  EXPECT_FALSE(fresh);
  EXPECT_EQ(h.scene().roots().size(), 2u);
}

TEST(Scenes, FindsByTagNameAndPath) {
  EngineHarness h;
  Scene& s = h.scene();
  GameObject& a = s.CreateObject("A");
  GameObject& b = s.CreateObject("B", &a);
  GameObject& c = s.CreateObject("C", &b);
  b.setTag("X");
  GameObject& d = s.CreateObject("D");
  d.setTag("X");
  EXPECT_EQ(s.Find("A/B/C"), &c);
  EXPECT_EQ(s.Find("C"), &c);
  // A path must name each level. C is a child of B, not of A, so this finds nothing, although the
  // bare name "C" matches at any depth.
  EXPECT_EQ(s.Find("A/C"), nullptr);
  EXPECT_EQ(s.FindWithTag("X"), &b);
  EXPECT_EQ(s.FindAllWithTag("X").size(), 2u);
  // Hiding A also takes B and C out of every search, though their own flags are unchanged, so the
  // tag search falls through to D.
  a.setActive(false);
  EXPECT_EQ(s.FindWithTag("X"), &d) << "only active objects are found";
  EXPECT_EQ(s.Find("C"), nullptr);
}

TEST(Transforms, ComposeThroughParents) {
  EngineHarness h;
  GameObject& parent = h.scene().CreateObject("P");
  parent.transform().setPosition({1, 2, 0});
  parent.transform().setLocalRotation(90);
  parent.transform().setLocalScale({2, 2, 1});
  GameObject& child = h.scene().CreateObject("C", &parent);
  // Scale turns (1, 0) into (2, 0), the 90 degree turn makes that (0, 2), and the parent's
  // position (1, 2) moves it to (1, 4).
  child.transform().setLocalPosition({1, 0, 0});
  const Vec3 p = child.transform().position();
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 4, 1e-5);
  // Sets a world position, so the parent's move, turn and scale must be undone to get the local
  // one; reading it back checks that inverse.
  child.transform().setPosition({0, 0, 0});
  const Vec3 back = child.transform().position();
  EXPECT_NEAR(back.x, 0, 1e-5);
  EXPECT_NEAR(back.y, 0, 1e-5);
}

namespace {
// Stamps the game time at the start and after each wait, so the number of stamps tells how far a
// run has come. A full run leaves four.
class Sequencer : public Component {
 public:
  std::vector<double> stamps;
  Task Run() {
    stamps.push_back(Time::time());
    co_await WaitSeconds{0.5f};
    stamps.push_back(Time::time());
    co_await NextFrame{};
    stamps.push_back(Time::time());
    co_await WaitRealSeconds{0.2f};
    stamps.push_back(Time::time());
  }
};
}  // namespace

TEST(Sequences, WaitScaledSecondsFramesAndRealSeconds) {
  EngineHarness h(0.1f);
  auto& s = h.scene().CreateObject("S").AddComponent<Sequencer>();
  h.Frames(1);
  s.StartSequence(s.Run());
  EXPECT_EQ(s.stamps.size(), 1u) << "the first step runs at once";
  // Four frames of 0.1 s leave the 0.5 s wait unfinished, and the fifth completes it. Later, at
  // scale 0, one frame ends the frame wait and two more cover the 0.2 real seconds.
  h.Frames(4);
  EXPECT_EQ(s.stamps.size(), 1u);
  h.Frames(1);
  ASSERT_EQ(s.stamps.size(), 2u);
  EXPECT_NEAR(s.stamps[1] - s.stamps[0], 0.5, 1e-6);
  Time::setTimeScale(0);
  h.Frames(1);
  EXPECT_EQ(s.stamps.size(), 3u) << "a frame wait goes on at time scale 0";
  h.Frames(2);
  EXPECT_EQ(s.stamps.size(), 4u) << "real seconds run at time scale 0";
  Time::setTimeScale(1);
}

TEST(Sequences, StandStillAtTimeScaleZeroAndEndWhenHidden) {
  EngineHarness h(0.1f);
  auto& s = h.scene().CreateObject("S").AddComponent<Sequencer>();
  h.Frames(1);
  s.StartSequence(s.Run());
  Time::setTimeScale(0);
  // Five seconds of frames pass at scale 0 without using up any of the scaled wait, so it still
  // needs its full five frames afterwards.
  h.Frames(50);
  EXPECT_EQ(s.stamps.size(), 1u);
  Time::setTimeScale(1);
  h.Frames(5);
  EXPECT_EQ(s.stamps.size(), 2u);
  // Hidden and shown with no frame between, so the hiding itself ends the sequence. The ten frames
  // that follow would have been enough for the two remaining stamps.
  s.gameObject().setActive(false);
  s.gameObject().setActive(true);
  h.Frames(10);
  EXPECT_EQ(s.stamps.size(), 2u) << "hiding ended the sequence for good";
}

TEST(Sequences, AHandleCancelsItsOwnSequenceOnlyAndOutlivesItSafely) {
  EngineHarness h(0.1f);
  auto& s = h.scene().CreateObject("S").AddComponent<Sequencer>();
  auto& other = h.scene().CreateObject("Other").AddComponent<Sequencer>();
  h.Frames(1);
  SequenceHandle first = s.StartSequence(s.Run());
  other.StartSequence(other.Run());  // its handle dropped at once
  EXPECT_TRUE(first.running());
  SequenceHandle moved = std::move(first);
  EXPECT_FALSE(first.running()) << "a moved-from handle names nothing";
  // Cancelling the empty handle does nothing. The sequence now belongs to the moved-to handle,
  // whose Cancel ends it during its first wait.
  first.Cancel();
  moved.Cancel();
  EXPECT_FALSE(moved.running());
  // A full run takes 8 frames of 0.1 s: five for the scaled wait, one for the frame wait and two
  // for the real one. Ten are enough for the other sequence to finish.
  h.Frames(10);
  EXPECT_EQ(s.stamps.size(), 1u) << "nothing after its wait ran";
  EXPECT_EQ(other.stamps.size(), 4u) << "dropping a handle leaves its sequence to finish";

  SequenceHandle late = s.StartSequence(s.Run());
  h.Frames(10);
  EXPECT_FALSE(late.running()) << "a finished sequence is no longer running";
  SequenceHandle orphan = s.StartSequence(s.Run());
  // Destroying the object ends its sequence. After the next frame s refers to a destroyed
  // component and must not be used, but the handle can still be queried and cancelled.
  h.scene().Remove(s.gameObject());
  h.Frames(1);
  EXPECT_FALSE(orphan.running());
  orphan.Cancel();
}

namespace {
class Thrower : public Component {
 public:
  int updates = 0;
  void Update() override {
    // Counted before the throw, so the total shows that Update was entered.
    ++updates;
    throw std::runtime_error("bad authored data");
  }
};
}  // namespace

TEST(Errors, AThrowingComponentIsLoggedOnceAndTheFrameGoesOn) {
  Journal j;
  EngineHarness h;
  auto& t = h.scene().CreateObject("Broken").AddComponent<Thrower>();
  h.scene().CreateObject("Fine").AddComponent<Probe>(j, "f");
  h.Frames(1);
  EXPECT_EQ(t.updates, 1);
  EXPECT_EQ(Only(j, "update").size(), 1u);
  // The line carries the object's name, the exception's text and the callback it came from, so bad
  // data can be traced to its object.
  EXPECT_EQ(h.log.Count("error: Broken: bad authored data (in Update)"), 1);
}

TEST(ActionList, FollowsListenerRules) {
  EngineHarness h;
  Component& owner = h.scene().CreateObject("Owner").AddComponent<Component>();
  Component& other = h.scene().CreateObject("Other").AddComponent<Component>();
  Action action;
  std::vector<std::string> ran;
  action.Add(&owner, "A", [&] { ran.push_back("A"); });
  // Adding the same owner and name again does not replace the first listener; both run, in the
  // order they were added.
  action.Add(&owner, "A", [&] { ran.push_back("A2"); });
  action.Add(&other, "Once", [&] {
    ran.push_back("Once");
    // Removes itself while the list is being raised. The listeners after it must still run in this
    // raise, and it must be absent from the next.
    action.Remove(&other, "Once");
  });
  // The subscription has to be held, because its listener lasts only as long as it does. It takes
  // its turn in the same order as the owned listeners.
  Subscription outside = action.Subscribe([&] { ran.push_back("Outside"); });
  action.Add(&owner, "B", [&] { ran.push_back("B"); });
  action.Invoke();
  EXPECT_EQ(ran, (std::vector<std::string>{"A", "A2", "Once", "Outside", "B"}));
  ran.clear();
  // Takes out the "A2" entry and leaves the earlier one, so the next raise gives A and B.
  EXPECT_TRUE(action.Remove(&owner, "A")) << "removes the last one added";
  outside.Reset();
  action.Invoke();
  EXPECT_EQ(ran, (std::vector<std::string>{"A", "B"}));
  // Already removed by its own call during the first raise, so there is nothing left to match.
  EXPECT_FALSE(action.Remove(&other, "Once"));
  Action empty;
  empty.Invoke();
}

TEST(ActionList, AListenerGoesWithItsComponentsObjectAndItsSubscription) {
  EngineHarness h;
  GameObject& doomed = h.scene().CreateObject("Doomed");
  Component& owner = doomed.AddComponent<Component>();
  Action action;
  int heard = 0;
  action.Add(&owner, "Hear", [&] { ++heard; });
  {
    // Lives only to the end of this block. The first raise reaches both listeners, so the count
    // goes from 0 to 2.
    const Subscription scoped = action.Subscribe([&] { ++heard; });
    action.Invoke();
    EXPECT_EQ(heard, 2);
  }
  EXPECT_EQ(action.Count(), 1u) << "a dropped subscription takes its listener with it";
  // Removal takes effect at the end of a frame, so the next raise still counts to 3. Once a frame
  // has run, the listener goes with its owner and the count stays there.
  h.scene().Remove(doomed);
  action.Invoke();
  EXPECT_EQ(heard, 3) << "a removed object still exists until the end of its frame";
  h.Frames(1);
  action.Invoke();
  EXPECT_EQ(heard, 3);
  EXPECT_EQ(action.Count(), 0u);
  EXPECT_EQ(action.Count(&owner, "Hear"), 0u);
}

// The snapshot a raise runs from is reused storage: a raise inside a raise (of this list or
// another) must get its own, or the outer raise would run the inner one's listeners.
TEST(ActionList, ARaiseInsideARaiseKeepsEachSnapshot) {
  EngineHarness h;
  Component& owner = h.scene().CreateObject("Owner").AddComponent<Component>();
  Action outer, inner;
  std::vector<std::string> ran;
  int depth = 0;
  outer.Add(&owner, "First", [&] {
    ran.push_back("outer 1");
    inner.Invoke();
    // The counter lets only the first call raise its own list again; without it the recursion
    // would not end. The nested raise runs completely, including "outer 2", before the outer one
    // goes on to its own "outer 2".
    if (depth++ == 0) outer.Invoke();
  });
  outer.Add(&owner, "Second", [&] { ran.push_back("outer 2"); });
  inner.Add(&owner, "Only", [&] { ran.push_back("inner"); });
  inner.Add(&owner, "Also", [&] { ran.push_back("inner 2"); });
  outer.Invoke();
  EXPECT_EQ(ran, (std::vector<std::string>{"outer 1", "inner", "inner 2", "outer 1", "inner", "inner 2", "outer 2",
                                           "outer 2"}));
}

TEST(RandomRanges, FloatsIncludeBothEndsIntegersExcludeTheMaximum) {
  Random::Seed(1);
  for (int i = 0; i < 1000; ++i) {
    const float f = Random::Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
    // The maximum is excluded, so this yields 0, 1 or 2.
    const int n = Random::Range(0, 3);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 3);
  }
  // Equal integer bounds leave no value below the maximum, and the call returns the minimum.
  EXPECT_EQ(Random::Range(5, 5), 5);
  // Seeding again with the same number restarts the sequence, so the first value must repeat
  // exactly.
  Random::Seed(42);
  const float a = Random::Value();
  Random::Seed(42);
  EXPECT_EQ(Random::Value(), a);
}

namespace {
// Keeps the other object's tag for each contact that begins, so the list gives both the number of
// contacts and whom they were with.
class ContactProbe : public Component {
 public:
  std::vector<std::string> touched;
  void OnContactBegin(GameObject& other) override { touched.push_back(other.tag()); }
};

// Makes a one by one box centred on the given point. It has no rigid body, so it stays where its
// transform puts it, and its collider takes its size from the sprite.
GameObject& Box(Scene& s, const char* name, const char* tag, Vec3 at, bool trigger = false) {
  GameObject& o = s.CreateObject(name);
  o.setTag(tag);
  o.transform().setPosition(at);
  o.AddComponent<SpriteRenderer>(Shape::Rect(), Vec2{1, 1}, Color{}, 0);
  o.AddComponent<BoxCollider2D>().isTrigger = trigger;
  return o;
}
}  // namespace

TEST(Physics, ContactBeginReachesBothSidesWithTheOtherObjectAndTriggersStayQuiet) {
  EngineHarness h(0.02f);
  Scene& s = h.scene();
  GameObject& ball = s.CreateObject("Ball");
  ball.transform().setPosition({0, 3, 0});
  ball.AddComponent<SpriteRenderer>(Shape::Circle(), Vec2{0.5f, 0.5f}, Color{}, 0);
  ball.AddComponent<Rigidbody2D>();
  ball.AddComponent<CircleCollider2D>();
  auto& probe = ball.AddComponent<ContactProbe>();
  GameObject& wall = Box(s, "Wall", "Gimmick", {0, 0, 0});
  auto& wallProbe = wall.AddComponent<ContactProbe>();
  // Spans y from 1.1 to 2.1, above the wall's top at 0.5, so the ball falling from 3 has to pass
  // through it before it lands.
  Box(s, "Area", "Area", {0, 1.6f, 0}, true);
  h.Frames(60);
  ASSERT_EQ(probe.touched.size(), 1u) << "the trigger area raised nothing";
  EXPECT_EQ(probe.touched[0], "Gimmick");
  ASSERT_EQ(wallProbe.touched.size(), 1u);
  // The ball was given no tag, so the wall's side reports the default one.
  EXPECT_EQ(wallProbe.touched[0], "Untagged");
}

TEST(Physics, ColliderFollowsTheSpriteSizeAndKinematicPartsFollowTransforms) {
  EngineHarness h(0.02f);
  Scene& s = h.scene();
  GameObject& ball = s.CreateObject("Ball");
  ball.transform().setPosition({0, 0, 0});
  ball.AddComponent<SpriteRenderer>(Shape::Circle(), Vec2{0.5f, 0.5f}, Color{}, 0);
  auto& body = ball.AddComponent<Rigidbody2D>();
  // Without gravity the ball rests at the origin, so only changes to the wall can bring about a
  // contact.
  body.setGravityScale(0);
  ball.AddComponent<CircleCollider2D>();
  auto& probe = ball.AddComponent<ContactProbe>();
  GameObject& wall = Box(s, "Wall", "Gimmick", {3, 0, 0});
  h.Frames(5);
  EXPECT_TRUE(probe.touched.empty());
  wall.GetComponent<SpriteRenderer>()->size = {4.6f, 1};  // now reaches x = 0.7, short of the ball
  h.Frames(5);
  EXPECT_TRUE(probe.touched.empty());
  // The contact needs both changes to reach the collider: at the former width of 1 the edge would
  // be at 1.9, well clear of the ball.
  wall.transform().setPosition({2.4f, 0, 0});  // edge at 0.1: overlaps the ball
  h.Frames(2);
  EXPECT_EQ(probe.touched.size(), 1u);
}

TEST(Physics, UnsimulatedBodiesHangStill) {
  EngineHarness h(0.02f);
  GameObject& ball = h.scene().CreateObject("Ball");
  ball.transform().setPosition({0, 5, 0});
  ball.AddComponent<SpriteRenderer>(Shape::Circle(), Vec2{0.5f, 0.5f}, Color{}, 0);
  auto& body = ball.AddComponent<Rigidbody2D>();
  // Switched off before the first frame, so the ball has no chance to fall. It keeps its exact
  // height for 0.6 s and drops once simulation is turned on.
  body.setSimulated(false);
  ball.AddComponent<CircleCollider2D>();
  h.Frames(30);
  EXPECT_FLOAT_EQ(ball.transform().position().y, 5);
  body.setSimulated(true);
  h.Frames(30);
  EXPECT_LT(ball.transform().position().y, 5);
}
