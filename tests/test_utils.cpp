// Cycle-stamped rings and fixed-capacity queues.
#include "runtime/utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

// Counts global allocations, so that the tests can show that the per-cycle operations
// allocate nothing after construction.
namespace {
// Raised by the replaced operator new below. GoogleTest and the tests' own vectors and strings
// raise it as well, so only the difference between two readings taken around the measured
// operations has a meaning. It is atomic because the replacement serves every thread of the
// program.
std::atomic<long> g_allocations{0};
}
// Kept out of line, so that the compiler does not pair the inlined malloc and free of
// the replacements with the new and delete expressions it sees.
__attribute__((noinline)) void* operator new(std::size_t size) {
  // Counted before the outcome is known, so a request that ends in bad_alloc counts too. The
  // standard array form of new forwards here by default and is therefore counted as well.
  ++g_allocations;
  // malloc(0) may return null, which would be taken for exhausted memory, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Has to release with free, because the replaced new takes its memory from malloc. Releases are
// not counted, so a matching delete does not hide an allocation.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// ---------------------------------------------------------------------------------------
// TimedDataArray, parametrised over N in {3, 12, 50}
// ---------------------------------------------------------------------------------------

template <class T>
class RingTest : public ::testing::Test {};
using RingSizes = ::testing::Types<std::integral_constant<int, 3>, std::integral_constant<int, 12>,
                                   std::integral_constant<int, 50>>;
// Compiles each TYPED_TEST body once per size; the body gets its N from TypeParam::value.
TYPED_TEST_SUITE(RingTest, RingSizes);

TYPED_TEST(RingTest, FreshRingKnowsNothing) {
  constexpr int N = TypeParam::value;
  TimedDataArray<float, N> ring;
  for (int k = 0; k < N; ++k) EXPECT_EQ(ring.SlotCycle(k), -1000) << k;
  // -1000 is itself the stamp of an empty slot, so comparing stamp and cycle alone would call it
  // known in a fresh ring. It must be refused like the others.
  for (int c : {0, 1, -1, N, 1000, -1000}) {
    EXPECT_FALSE(ring.IsKnown(c)) << c;
    // A value that the ring could not supply by default, so an overwritten target would show.
    float out = 7.0f;
    EXPECT_FALSE(ring.Read(c, out)) << c;
    EXPECT_EQ(out, 7.0f) << "a failed read leaves the target alone";
    EXPECT_EQ(ring.ValueOr(c, -3.0f), -3.0f) << c;
  }
}

TYPED_TEST(RingTest, SlotOfACycleFoldsNegativeCycles) {
  constexpr int N = TypeParam::value;
  struct Case { int cycle; int slot; };
  // C++ remainders keep the sign of the dividend, so -1 % 3 is -1 and no slot; the fold has to
  // bring it to 2. For -1000 the expected slot is 2 with N = 3, 8 with N = 12 and 0 with N = 50,
  // where the outer % N turns 50 - 0 into 0.
  const Case cases[] = {
      {0, 0},          {1, 1 % N},           {N - 1, N - 1},     {N, 0},
      {N + 1, 1 % N},  {2 * N + 2, 2 % N},   {-1, N - 1},        {-N, 0},
      {-N - 1, N - 1}, {-2 * N + 1, 1 % N},  {6000, 6000 % N},   {-1000, (N - 1000 % N) % N},
  };
  // The extra parentheses keep the macro from splitting its arguments at the comma in the template
  // list.
  for (const auto& c : cases) EXPECT_EQ((TimedDataArray<int, N>::Slot(c.cycle)), c.slot) << c.cycle;
}

TYPED_TEST(RingTest, StoreThenReadAtTheSameCycle) {
  constexpr int N = TypeParam::value;
  TimedDataArray<int, N> ring;
  struct Case { int cycle; int value; };
  // All cases share one ring, and some fall into the same slot: with N = 3, cycles 2, 137 and -1
  // all use slot 2. Each is therefore checked right after its own store, before a later one
  // replaces it.
  const Case cases[] = {{0, 10}, {1, 11}, {N - 1, 12}, {137, 13}, {-1, 14}, {-N - 2, 15}};
  for (const auto& c : cases) {
    ring.Store(c.cycle, c.value);
    int out = 0;
    ASSERT_TRUE(ring.Read(c.cycle, out)) << c.cycle;
    EXPECT_EQ(out, c.value) << c.cycle;
    EXPECT_EQ(ring.ValueOr(c.cycle, -1), c.value);
    EXPECT_EQ(ring.SlotCycle(ring.Slot(c.cycle)), c.cycle);
    // The same slot asked for one turn of the ring later or earlier holds another cycle.
    EXPECT_FALSE(ring.IsKnown(c.cycle + N)) << c.cycle;
    EXPECT_FALSE(ring.IsKnown(c.cycle - N)) << c.cycle;
  }
}

TYPED_TEST(RingTest, StoreAtMinusOneGoesIntoTheLastSlot) {
  constexpr int N = TypeParam::value;
  TimedDataArray<int, N> ring;
  ring.Store(-1, 42);
  EXPECT_EQ(ring.SlotCycle(N - 1), -1);
  EXPECT_EQ(ring.SlotData(N - 1), 42);
  EXPECT_TRUE(ring.IsKnown(-1));
}

TYPED_TEST(RingTest, LaterStoreOverwritesWhateverTheSlotHeld) {
  constexpr int N = TypeParam::value;
  TimedDataArray<int, N> ring;
  ring.Store(5, 1);
  // 5 and 5 + N share a slot, so this store must drop cycle 5 and not merely add a second value.
  ring.Store(5 + N, 2);
  EXPECT_FALSE(ring.IsKnown(5));
  EXPECT_EQ(ring.ValueOr(5 + N, 0), 2);
  ring.Store(5, 3);  // going back in time overwrites too
  EXPECT_FALSE(ring.IsKnown(5 + N));
  EXPECT_EQ(ring.ValueOr(5, 0), 3);
}

TYPED_TEST(RingTest, TimeShiftMovesEveryValueOneCycleBack) {
  constexpr int N = TypeParam::value;
  TimedDataArray<int, N> ring;
  const int first = 100;
  // N consecutive cycles fill the whole ring. With N = 3, cycles 100, 101 and 102 lie in slots 1,
  // 2 and 0, so the shift has to carry one value across the end of the array.
  for (int c = first; c < first + N; ++c) ring.Store(c, c * 10);
  ring.TimeShift();
  for (int c = first; c < first + N; ++c) {
    int out = 0;
    // The value keeps its content and only its cycle changes: what was stored as 1000 at cycle 100
    // is now read at 99.
    ASSERT_TRUE(ring.Read(c - 1, out)) << c;
    EXPECT_EQ(out, c * 10) << c;
    EXPECT_EQ(ring.SlotCycle(ring.Slot(c - 1)), c - 1);
  }
  // The newest cycle is now free; with N > 1 the oldest moved out of reach of first + N - 1.
  EXPECT_FALSE(ring.IsKnown(first + N - 1));
}

TYPED_TEST(RingTest, TimeShiftOfASingleValueAndOfNeverWrittenSlots) {
  constexpr int N = TypeParam::value;
  TimedDataArray<float, N> ring;
  ring.Store(10, 2.5f);
  ring.TimeShift();
  EXPECT_FALSE(ring.IsKnown(10));
  EXPECT_EQ(ring.ValueOr(9, 0.0f), 2.5f);
  int never = 0;
  // Each comparison adds 0 or 1. A shift that lowered every stamp blindly would leave -1001 in the
  // empty slots and fail the count.
  for (int k = 0; k < N; ++k) never += ring.SlotCycle(k) == -1000;
  EXPECT_EQ(never, N - 1) << "never-written slots stay never-written";
  ring.TimeShift();
  EXPECT_EQ(ring.ValueOr(8, 0.0f), 2.5f);
  // Stored at 0 (slot 0), shifted: found at -1, in slot N - 1.
  TimedDataArray<float, N> zero;
  zero.Store(0, 1.0f);
  zero.TimeShift();
  EXPECT_EQ(zero.SlotCycle(N - 1), -1);
  EXPECT_EQ(zero.ValueOr(-1, 0.0f), 1.0f);
}

TYPED_TEST(RingTest, ClearForgetsStampsAndCopiesAreDeep) {
  constexpr int N = TypeParam::value;
  TimedDataArray<std::string, N> ring;
  ring.Store(7, "seven");
  TimedDataArray<std::string, N> copy(ring);
  // Changing the source after the copy shows whether the two share storage; the assignment below
  // is tested apart from the copy constructor.
  ring.Store(7, "changed");
  EXPECT_EQ(copy.ValueOr(7, ""), "seven");
  copy = ring;
  EXPECT_EQ(copy.ValueOr(7, ""), "changed");
  ring.Clear();
  EXPECT_FALSE(ring.IsKnown(7));
  EXPECT_TRUE(copy.IsKnown(7));
}

TYPED_TEST(RingTest, StoreReadAndShiftAllocateNothing) {
  constexpr int N = TypeParam::value;
  TimedDataArray<double, N> ring;
  // Read after the ring is built, so that whatever construction allocates is left out.
  const long before = g_allocations.load();
  for (int c = 0; c < 3 * N; ++c) ring.Store(c, c);
  for (int i = 0; i < 5; ++i) ring.TimeShift();
  double sum = 0;
  // Shows that the work was real. With N = 3 the ring ends up holding 6, 7 and 8, the five shifts
  // move them to cycles 1, 2 and 3, and the sum is 21.
  for (int c = 0; c < 3 * N; ++c) sum += ring.ValueOr(c, 0.0);
  ring.StoreRef(4) = 1.0;
  EXPECT_EQ(g_allocations.load(), before);
  EXPECT_GT(sum, 0.0);
}

TEST(Ring, Of12ReadAt25AfterStoreAt13ReportsNoValue) {
  TimedDataArray<float, 12> ring;
  // 13 and 25 both give slot 1 in a ring of 12, so only the stamp tells that the stored value does
  // not belong to cycle 25.
  ring.Store(13, 1.5f);
  float out = -1.0f;
  EXPECT_FALSE(ring.Read(25, out));
  EXPECT_EQ(out, -1.0f);
  EXPECT_EQ(ring.SlotCycle(1), 13);
  EXPECT_TRUE(ring.Read(13, out));
  EXPECT_EQ(out, 1.5f);
}

// ---------------------------------------------------------------------------------------
// DoubleLinked_Soft_List
// ---------------------------------------------------------------------------------------

template <class List>
std::vector<int> Indices(const List& list) {
  std::vector<int> out;
  // Follows the links from the first node and collects node indices, not data. IsLink also accepts
  // the sentinel's index N, so the walk relies on the last node's next being -1.
  for (int i = list.First(); List::IsLink(i); i = list.Next(i)) {
    out.push_back(i);
    // Turns an endless walk over broken links into a failed comparison.
    if (out.size() > 1000) break;  // a cycle in the links
  }
  return out;
}

template <class List>
void ExpectBackLinksConsistent(const List& list) {
  // Starting at the head requires the first node to point back to the sentinel. In an empty list
  // the loop does not run, and the last check then requires the tail to equal the head.
  int prev = list.Head();
  for (int i = list.First(); List::IsLink(i); i = list.Next(i)) {
    EXPECT_EQ(list.Prev(i), prev) << i;
    prev = i;
  }
  EXPECT_EQ(list.Tail(), prev);
}

TEST(SoftList, Construction) {
  DoubleLinked_Soft_List<float, 44> list;
  EXPECT_EQ(list.Head(), 44);
  EXPECT_EQ(list.Tail(), 44);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.Empty());
  // A capacity of 44 means 45 nodes: 0 to 43 for elements and 44 for the sentinel, hence the
  // inclusive bound.
  for (int i = 0; i <= 44; ++i) {
    EXPECT_EQ(list.node(i).next, -1) << i;
    EXPECT_EQ(list.node(i).prev, -1) << i;
    EXPECT_EQ(list.Data(i), 0.0f) << i;
  }
  EXPECT_TRUE(Indices(list).empty());
  EXPECT_EQ(list.begin(), list.end());
}

TEST(SoftList, LinkTable) {
  using L = DoubleLinked_Soft_List<int, 5>;
  struct Case { int index; bool link; };
  // With N = 5 the index 5 counts as a link because it is the sentinel; 6 is the first one past
  // the nodes.
  const Case cases[] = {{-2, false}, {-1, false}, {0, true}, {4, true}, {5, true}, {6, false}, {100, false}};
  for (const auto& c : cases) EXPECT_EQ(L::IsLink(c.index), c.link) << c.index;
}

TEST(SoftList, AppendFillsNodesInOrderAndRefusesWhenFull) {
  DoubleLinked_Soft_List<int, 4> list;
  for (int v = 1; v <= 4; ++v) EXPECT_TRUE(list.Append(v * 10));
  EXPECT_FALSE(list.Append(50));
  EXPECT_EQ(Indices(list), (std::vector<int>{0, 1, 2, 3}));
  std::vector<int> values(list.begin(), list.end());
  EXPECT_EQ(values, (std::vector<int>{10, 20, 30, 40}));
  EXPECT_EQ(list.Tail(), 3);
  ExpectBackLinksConsistent(list);
}

TEST(SoftList, ChosenNodesInsertAndRemoveAsTheControlListDoes) {
  // The route crawler's control list: node index = player index, the sentinel's value
  // is the ray length, nodes kept in index order.
  DoubleLinked_Soft_List<float, 44> list;
  list.Data(list.Head()) = 125.1f;
  list.InsertAfter(list.Head(), 0);
  list.InsertAfter(0, 7);
  // The position comes from the links, not from the order of the calls: 7 was linked first, yet
  // the walk gives 0, 3, 7.
  list.InsertAfter(0, 3);  // between 0 and 7
  list.InsertAfter(7, 12);
  EXPECT_EQ(Indices(list), (std::vector<int>{0, 3, 7, 12}));
  EXPECT_EQ(list.Tail(), 12);
  ExpectBackLinksConsistent(list);

  struct Step { int remove; std::vector<int> after; int tail; };
  const Step steps[] = {
      {3, {0, 7, 12}, 12},  // middle
      {12, {0, 7}, 7},      // tail
      {0, {7}, 7},          // first
      {7, {}, 44},          // last one: empty again
  };
  // The steps build on each other: each removal works on the list the one before left, so their
  // order in the table matters.
  for (const auto& s : steps) {
    list.Remove(s.remove);
    EXPECT_EQ(Indices(list), s.after) << s.remove;
    EXPECT_EQ(list.Tail(), s.tail) << s.remove;
    ExpectBackLinksConsistent(list);
  }
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.Data(44), 125.1f);
  list.Remove(44);  // the sentinel is never removed
  EXPECT_EQ(list.Head(), 44);
}

TEST(SoftList, CleanupIsConstantTimeAndKeepsData) {
  DoubleLinked_Soft_List<int, 6> list;
  for (int v = 0; v < 5; ++v) list.Append(v + 100);
  list.cleanup();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Tail(), list.Head());
  EXPECT_EQ(list.First(), -1);
  EXPECT_TRUE(Indices(list).empty());
  // Only the links and the count are reset. Node 3 still holds 103 from the fourth Append, though
  // no walk reaches it.
  EXPECT_EQ(list.Data(3), 103) << "data stay in place";
  // Filling starts again at node 0, so 7 replaces the 100 that was left there.
  EXPECT_TRUE(list.Append(7));
  EXPECT_EQ(Indices(list), (std::vector<int>{0}));
  EXPECT_EQ(list.Data(0), 7);
}

TEST(SoftList, TraversalStopsAtAnyIndexOutsideTheNodes) {
  DoubleLinked_Soft_List<int, 3> list;
  list.Append(1);
  list.Append(2);
  // A list whose last next is -1 ends there; so would any index below 0 or above N.
  EXPECT_EQ(list.Next(list.Tail()), -1);
  EXPECT_EQ(Indices(list).size(), 2u);
}

// ---------------------------------------------------------------------------------------
// Ordered_Soft_Queue
// ---------------------------------------------------------------------------------------

struct Look {  // the look requests' order: ascending direction
  float direction = 0;
  int id = -1;
  // Compares the direction alone, so requests with equal directions are equivalent and their ids
  // reveal the order in which the queue put them.
  bool operator<(const Look& o) const { return direction < o.direction; }
};

struct Proposal {  // the proposed commands' order: highest priority first
  float priority = 0;
  int id = -1;
};
struct HigherPriorityFirst {
  // Strictly greater, as an ordering must be: equal priorities come before each other in neither
  // direction, which leaves insertion order to decide.
  bool operator()(const Proposal& a, const Proposal& b) const { return a.priority > b.priority; }
};

template <class Queue>
std::vector<int> Ids(const Queue& q) {
  std::vector<int> out;
  // The range loop follows the links, so the ids come in sorted order, whatever nodes the elements
  // occupy.
  for (const auto& e : q) out.push_back(e.id);
  return out;
}

TEST(OrderedQueue, LookRequestsWalkInDirectionOrderEqualOnesInInsertionOrder) {
  Ordered_Soft_Queue<Look, 50> q;
  EXPECT_TRUE(q.Insert({30, 1}));
  EXPECT_TRUE(q.Insert({-10, 2}));
  EXPECT_TRUE(q.Insert({30, 3}));
  EXPECT_EQ(Ids(q), (std::vector<int>{2, 1, 3}));
  // Tail gives a node index, not an id: nodes are taken in insertion order, so the third insert
  // sits in node 2.
  EXPECT_EQ(q.Tail(), 2) << "the second 30 went into node 2, after the first";
  ExpectBackLinksConsistent(q);
}

TEST(OrderedQueue, InsertionTable) {
  struct Case { std::vector<float> priorities; std::vector<int> walk; };
  // ids are the insertion positions; highest priority first, stable among equals.
  const Case cases[] = {
      {{}, {}},
      {{0.5f}, {0}},
      {{0.5f, 0.9f, 0.5f, 1.0f, 0.1f}, {3, 1, 0, 2, 4}},
      {{1, 1, 1}, {0, 1, 2}},
      {{0.1f, 0.2f, 0.3f}, {2, 1, 0}},
      {{0.3f, 0.2f, 0.1f}, {0, 1, 2}},
      {{0.2f, 0.8f, 0.8f, 0.2f, 0.8f}, {1, 2, 4, 0, 3}},
  };
  // For 0.5, 0.9, 0.5, 1.0, 0.1 the walk is 3 (1.0), 1 (0.9), then 0 and 2 (both 0.5, the earlier
  // first), then 4.
  for (const auto& c : cases) {
    Ordered_Soft_Queue<Proposal, 20, HigherPriorityFirst> q;
    for (int i = 0; i < static_cast<int>(c.priorities.size()); ++i) ASSERT_TRUE(q.Insert({c.priorities[i], i}));
    EXPECT_EQ(Ids(q), c.walk);
    EXPECT_EQ(q.Count(), static_cast<int>(c.priorities.size()));
    ExpectBackLinksConsistent(q);
  }
}

TEST(OrderedQueue, The51stLookRequestIsRefused) {
  Ordered_Soft_Queue<Look, 50> q;
  // 37 has no common factor with 360, so the 50 directions differ and arrive unsorted: -180, -143,
  // -106 and so on.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(q.Insert({static_cast<float>((i * 37) % 360 - 180), i}));
  const std::vector<int> before = Ids(q);
  // -180 would belong near the front, so the refusal depends on the count alone and no element is
  // pushed out for it.
  EXPECT_FALSE(q.Insert({-180, 99}));
  EXPECT_EQ(q.Count(), 50);
  EXPECT_EQ(Ids(q), before);
  float last = -1000;
  for (const auto& e : q) {
    EXPECT_LE(last, e.direction);
    last = e.direction;
  }
}

TEST(OrderedQueue, The21stProposedCommandIsRefusedEvenAtHigherPriority) {
  Ordered_Soft_Queue<Proposal, 20, HigherPriorityFirst> q;
  // Priorities rise from 0 to 0.19, so every insert goes to the front and id 19 ends up first.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(q.Insert({0.01f * i, i}));
  const std::vector<int> before = Ids(q);
  EXPECT_FALSE(q.Insert({5.0f, 20}));
  EXPECT_EQ(Ids(q), before);
  EXPECT_EQ(Ids(q).front(), 19);
}

TEST(OrderedQueue, AfterCleanupNodeZeroIsReused) {
  Ordered_Soft_Queue<Look, 50> q;
  q.Insert({1, 1});
  q.Insert({2, 2});
  q.Insert({3, 3});
  q.cleanup();
  EXPECT_EQ(q.Count(), 0);
  EXPECT_TRUE(Ids(q).empty());
  EXPECT_TRUE(q.Insert({10, 4}));
  EXPECT_EQ(q.First(), 0);
  EXPECT_EQ(q.Tail(), 0);
  EXPECT_EQ(Ids(q), (std::vector<int>{4}));
  // Through the base class too: cleanup is virtual.
  DoubleLinked_Soft_List<Look, 50>& base = q;
  // The call through the base type must leave the derived queue as empty as a direct call does.
  base.cleanup();
  EXPECT_TRUE(Ids(q).empty());
}

TEST(OrderedQueue, CapacityTableFillsExactlyN) {
  struct Case { int inserts; int accepted; };
  const Case cases[] = {{0, 0}, {1, 1}, {29, 29}, {30, 30}, {31, 30}, {45, 30}};
  for (const auto& c : cases) {
    Ordered_Soft_Queue<float, 30> q;
    int accepted = 0;
    // The values fall with i, so each accepted one belongs before all earlier ones. With 45
    // inserts, 45 down to 16 are taken and 15 down to 1 refused.
    for (int i = 0; i < c.inserts; ++i) accepted += q.Insert(static_cast<float>(c.inserts - i));
    EXPECT_EQ(accepted, c.accepted) << c.inserts;
    EXPECT_EQ(q.Count(), c.accepted);
  }
}

TEST(OrderedQueue, ACustomOrderObjectAndNoAllocation) {
  Ordered_Soft_Queue<float, 60, std::function<bool(float, float)>> q(
      [](float a, float b) { return a > b; });  // route angles, largest first
  q.Insert(0.0f);  // std::function may allocate once when copied; warm up
  q.cleanup();
  // Read after the warm-up, so an allocation made by the first use of the order object is not held
  // against the cycles below.
  const long before = g_allocations.load();
  for (int cycle = 0; cycle < 10; ++cycle) {
    // 181 is prime and does not divide 7919, so the 60 angles are distinct and unsorted within -90
    // to 90. They fill the queue exactly, which makes the next insert the refused one, measured as
    // well.
    for (int i = 0; i < 60; ++i) q.Insert(static_cast<float>((i * 7919) % 181 - 90));
    EXPECT_FALSE(q.Insert(1.0f));
    q.cleanup();
  }
  EXPECT_EQ(g_allocations.load(), before);
  // The last cycle ended with cleanup, so the queue is empty here. Rising input that walks out as
  // 4 to 0 shows that the order object outlived the cleanups.
  for (int i = 0; i < 5; ++i) q.Insert(static_cast<float>(i));
  std::vector<float> walk(q.begin(), q.end());
  EXPECT_EQ(walk, (std::vector<float>{4, 3, 2, 1, 0}));
}

}  // namespace
