/*
 * Converts a scanner record to JSON with its times as RFC 3339 text. Session is included, so code
 * preparing data for dashboards has to clear or remove it.
 */
#include "records/scanner.hpp"

#include <boost/json.hpp>

namespace records {

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const Scanner& value) {
  out = boost::json::object{{"Id", value.Id},
                            {"Session", value.Session},
                            {"Name", value.Name},
                            {"UsedByUserId", value.UsedByUserId},
                            {"UserAgent", value.UserAgent},
                            {"LastUsed", base::FormatRfc3339(value.LastUsed)},
                            {"RegisteredAt", base::FormatRfc3339(value.RegisteredAt)}};
}

}  // namespace records
