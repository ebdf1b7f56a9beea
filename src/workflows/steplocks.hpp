#pragma once

#include <memory>

#include "base/clock.hpp"
#include "platform/http/server.hpp"
#include "realtime/delivery.hpp"
#include "workflows/lockedgrouptasksteps.hpp"

namespace workflows {

// Ends the step locks whose holder has been silent for longer than the limit: every second, on a
// timer of the HTTP server's network threads.
class StepLockTicker {
 public:
  StepLockTicker(http::Server& server, StepLocks& stepLocks, const realtime::Delivery& delivery,
                 const base::Clock& clock)
      : server_(server), stepLocks_(stepLocks), delivery_(delivery), clock_(clock) {}

  void Start();
  void Stop();

  // One tick: removes every lock expired by the clock's now and announces each (command 17) to
  // every dashboard. Never blocks.
  void Tick() const;

 private:
  http::Server& server_;
  StepLocks& stepLocks_;
  const realtime::Delivery& delivery_;
  const base::Clock& clock_;
  std::unique_ptr<http::RepeatingTimer> timer_;
};

}  // namespace workflows
