/*
 * Tests how TObserverRegistry passes changes to attached observers and when it marks the scene as
 * modified. The observers write a line to the shared callLog from their onChange handlers, and the
 * tests compare that log with the calls they expect. The registry comes from instance() and
 * outlives a single test, so anything left attached or flagged would be seen by the next. The
 * fixture therefore resets log and flag, and observers, which are local objects, are detached
 * before they go out of scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tobserverregistry.h"

namespace {

// Filled by the handlers and cleared by SetUp; tests also clear it midway, so that a later
// comparison covers just the calls made since then.
std::vector<std::string> callLog;

class GlobalView final : public TChangeObserver, public TChangeObserverT<TGlobalChange> {
public:
  explicit GlobalView(std::string name) : m_name(std::move(name)) {}
  void onChange(const TGlobalChange &c) override {
    callLog.push_back(m_name + (c.m_sceneChanged ? ":global-true" : ":global-false"));
  }
  std::string m_name;
};

// Listens to two kinds through one object, so a test can check that a change reaches the handler
// of its own kind. TFrameChange(7) sent to the view named b logs "b:frame7".
class XsheetFrameView final : public TChangeObserver,
                              public TChangeObserverT<TXsheetChange>,
                              public TChangeObserverT<TFrameChange> {
public:
  explicit XsheetFrameView(std::string name) : m_name(std::move(name)) {}
  void onChange(const TXsheetChange &) override { callLog.push_back(m_name + ":xsheet"); }
  void onChange(const TFrameChange &c) override {
    callLog.push_back(m_name + ":frame" + std::to_string(c.m_row));
  }
  std::string m_name;
};

struct Registry : ::testing::Test {
  TObserverRegistry *reg = TObserverRegistry::instance();
  void SetUp() override {
    callLog.clear();
    reg->setSceneModified(false);
  }
};

TEST_F(Registry, GlobalObserverIsToldOnceWhenAttached) {
  GlobalView a("a"), b("b");
  reg->attach(&a);
  EXPECT_EQ(callLog, (std::vector<std::string>{"a:global-true"}));
  reg->attach(&b);
  EXPECT_EQ(callLog.back(), "b:global-true");
  // Attaching again tells nothing but adds a second entry.
  callLog.clear();
  reg->attach(&a);
  EXPECT_TRUE(callLog.empty());
  // Two attached observers give three calls, because a holds two entries: the first and the one
  // added after b.
  reg->notifyGlobal(TGlobalChange(false));
  EXPECT_EQ(callLog, (std::vector<std::string>{"a:global-false", "b:global-false", "a:global-false"}));
  reg->detach(&a);
  reg->detach(&b);
}

TEST_F(Registry, ReattachedObserverIsToldAgainOnlyAfterSceneReplaced) {
  GlobalView a("a");
  reg->attach(&a);
  reg->detach(&a);
  callLog.clear();
  reg->attach(&a);  // still in the told set
  EXPECT_TRUE(callLog.empty());
  reg->notifyGlobal(TGlobalChange(true));
  EXPECT_EQ(callLog, (std::vector<std::string>{"a:global-true"}));
  reg->detach(&a);
  callLog.clear();
  reg->notifyGlobal(TGlobalChange(true));  // a is detached: not in the new told set
  reg->attach(&a);
  EXPECT_EQ(callLog, (std::vector<std::string>{"a:global-true"}));
  reg->detach(&a);
}

TEST_F(Registry, NewObserverAtReusedAddressIsTold) {
  // Both views are built in the same bytes, which makes their addresses equal. Being told must
  // therefore depend on the object's life, not on its address alone.
  alignas(GlobalView) unsigned char storage[sizeof(GlobalView)];
  auto *first = new (storage) GlobalView("first");
  reg->attach(first);
  reg->detach(first);
  // Placement new leaves destruction to the test. The view is detached first, since the registry
  // would otherwise hold a pointer to a dead object.
  first->~GlobalView();
  callLog.clear();
  auto *second = new (storage) GlobalView("second");
  reg->attach(second);
  EXPECT_EQ(callLog, (std::vector<std::string>{"second:global-true"}));
  reg->detach(second);
  second->~GlobalView();
}

TEST_F(Registry, ObserversAreCalledInAttachOrderPerKind) {
  XsheetFrameView a("a"), b("b");
  // Attached against the order of names and declarations, so an order by either would fail the
  // test.
  reg->attach(&b);
  reg->attach(&a);
  reg->notify(TXsheetChange());
  reg->notify(TFrameChange(7));
  EXPECT_EQ(callLog, (std::vector<std::string>{"b:xsheet", "a:xsheet", "b:frame7", "a:frame7"}));
  reg->detach(&a);
  reg->detach(&b);
}

TEST_F(Registry, DetachingUnknownObserverChangesNothing) {
  XsheetFrameView a("a"), stranger("s");
  reg->attach(&a);
  reg->detach(&stranger);
  reg->notify(TXsheetChange());
  EXPECT_EQ(callLog, (std::vector<std::string>{"a:xsheet"}));
  reg->detach(&a);
}

TEST_F(Registry, OnlyEditKindsMarkTheSceneModified) {
  struct Case {
    const char *name;
    void (*send)(TObserverRegistry *);
    bool marks;
  };
  const Case cases[] = {
      {"global", [](TObserverRegistry *r) { r->notifyGlobal(TGlobalChange(false)); }, false},
      {"sceneName", [](TObserverRegistry *r) { r->notify(TSceneNameChange()); }, false},
      {"stage", [](TObserverRegistry *r) { r->notify(TStageChange()); }, false},
      {"columnHead", [](TObserverRegistry *r) { r->notify(TColumnHeadChange(-2)); }, true},
      {"drawing", [](TObserverRegistry *r) { r->notify(TDrawingChange()); }, true},
      {"level", [](TObserverRegistry *r) { r->notify(TLevelChange()); }, true},
      {"xsheet", [](TObserverRegistry *r) { r->notify(TXsheetChange()); }, true},
      {"frame", [](TObserverRegistry *r) { r->notify(TFrameChange(3)); }, false},
      {"stageObject", [](TObserverRegistry *r) { r->notify(TStageObjectChange()); }, false},
      {"pattern", [](TObserverRegistry *r) { r->notify(TPatternStrokeStylesChange()); }, false},
      {"keyFrame", [](TObserverRegistry *r) { r->notify(TKeyFrameChange()); }, true},
      {"colorStyle", [](TObserverRegistry *r) { r->notify(TColorStyleChange(4)); }, false},
      {"palette", [](TObserverRegistry *r) { r->notify(TPaletteChange()); }, true},
      {"tool", [](TObserverRegistry *r) { r->notify(TToolChange()); }, false},
      {"cast", [](TObserverRegistry *r) { r->notify(TCastChange()); }, false},
      // The same kinds where only the current position moved.
      {"columnHead look", [](TObserverRegistry *r) { r->notifyLook(TColumnHeadChange(-2)); }, false},
      {"drawing look", [](TObserverRegistry *r) { r->notifyLook(TDrawingChange()); }, false},
      {"level look", [](TObserverRegistry *r) { r->notifyLook(TLevelChange()); }, false},
      {"keyFrame look", [](TObserverRegistry *r) { r->notifyLook(TKeyFrameChange()); }, false},
  };
  // Each kind is sent twice: from a clear flag, to see whether it sets it, and from a set flag, to
  // see that it stays set.
  for (const Case &c : cases) {
    reg->setSceneModified(false);
    c.send(reg);
    EXPECT_EQ(reg->isSceneModified(), c.marks) << c.name;
    reg->setSceneModified(true);
    c.send(reg);
    EXPECT_TRUE(reg->isSceneModified()) << c.name << " must not clear the flag";
  }
}

TEST_F(Registry, FlagIsSetAfterObserversRan) {
  struct Probe final : TChangeObserver, TChangeObserverT<TXsheetChange> {
    // Starts as true so that the EXPECT_FALSE below also fails when the handler was not called at
    // all.
    bool sawModified = true;
    void onChange(const TXsheetChange &) override {
      sawModified = TObserverRegistry::instance()->isSceneModified();
    }
  } probe;
  reg->attach(&probe);
  reg->notify(TXsheetChange());
  EXPECT_FALSE(probe.sawModified);
  EXPECT_TRUE(reg->isSceneModified());
  reg->detach(&probe);
}

TEST_F(Registry, HandlerMayDetachAnotherObserverDuringTheWalk) {
  struct Detacher final : TChangeObserver, TChangeObserverT<TXsheetChange> {
    TChangeObserver *victim = nullptr;
    void onChange(const TXsheetChange &) override {
      callLog.push_back("detacher");
      TObserverRegistry::instance()->detach(victim);
    }
  } detacher;
  XsheetFrameView victim("victim");
  detacher.victim = &victim;
  // The detacher has to come first: it then removes the victim before the walk reaches it, and the
  // victim must get no call. That also takes the victim off the registry, so the end of the test
  // detaches just the detacher.
  reg->attach(&detacher);
  reg->attach(&victim);
  reg->notify(TXsheetChange());
  EXPECT_EQ(callLog, (std::vector<std::string>{"detacher"}));
  reg->detach(&detacher);
}

}  // namespace
