#include "platform/threads/timeslice.hpp"

#include "platform/threads/schedattributes.hpp"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace threads {

namespace {

// Long enough for a step that parses a request or waits on a database round trip, short enough to
// interrupt a hash at once; the kernel takes 0.1 ms to 100 ms.
constexpr std::chrono::nanoseconds shortTurn = std::chrono::microseconds{200};

thread_local bool hasShortTurns = false;

// Whether the calling thread now has turns of that length.
bool setTurn(std::chrono::nanoseconds turn) {
  SchedAttributes attributes;
  if (syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0) return false;
  if (attributes.policy != SCHED_OTHER && attributes.policy != SCHED_BATCH) return false;
  attributes.runtime = static_cast<std::uint64_t>(turn.count());
  // Policy and nice value stay as they were read.
  attributes.flags = 0;
  return syscall(SYS_sched_setattr, 0, &attributes, 0) == 0;
}

}  // namespace

void AskForShortTurns() {
  if (!hasShortTurns) hasShortTurns = setTurn(shortTurn);
}

DefaultTurnsScope::DefaultTurnsScope() : hadShortTurns_(hasShortTurns) {
  if (hadShortTurns_) hasShortTurns = !setTurn(std::chrono::nanoseconds{0});
}

DefaultTurnsScope::~DefaultTurnsScope() {
  if (hadShortTurns_) AskForShortTurns();
}

}  // namespace threads
