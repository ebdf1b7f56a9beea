#pragma once

namespace threads {

// Asks the scheduler to give the calling thread short turns on its CPU. A thread with short turns
// gets the CPU soon after it wakes: its deadline comes before that of a thread deep in a long
// computation, which it interrupts for its short step instead of queueing behind it. For threads
// whose work comes in short steps between waits (network threads, request handlers). Only the
// first call of a thread does anything.
//
// A thread of another policy (real-time, idle) stays as it is, and so does every thread on a
// kernel without a per-thread turn length: the turn length only moves when a thread runs, never
// what it does, so there is no failure to report.
void AskForShortTurns();

// The kernel's default turns for the calling thread while the scope lives, then short turns again
// if it had them: for a long computation (a password hash) on a thread of short steps, so that it
// does not give up its CPU every fraction of a millisecond, while the short steps of other threads
// still interrupt it.
class DefaultTurnsScope {
 public:
  DefaultTurnsScope();
  ~DefaultTurnsScope();
  DefaultTurnsScope(const DefaultTurnsScope&) = delete;
  DefaultTurnsScope& operator=(const DefaultTurnsScope&) = delete;

 private:
  bool hadShortTurns_;
};

}  // namespace threads
