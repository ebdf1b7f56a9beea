#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace workflows {

// At most a fixed number of step scripts at once; the steps beyond it wait in arrival order.
class StepSlots {
 public:
  explicit StepSlots(size_t count) : free_(count) {}

  // Waits for a free slot and takes it; false once Close was called, for those already waiting too.
  bool Acquire();
  void Release();
  // Until Open, Acquire refuses.
  void Close();
  void Open();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t free_;
  uint64_t nextTicket_ = 0;
  uint64_t serving_ = 0;  // the ticket whose turn it is
  bool closed_ = false;
};

}  // namespace workflows
