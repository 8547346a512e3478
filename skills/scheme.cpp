/*
 * Implements the life of a plan, from its predicates and data block to the per-cycle step that
 * moves it from waiting to going and finally deletes it. The waiting and going lists hold the
 * owned schemes; the active list only borrows pointers from going and is rebuilt by each Update,
 * so walk it after that call.
 */
#include "skills/scheme.h"

#include <cstdlib>

#include "worldmodel/worldmodel.h"

Scheme::Scheme() = default;

Scheme::~Scheme() { std::free(data); }

// IsActive and data keep their values, and custom CanStart or IsOver predicates must be assigned
// after this call.
void Scheme::Set(int start_cycle, int end_cycle, float prio) {
  start = start_cycle;
  end = end_cycle;
  priority = prio;
  CanStart = Default_CanStart;
  IsOver = Default_IsOver;
}

void Scheme::Set(int start_cycle, int end_cycle, float prio, void* block) {
  Set(start_cycle, end_cycle, prio);
  // Passing the block already held must not free it. Blocks are released with free, so one made by
  // new does not belong here.
  if (block != data) std::free(data);
  data = block;
}

void Scheme::SetEternal(float prio) {
  priority = prio;
  CanStart = Eternal_True;
  IsOver = Eternal_False;
  IsActive = Eternal_True;
}

void* Scheme::AllocData(std::size_t size) { return std::calloc(1, size == 0 ? 1 : size); }

bool Scheme::Default_CanStart(Scheme* s) { return wm::CurrentCycle() >= s->start; }
// The end cycle is exclusive: a plan set for 10 to 15 is already over in cycle 15.
bool Scheme::Default_IsOver(Scheme* s) { return wm::CurrentCycle() >= s->end; }
bool Scheme::Eternal_True(Scheme*) { return true; }
bool Scheme::Eternal_False(Scheme*) { return false; }

SchemeManager::~SchemeManager() {
  active.cleanup();
  for (auto* n = waiting.head; n != nullptr; n = n->next) delete n->item;
  for (auto* n = going.head; n != nullptr; n = n->next) delete n->item;
  waiting.cleanup();
  going.cleanup();
}

void SchemeManager::AddGoing(Scheme* scheme) {
  if (scheme != nullptr) going.Insert(scheme);
}

void SchemeManager::AddWaiting(Scheme* scheme) {
  if (scheme != nullptr) waiting.Insert(scheme);
}

void SchemeManager::Update(int) {
  // Emptied before any deletion, because its nodes point to schemes that may be deleted below.
  active.cleanup();
  active_cursor = nullptr;

  // Finished plans go first, with their data.
  for (auto* n = going.head; n != nullptr;) {
    if (n->item->IsOver(n->item)) {
      delete n->item;
      n = going.Remove(n);
    } else {
      n = n->next;
    }
  }
  going.cursor = going.head;

  // Waiting plans whose time has come join the going ones after the cursor; they are
  // first tested for their end in the next cycle.
  for (auto* n = waiting.head; n != nullptr;) {
    // Kept aside because Remove frees the node.
    Scheme* s = n->item;
    if (s->CanStart(s)) {
      n = waiting.Remove(n);
      going.Insert(s);
    } else {
      n = n->next;
    }
  }

  for (auto* n = going.head; n != nullptr; n = n->next) {
    if (n->item->IsActive(n->item)) active.enqueue(n->item);
  }
}

Scheme* SchemeManager::FirstActive() {
  active_cursor = active.head;
  return active_cursor != nullptr ? active_cursor->item : nullptr;
}

Scheme* SchemeManager::NextActive() {
  if (active_cursor != nullptr) active_cursor = active_cursor->next;
  return active_cursor != nullptr ? active_cursor->item : nullptr;
}
