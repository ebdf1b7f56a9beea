#pragma once

#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace hub {

// Hands a piece of blocking work to another thread (the handler pool). Work it never runs (after
// the pool stopped) is fine: the caller does what no helper took.
using PostWork = std::function<void(std::function<void()>)>;

// Runs work(0) .. work(count - 1) at once on the calling thread and on up to `helpers` posted
// helpers, and returns their results in index order. Each index is claimed by one thread; the
// caller claims what no helper has started, so a busy pool only costs speed. A piece that throws
// gives no result (logged). The wait for pieces still running on helpers is bounded by `limit`:
// a piece not done by then gives no result (logged) and finishes unseen, which is why `work` must
// own what it reads.
template <class Result>
std::vector<std::optional<Result>> RunInParallel(size_t count, std::function<Result(size_t)> work, const PostWork& post,
                                                 size_t helpers, std::chrono::milliseconds limit) {
  struct Shared {
    std::function<Result(size_t)> work;
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<Result>> results;
    std::vector<bool> finished;
    size_t finishedCount = 0;

    std::optional<Result> attempt(size_t index) {
      try {
        return work(index);
      } catch (const std::exception& e) {
        spdlog::error("Failed to handle a ws event, err: {}", e.what());
        return std::nullopt;
      }
    }
    void runClaimed() {
      for (size_t index; (index = next.fetch_add(1)) < results.size();) {
        std::optional<Result> result = attempt(index);
        {
          std::lock_guard lock(mutex);
          results[index] = std::move(result);
          finished[index] = true;
          ++finishedCount;
        }
        changed.notify_all();
      }
    }
  };
  auto shared = std::make_shared<Shared>();
  shared->work = std::move(work);
  shared->results.resize(count);
  shared->finished.resize(count);
  for (size_t i = 0; i + 1 < count && i < helpers; ++i) post([shared] { shared->runClaimed(); });
  shared->runClaimed();

  std::unique_lock lock(shared->mutex);
  shared->changed.wait_for(lock, limit, [&] { return shared->finishedCount == count; });
  std::vector<std::optional<Result>> results(count);
  for (size_t index = 0; index < count; ++index)
    if (shared->finished[index]) results[index] = std::move(shared->results[index]);
  if (shared->finishedCount < count)
    spdlog::error("Failed to handle a ws event, err: {} of {} pieces still running after {} ms",
                  count - shared->finishedCount, count, limit.count());
  return results;
}

}  // namespace hub
