/*
 * Deletes log days and published files past their limits, once on the caller's thread and then
 * every 24 hours on a background thread. The mutex guards only the stop flag, which ends the wait
 * early.
 */
#include "app/retention.hpp"

#include <chrono>

#include "logs/logdates.hpp"
#include "logs/logretention.hpp"
#include "workflows/publishedretention.hpp"

namespace app {

namespace {

constexpr std::chrono::hours kSweepPeriod{24};

}  // namespace

void Retention::Sweep() const {
  const base::Time now = clock_.Now();
  if (unsigned days = settings_.LogRetentionDays) {
    // A day file goes once every entry in it is older than the limit: today and the days before
    // it stay.
    std::chrono::year_month_day firstKept{std::chrono::sys_days(logs::LocalDate(now)) - std::chrono::days(days)};
    // With a limit of 7 on 10 May, firstKept is 3 May in local time.
    logs::RemoveLogDaysBefore(settings_.FolderPaths.LogsSystem, firstKept);
    logs::RemoveLogDaysBefore(settings_.FolderPaths.LogsGroupTasks, firstKept);
  }
  // The cut-off here is a moment, not a day boundary.
  if (unsigned days = settings_.PublishedFilesRetentionDays)
    workflows::RemovePublishedFilesBefore(settings_.FolderPaths.PublicStatic + "grouptasks/",
                                          now - std::chrono::days(days));
}

void Retention::Start() {
  if (!settings_.LogRetentionDays && !settings_.PublishedFilesRetentionDays) return;
  Sweep();
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    // False means a full period passed; spurious wake-ups keep waiting.
    while (!wake_.wait_for(lock, kSweepPeriod, [this] { return stopping_; })) {
      // Unlocked so that Stop can set the flag during a sweep; its join still waits for that
      // sweep.
      lock.unlock();
      Sweep();
      lock.lock();
    }
  });
}

void Retention::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Not joinable when Start made no thread or an earlier Stop joined it.
  if (thread_.joinable()) thread_.join();
}

}  // namespace app
