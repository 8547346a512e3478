// Plans that span several cycles, and their owner.
//
// A Scheme states when it may start, when it is over and whether it takes part in the
// current cycle, as three replaceable predicates, with a priority and a data block that
// it owns. A SchemeManager owns the schemes handed to it: each cycle it deletes those
// that are over, starts the waiting ones whose time has come and lists the active ones
// by descending priority for its owner to run.
#ifndef SKILLS_SCHEME_H
#define SKILLS_SCHEME_H

#include <cstddef>

class Scheme;
typedef bool (*SchemePredicate)(Scheme*);

class Scheme {
 public:
  Scheme();
  // Frees the data block.
  virtual ~Scheme();
  Scheme(const Scheme&) = delete;
  Scheme& operator=(const Scheme&) = delete;

  // A plan from start until the cycle end, with the default start and end tests.
  void Set(int start, int end, float priority);
  // The same, taking over a data block made by AllocData.
  void Set(int start, int end, float priority, void* data);
  // A plan that is always started and never over, and active.
  void SetEternal(float priority);

  // A zeroed block of the given size for the data field; the scheme frees it.
  static void* AllocData(std::size_t size);

  static bool Default_CanStart(Scheme* s);  // the current cycle has reached start
  static bool Default_IsOver(Scheme* s);    // the current cycle has reached end
  static bool Eternal_True(Scheme* s);
  static bool Eternal_False(Scheme* s);

  int start = 0;
  int end = 0;
  void* data = nullptr;  // owned; made by AllocData
  float priority = 0.0f;
  SchemePredicate CanStart = Default_CanStart;
  SchemePredicate IsOver = Default_IsOver;
  SchemePredicate IsActive = Eternal_True;
};

// A singly linked list of nodes {item, next}; enqueue appends at the tail.
template <class T>
class List {
 public:
  struct Node {
    T item;
    Node* next;
  };

  List() = default;
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  virtual ~List() { cleanup(); }

  virtual void enqueue(T item) {
    Node* node = new Node{item, nullptr};
    Node** at = &head;
    while (*at != nullptr) at = &(*at)->next;
    *at = node;
  }
  // Frees every node (not what the items point to).
  virtual void cleanup() {
    while (head != nullptr) {
      Node* next = head->next;
      delete head;
      head = next;
    }
  }
  bool empty() const { return head == nullptr; }

  Node* head = nullptr;
};

// A list of pointers kept by descending priority of what they point to: a new item goes
// before the first node whose priority is less than or equal to its own, so of equal
// priorities the one enqueued later stands first.
template <class T>
class OrderedPointList : public List<T> {
 public:
  using Node = typename List<T>::Node;
  void enqueue(T item) override {
    Node** at = &this->head;
    while (*at != nullptr && (*at)->item->priority > item->priority) at = &(*at)->next;
    *at = new Node{item, *at};
  }
};

// A doubly linked list of nodes {item, next, previous} with a head and a cursor.
template <class T>
class BiList {
 public:
  struct Node {
    T item;
    Node* next;
    Node* prev;
  };

  BiList() = default;
  BiList(const BiList&) = delete;
  BiList& operator=(const BiList&) = delete;
  virtual ~BiList() { cleanup(); }

  // Inserts right after the cursor (at the head when the cursor is unset, as the head
  // when the list is empty); the new node becomes the cursor.
  virtual void Insert(T item) {
    Node* node = new Node{item, nullptr, nullptr};
    if (cursor == nullptr) {
      node->next = head;
      if (head != nullptr) head->prev = node;
      head = node;
    } else {
      node->prev = cursor;
      node->next = cursor->next;
      if (cursor->next != nullptr) cursor->next->prev = node;
      cursor->next = node;
    }
    cursor = node;
  }
  // Unlinks and frees a node; returns the node that followed it. The cursor, when it
  // stood on the node, moves to its predecessor.
  Node* Remove(Node* node) {
    Node* next = node->next;
    if (node->prev != nullptr) node->prev->next = next; else head = next;
    if (next != nullptr) next->prev = node->prev;
    if (cursor == node) cursor = node->prev;
    delete node;
    return next;
  }
  virtual void cleanup() {
    while (head != nullptr) {
      Node* next = head->next;
      delete head;
      head = next;
    }
    cursor = nullptr;
  }
  bool empty() const { return head == nullptr; }

  Node* head = nullptr;
  Node* cursor = nullptr;
};

class SchemeManager {
 public:
  SchemeManager() = default;
  // Deletes every scheme it still owns.
  ~SchemeManager();
  SchemeManager(const SchemeManager&) = delete;
  SchemeManager& operator=(const SchemeManager&) = delete;

  // Hands a started scheme over to the manager, which owns it from then on.
  void AddGoing(Scheme* scheme);
  // Hands over a scheme that waits until its CanStart holds.
  void AddWaiting(Scheme* scheme);

  // The per-cycle step; the argument is not used.
  void Update(int cycle = 0);

  // Walking the active list, highest priority first: FirstActive, then NextActive until
  // it gives null.
  Scheme* FirstActive();
  Scheme* NextActive();

  bool HasGoing() const { return !going.empty(); }
  bool HasWaiting() const { return !waiting.empty(); }

 private:
  BiList<Scheme*> waiting;
  BiList<Scheme*> going;
  OrderedPointList<Scheme*> active;
  List<Scheme*>::Node* active_cursor = nullptr;
};

#endif
