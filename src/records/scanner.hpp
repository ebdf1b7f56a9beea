#pragma once

#include <boost/json/fwd.hpp>
#include <string>

#include "base/time.hpp"

namespace records {

struct Scanner {
  std::string Id;
  std::string Session;  // the device's token; never sent to dashboards
  std::string Name;
  std::string UsedByUserId;
  std::string UserAgent;
  base::Time LastUsed = base::ZeroTime;
  base::Time RegisteredAt = base::ZeroTime;
};

// JSON with the field names as keys, in declaration order.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const Scanner& value);

}  // namespace records
