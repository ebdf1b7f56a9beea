/*
 * Turns a scanner record into a JSON object for Boost.JSON, with its times as RFC 3339 text.
 */
#include "modules/structs/scanner.hpp"

#include <boost/json.hpp>

namespace structs {

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const Scanner& value) {
  // Session is part of the output, so a reply that should leave it out needs its own object.
  out = boost::json::object{{"Id", value.Id},
                            {"Session", value.Session},
                            {"Name", value.Name},
                            {"UsedByUserId", value.UsedByUserId},
                            {"UserAgent", value.UserAgent},
                            {"LastUsed", utils::FormatRfc3339(value.LastUsed)},
                            {"RegisteredAt", utils::FormatRfc3339(value.RegisteredAt)}};
}

}  // namespace structs
