#include "workflows/steplocks.hpp"

#include <boost/json.hpp>
#include <chrono>

#include "base/globals.hpp"

namespace workflows {

void StepLockTicker::Start() {
  // The timer keeps a steady pace, so a change of the wall clock neither stops nor races it; the
  // lock ages themselves are wall-clock times, as the locks carry them.
  timer_ = server_.Every(std::chrono::seconds{1}, [this] { Tick(); });
}

void StepLockTicker::Stop() { timer_.reset(); }

void StepLockTicker::Tick() const {
  for (const auto& lock : stepLocks_.RemoveExpired(clock_.Now()))
    delivery_.BroadcastMessage(
        {base::SentCmd::TaskUnlocked,
         boost::json::object{{"GroupTaskId", lock.GroupTaskId}, {"Step", lock.Step}, {"RememberId", lock.RememberId}}});
}

}  // namespace workflows
