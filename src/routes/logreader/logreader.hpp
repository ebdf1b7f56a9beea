#pragma once

#include <string_view>

#include "accounts/permissions.hpp"
#include "logs/activitylog.hpp"
#include "platform/http/http.hpp"

// The HTTP handler through which dashboards read an activity log one day at a time.
namespace routes::logreader {

class LogReader {
 public:
  LogReader(const accounts::Permissions& permissions, const logs::ActivityLog& log)
      : permissions_(permissions), log_(log) {}

  // GET /v1/log/?type=s|g&date=D-M-YYYY&lang=...: the day's entries with their texts in the
  // language, and every day that log has a file for. The read itself is logged.
  http::Response GetSystemLog(http::Request& request) const;

 private:
  const accounts::Permissions& permissions_;
  const logs::ActivityLog& log_;
};

// Day "-" month "-" year: one or two decimal digits, one or two, then exactly four. Only such a
// text may become a log file name.
bool IsLogDateParameter(std::string_view date);

}  // namespace routes::logreader
