#include "workflows/steplocks.hpp"

#include <boost/json.hpp>
#include <chrono>
#include <thread>

#include "base/globals.hpp"
#include "realtime/delivery.hpp"
#include "workflows/lockedgrouptasksteps.hpp"

namespace workflows {

void UnlockExpiredLockedGroupTaskSteps(base::Time now) {
  for (const auto& lock : workflows::RemoveExpiredLockedGroupTaskSteps(now))
    realtime::BroadcastMessage(
        {base::SentCmd::TaskUnlocked,
         boost::json::object{{"GroupTaskId", lock.GroupTaskId}, {"Step", lock.Step}, {"RememberId", lock.RememberId}}});
}

void StartUnlockLockedGroupTaskStepsTicker() {
  std::thread([] {
    // Ticks on the steady clock, so a change of the wall clock neither stops nor races the loop;
    // the lock ages themselves are wall-clock times, as the locks carry them.
    auto next = std::chrono::steady_clock::now();
    for (;;) {
      next += std::chrono::seconds{1};
      std::this_thread::sleep_until(next);
      UnlockExpiredLockedGroupTaskSteps(base::Now());
    }
  }).detach();
}

}  // namespace workflows
