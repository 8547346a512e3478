// The scheme manager's start, order and end of plans.
#include <gtest/gtest.h>

#include <vector>

#include "skills/scheme.h"
#include "worldmodel/worldmodel.h"

namespace {

// Counts the schemes alive, to see that the manager deletes what it owns.
int alive = 0;
struct Counted : Scheme {
  explicit Counted(int tag_) : tag(tag_) { ++alive; }
  ~Counted() override { --alive; }
  int tag;
};

std::vector<int> ActiveTags(SchemeManager& m) {
  std::vector<int> tags;
  for (Scheme* s = m.FirstActive(); s != nullptr; s = m.NextActive())
    tags.push_back(static_cast<Counted*>(s)->tag);
  return tags;
}

Counted* Make(int tag, int start, int end, float priority) {
  auto* s = new Counted(tag);
  s->Set(start, end, priority);
  return s;
}

class SchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alive = 0;
    wm::SetCurrentCycle(100);
  }
  void TearDown() override { wm::SetCurrentCycle(0); }
};

TEST_F(SchemeTest, ActiveListByDescendingPriorityLaterEqualFirst) {
  SchemeManager m;
  m.AddGoing(Make(1, 100, 200, 0.5f));
  m.AddGoing(Make(2, 100, 200, 0.9f));
  m.AddGoing(Make(3, 100, 200, 0.5f));
  m.Update(100);
  EXPECT_EQ(ActiveTags(m), (std::vector<int>{2, 3, 1}));
}

TEST_F(SchemeTest, LifetimeOfGoingAndWaitingPlans) {
  struct Case {
    const char* what;
    bool waiting;
    int start, end;
    std::vector<bool> active_at;  // cycles 100, 101, 102
  };
  const Case cases[] = {
      // A going plan is listed before its start: CanStart is consulted only for waiting ones.
      {"going, start in the future", false, 102, 200, {true, true, true}},
      {"going, ends now", false, 90, 100, {false, false, false}},
      {"going, ends next cycle", false, 90, 101, {true, false, false}},
      {"waiting, starts next cycle", true, 101, 200, {false, true, true}},
      // A plan started by this cycle's Update is tested for its end only in the next one.
      {"waiting, starts and ends now", true, 100, 100, {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    alive = 0;
    {
      SchemeManager m;
      Counted* s = Make(7, c.start, c.end, 0.3f);
      if (c.waiting) m.AddWaiting(s); else m.AddGoing(s);
      for (int k = 0; k < 3; ++k) {
        wm::SetCurrentCycle(100 + k);
        m.Update(100 + k);
        EXPECT_EQ(m.FirstActive() != nullptr, c.active_at[k]) << "cycle " << 100 + k;
      }
    }
    EXPECT_EQ(alive, 0);
  }
}

TEST_F(SchemeTest, InactivePlansStayOwnedButUnlisted) {
  SchemeManager m;
  Counted* quiet = Make(1, 0, 1000, 0.8f);
  quiet->IsActive = Scheme::Eternal_False;
  m.AddGoing(quiet);
  m.AddGoing(Make(2, 0, 1000, 0.1f));
  m.Update();
  EXPECT_EQ(ActiveTags(m), (std::vector<int>{2}));
  EXPECT_TRUE(m.HasGoing());
}

TEST_F(SchemeTest, EternalPlanNeverEndsAndDataIsFreed) {
  {
    SchemeManager m;
    Counted* s = new Counted(5);
    s->SetEternal(0.99f);
    s->data = Scheme::AllocData(64);  // freed with the scheme (the sanitizer build checks)
    m.AddGoing(s);
    for (int t = 0; t < 5000; t += 1000) {
      wm::SetCurrentCycle(t);
      m.Update();
      ASSERT_EQ(ActiveTags(m), (std::vector<int>{5}));
    }
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

TEST_F(SchemeTest, EmptyManagerStaysEmpty) {
  SchemeManager m;
  m.Update();
  EXPECT_EQ(m.FirstActive(), nullptr);
  EXPECT_EQ(m.NextActive(), nullptr);
  EXPECT_FALSE(m.HasGoing());
  EXPECT_FALSE(m.HasWaiting());
}

TEST_F(SchemeTest, StartedPlansJoinAfterTheFirstGoingOne) {
  // Equal priorities show the going order: the later in the list stands first.
  SchemeManager m;
  m.AddGoing(Make(1, 0, 1000, 0.5f));
  m.AddGoing(Make(2, 0, 1000, 0.5f));
  m.AddWaiting(Make(3, 100, 1000, 0.5f));
  m.Update();
  // Going order after the start: 1, 3, 2.
  EXPECT_EQ(ActiveTags(m), (std::vector<int>{2, 3, 1}));
}

}  // namespace
