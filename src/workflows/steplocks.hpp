#pragma once

#include "base/time.hpp"

namespace workflows {

// Starts the lock-expiry loop on a thread of its own: every second it ends the step locks whose
// holder has been silent for longer than the limit. Called once at start-up; the loop runs until
// the process ends.
void StartUnlockLockedGroupTaskStepsTicker();

// One tick at `now`: removes every expired lock and announces each (command 17) to every dashboard.
void UnlockExpiredLockedGroupTaskSteps(base::Time now);

}  // namespace workflows
