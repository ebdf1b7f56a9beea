#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace http {

// The connections open at once, HTTP and taken over alike, against a cap.
class ConnectionCount {
 public:
  explicit ConnectionCount(size_t cap) : cap_(cap) {}
  size_t Open() const { return open_.load(std::memory_order_relaxed); }

 private:
  friend class ConnectionSlot;
  const size_t cap_;
  std::atomic<size_t> open_{0};
};

// One connection's place under the cap, held while it is open and given back when destroyed.
// Holding the count keeps it alive for connections that outlive their server.
class ConnectionSlot {
 public:
  ConnectionSlot() = default;
  // A place, or an empty slot when the cap is reached.
  static ConnectionSlot Take(const std::shared_ptr<ConnectionCount>& count);
  ~ConnectionSlot() { release(); }
  ConnectionSlot(ConnectionSlot&& other) noexcept = default;
  ConnectionSlot& operator=(ConnectionSlot&& other) noexcept;

  explicit operator bool() const { return count_ != nullptr; }

 private:
  void release();
  std::shared_ptr<ConnectionCount> count_;
};

}  // namespace http
