/*
 * Collects write starts in a thread-local hold and runs them, without duplicates, when the hold is
 * destroyed.
 */
#include "realtime/writestarthold.hpp"

#include <algorithm>

namespace realtime {

namespace {

thread_local WriteStartHold* currentHold = nullptr;

}  // namespace

WriteStartHold::WriteStartHold() { currentHold = this; }

WriteStartHold::~WriteStartHold() {
  // Cleared first, so a Defer made from StartHeld returns false instead of growing the list being
  // walked.
  currentHold = nullptr;
  for (HeldWriteStart* start : held_) start->StartHeld();
}

bool WriteStartHold::Defer(HeldWriteStart& start) {
  if (!currentHold) return false;
  std::vector<HeldWriteStart*>& held = currentHold->held_;  // one per network thread at most
  if (std::find(held.begin(), held.end(), &start) == held.end()) held.push_back(&start);
  return true;
}

}  // namespace realtime
