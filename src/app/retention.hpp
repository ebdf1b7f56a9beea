#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/clock.hpp"
#include "settings/settings.hpp"

namespace app {

// Keeps activity-log days and published step files for the days the settings give (0: forever):
// what is older is removed at start and then once a day, on a thread of its own because walking
// folders must not hold a network thread.
class Retention {
 public:
  Retention(const settings::Settings& settings, const base::Clock& clock) : settings_(settings), clock_(clock) {}
  ~Retention() { Stop(); }
  Retention(const Retention&) = delete;
  Retention& operator=(const Retention&) = delete;

  // Removes what is older than the limits now.
  void Sweep() const;

  // Sweeps at once, then daily until Stop; nothing when both limits are 0.
  void Start();
  void Stop();

 private:
  const settings::Settings& settings_;
  const base::Clock& clock_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace app
