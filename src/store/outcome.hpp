#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "logs/logfields.hpp"

namespace store {

// What a call that only writes gives back.
struct Done {};

// The answer of one repository call: its value, or the database client's error text. It must be
// looked at: a caller either acts on the failure, logs it with LogFailure (the documented way for
// most writes: the work goes on), or says with Tolerate that a failure changes nothing for it.
template <class T = Done>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
  static Outcome Failure(std::string error) { return Outcome(std::move(error), 0); }

  bool ok() const { return value_.has_value(); }
  const std::string& error() const { return error_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  // "<what>, err: <error>" on the console at error level when the call failed; true on success.
  bool LogFailure(std::string_view what) const {
    if (!ok()) logs::Error({{"error", error_}}, "{}, err: {}", what, error_);
    return ok();
  }
  // The failure is deliberately passed over: the caller goes on as it would after success.
  void Tolerate() const {}

 private:
  Outcome(std::string error, int) : error_(std::move(error)) {}

  std::optional<T> value_;
  std::string error_;
};

}  // namespace store
