#pragma once

#include <string>

#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "store/scannersrepository.hpp"

namespace devices {

// Taking a handheld scanner into use from the dashboard and releasing it again. A scanner has
// at most one user, who receives its scan results.
class Scanners {
 public:
  Scanners(store::ScannersRepository& scanners, const realtime::Delivery& delivery, const logs::ActivityLog& log)
      : scanners_(scanners), delivery_(delivery), log_(log) {}

  // Commands 15 (the sender's id) and 16 (empty text, which frees the scanner). Taking a scanner
  // that someone else uses takes it over; whoever may use scanners may release any of them.
  void SetUser(const std::string& userId, const std::string& scannerId) const;

 private:
  store::ScannersRepository& scanners_;
  const realtime::Delivery& delivery_;
  const logs::ActivityLog& log_;
};

}  // namespace devices
