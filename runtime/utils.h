// Cycle-stamped rings and fixed-capacity queues.
//
// Three small templates that let the per-cycle code run without allocation:
//
// - TimedDataArray<T, N>: a ring of N values, each stamped with the cycle it belongs to.
//   The slot of cycle c is c modulo N (folded into 0 .. N - 1 for negative cycles); a
//   read at cycle c is valid only when the slot of c carries the stamp c.
// - DoubleLinked_Soft_List<T, N>: a doubly linked list over a fixed array of N + 1 nodes
//   linked by index; node N is the sentinel (the head).
// - Ordered_Soft_Queue<T, N, Before>: the list kept in order on insertion; it refuses
//   insertions when full and is emptied, in constant time, by cleanup().
//
// Storage is allocated once, at construction; afterwards every operation only
// overwrites slots and relinks indices. None of them is thread-safe: the owner keeps
// the stopped-clock TimeShift (receive thread) and its own use apart.
#ifndef RUNTIME_UTILS_H
#define RUNTIME_UTILS_H

#include <cstddef>
#include <functional>
#include <iterator>
#include <utility>

// ---------------------------------------------------------------------------------------
// TimedDataArray<T, N>
// ---------------------------------------------------------------------------------------

template <class T, int N>
class TimedDataArray {
  static_assert(N >= 1, "a TimedDataArray needs at least one slot");

 public:
  // The stamp of a slot that has never been written. Cycle -1000 is therefore reserved:
  // a value stored at cycle -1000 can never be read back as valid.
  static constexpr int kNever = -1000;
  static constexpr int kSlots = N;

  // Allocates the N values (default-constructed); every slot's stamp is kNever.
  TimedDataArray() {
    for (int k = 0; k < N; ++k) {
      data_[k] = new T();
      cycle_[k] = kNever;
    }
  }
  ~TimedDataArray() {
    for (int k = 0; k < N; ++k) delete data_[k];
  }
  TimedDataArray(const TimedDataArray& other) {
    for (int k = 0; k < N; ++k) {
      data_[k] = new T(*other.data_[k]);
      cycle_[k] = other.cycle_[k];
    }
  }
  // Copies values and stamps slot by slot; allocates nothing.
  TimedDataArray& operator=(const TimedDataArray& other) {
    if (this != &other) {
      for (int k = 0; k < N; ++k) {
        *data_[k] = *other.data_[k];
        cycle_[k] = other.cycle_[k];
      }
    }
    return *this;
  }

  // The slot of a cycle: c modulo N, in 0 .. N - 1 also for negative cycles.
  static int Slot(int cycle) {
    int s = cycle % N;
    return s < 0 ? s + N : s;
  }

  // Store at cycle c: the value goes into the slot of c, whose stamp becomes c
  // (whatever cycle it held).
  void Store(int cycle, const T& value) {
    const int s = Slot(cycle);
    *data_[s] = value;
    cycle_[s] = cycle;
  }
  // Stamps the slot of c with c and returns its value for writing in place (the value
  // left there by an earlier cycle stays until overwritten).
  T& StoreRef(int cycle) {
    const int s = Slot(cycle);
    cycle_[s] = cycle;
    return *data_[s];
  }

  // Whether the slot of c carries the stamp c (and has been written).
  bool IsKnown(int cycle) const {
    const int s = Slot(cycle);
    return cycle_[s] == cycle && cycle != kNever;
  }
  // Read at cycle c: copies the value into out and returns true when it is valid;
  // otherwise returns false and leaves out alone (the caller uses its own fallback).
  bool Read(int cycle, T& out) const {
    if (!IsKnown(cycle)) return false;
    out = *data_[Slot(cycle)];
    return true;
  }
  // The value stored for cycle c, or the fallback when there is none.
  T ValueOr(int cycle, const T& fallback) const {
    return IsKnown(cycle) ? *data_[Slot(cycle)] : fallback;
  }
  // The value in the slot of c, whatever its stamp (check IsKnown first).
  T& At(int cycle) { return *data_[Slot(cycle)]; }
  const T& At(int cycle) const { return *data_[Slot(cycle)]; }

  // Raw slot access, for owners that walk all slots (k in 0 .. N - 1).
  int SlotCycle(int slot) const { return cycle_[slot]; }
  T& SlotData(int slot) { return *data_[slot]; }
  const T& SlotData(int slot) const { return *data_[slot]; }

  // The slot of c back to kNever when it holds c (a slot of another cycle stays).
  void Forget(int cycle) {
    if (IsKnown(cycle)) cycle_[Slot(cycle)] = kNever;
  }
  // Every slot's stamp back to kNever (the values stay in place).
  void Clear() {
    for (int k = 0; k < N; ++k) cycle_[k] = kNever;
  }

  // The stopped-clock shift: slot k takes over the contents of slot k + 1,
  // the last slot those of slot 0, and each moved stamp decreases by one; so a value
  // stored for cycle c is found afterwards at cycle c - 1, in the slot of c - 1. A
  // never-written slot stays never-written (its stamp stays kNever). Only the value
  // pointers move: nothing is copied or allocated.
  void TimeShift() {
    T* first_data = data_[0];
    const int first_cycle = cycle_[0];
    for (int k = 0; k + 1 < N; ++k) {
      data_[k] = data_[k + 1];
      cycle_[k] = Shifted(cycle_[k + 1]);
    }
    data_[N - 1] = first_data;
    cycle_[N - 1] = Shifted(first_cycle);
  }

 private:
  static int Shifted(int cycle) { return cycle == kNever ? kNever : cycle - 1; }

  T* data_[N];
  int cycle_[N];
};

// ---------------------------------------------------------------------------------------
// DoubleLinked_Soft_List<T, N>
// ---------------------------------------------------------------------------------------

template <class T, int N>
class DoubleLinked_Soft_List {
  static_assert(N >= 1, "a DoubleLinked_Soft_List needs at least one node");

 public:
  struct Node {
    int next = -1;
    int prev = -1;
    T data{};
  };

  static constexpr int kCapacity = N;
  static constexpr int kSentinel = N;

  // Every node's next and prev -1, every data default-constructed, head = tail = N,
  // count 0.
  DoubleLinked_Soft_List() = default;
  virtual ~DoubleLinked_Soft_List() = default;
  DoubleLinked_Soft_List(const DoubleLinked_Soft_List&) = default;
  DoubleLinked_Soft_List& operator=(const DoubleLinked_Soft_List&) = default;

  // Empties the list in constant time: the sentinel's next becomes -1, count 0,
  // tail = head. The data stay in place and are overwritten by later insertions.
  virtual void cleanup() {
    nodes_[head_].next = -1;
    count_ = 0;
    tail_ = head_;
  }

  // A node index from 0 to N is a link; anything else ends the list.
  static bool IsLink(int index) { return index >= 0 && index <= N; }

  int Head() const { return head_; }    // the sentinel's index, N
  int Tail() const { return tail_; }    // the last node in the list; N while empty
  int Count() const { return count_; }  // nodes handed out since cleanup = next free node
  bool Full() const { return count_ >= N; }
  bool Empty() const { return !IsLink(nodes_[head_].next); }

  // The first node after the sentinel (not a link while the list is empty).
  int First() const { return nodes_[head_].next; }
  int Next(int index) const { return nodes_[index].next; }
  int Prev(int index) const { return nodes_[index].prev; }

  // A node's data; index N is the sentinel, whose data the owner may use too.
  T& Data(int index) { return nodes_[index].data; }
  const T& Data(int index) const { return nodes_[index].data; }
  T& operator[](int index) { return nodes_[index].data; }
  const T& operator[](int index) const { return nodes_[index].data; }
  const Node& node(int index) const { return nodes_[index]; }

  // Links node (0 .. N - 1, not already in the list) right after the node at (a node
  // in the list, or the sentinel). When at is the tail, node becomes the tail (its next
  // -1). Does not touch count: owners that pick node indices themselves (node index =
  // player index) use this with Remove.
  void InsertAfter(int at, int node) {
    const int after = nodes_[at].next;
    nodes_[node].prev = at;
    nodes_[at].next = node;
    if (at == tail_ || !IsLink(after)) {
      nodes_[node].next = -1;
      tail_ = node;
    } else {
      nodes_[node].next = after;
      nodes_[after].prev = node;
    }
  }

  // Unlinks a node that is in the list (not the sentinel). Its data stay in place.
  void Remove(int node) {
    if (node == head_ || !IsLink(node)) return;
    const int before = nodes_[node].prev;
    const int after = nodes_[node].next;
    if (IsLink(before)) nodes_[before].next = after;
    if (IsLink(after)) {
      nodes_[after].prev = before;
    } else {
      tail_ = IsLink(before) ? before : head_;
    }
    nodes_[node].next = -1;
    nodes_[node].prev = -1;
  }

  // Writes the element into the next free node (node count) and links it at the tail.
  // Refused (false, nothing changes) once N nodes have been handed out.
  bool Append(const T& element) {
    if (count_ >= N) return false;
    const int node = count_;
    nodes_[node].data = element;
    InsertAfter(tail_, node);
    ++count_;
    return true;
  }

  // Walks the data in list order: for (T& x : list).
  template <class List, class Ref>
  class BasicIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::remove_reference_t<Ref>*;
    using reference = Ref;
    BasicIterator(List* list, int index) : list_(list), index_(IsLink(index) ? index : -1) {}
    Ref operator*() const { return list_->nodes_[index_].data; }
    pointer operator->() const { return &list_->nodes_[index_].data; }
    BasicIterator& operator++() {
      const int next = list_->nodes_[index_].next;
      index_ = IsLink(next) ? next : -1;
      return *this;
    }
    BasicIterator operator++(int) {
      BasicIterator old = *this;
      ++*this;
      return old;
    }
    int index() const { return index_; }
    bool operator==(const BasicIterator& o) const { return index_ == o.index_; }
    bool operator!=(const BasicIterator& o) const { return index_ != o.index_; }

   private:
    List* list_;
    int index_;
  };
  using iterator = BasicIterator<DoubleLinked_Soft_List, T&>;
  using const_iterator = BasicIterator<const DoubleLinked_Soft_List, const T&>;
  iterator begin() { return iterator(this, First()); }
  iterator end() { return iterator(this, -1); }
  const_iterator begin() const { return const_iterator(this, First()); }
  const_iterator end() const { return const_iterator(this, -1); }

 protected:
  Node nodes_[N + 1];
  int count_ = 0;
  int head_ = N;
  int tail_ = N;
};

// ---------------------------------------------------------------------------------------
// Ordered_Soft_Queue<T, N, Before>
// ---------------------------------------------------------------------------------------

// Before(a, b) is true when a comes before b in the queue's order (by default a < b,
// ascending). A new element goes after every element that does not come after it, so
// equal elements stay in the order of insertion. Queues ordered highest first pass a
// Before that compares with '>' (or give T an operator< that means "ranks higher").
template <class T, int N, class Before = std::less<T>>
class Ordered_Soft_Queue : public DoubleLinked_Soft_List<T, N> {
  using Base = DoubleLinked_Soft_List<T, N>;

 public:
  Ordered_Soft_Queue() = default;
  explicit Ordered_Soft_Queue(Before before) : before_(std::move(before)) {}

  // Same behaviour as the list's.
  void cleanup() override { Base::cleanup(); }

  // Ordered insertion: refused (false, nothing changes) when count has reached N;
  // otherwise the element is written into node count and linked after the last node
  // whose element does not come after it. One walk of the list; no allocation.
  bool Insert(const T& element) {
    if (this->count_ >= N) return false;
    const int node = this->count_;
    this->nodes_[node].data = element;
    int at = this->head_;
    for (;;) {
      const int next = this->nodes_[at].next;
      if (!Base::IsLink(next) || before_(element, this->nodes_[next].data)) break;
      at = next;
    }
    Base::InsertAfter(at, node);
    ++this->count_;
    return true;
  }

 private:
  // The plain list's tail append would break the order: not offered here.
  using Base::Append;
  using Base::InsertAfter;
  using Base::Remove;

  Before before_{};
};

#endif
