/*
 * Converts users, their sessions and their API keys to JSON objects with RFC 3339 times. The
 * conversions copy the records in full and filter nothing, so what a recipient may see has to be
 * decided before or after calling them.
 */
#include "records/user.hpp"

#include <boost/json.hpp>

namespace records {

// Password is written like any other field; a caller that must not pass it on has to blank it in
// the record or erase the key.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const User& value) {
  out = boost::json::object{{"Id", value.Id},
                            {"RoleId", value.RoleId},
                            {"Avatar", value.Avatar},
                            {"Username", value.Username},
                            {"Email", value.Email},
                            {"Password", value.Password},
                            {"Deactivated", value.Deactivated},
                            {"LastOnline", base::FormatRfc3339(value.LastOnline)},
                            {"UpdatedAt", base::FormatRfc3339(value.UpdatedAt)},
                            {"CreatedAt", base::FormatRfc3339(value.CreatedAt)}};
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const UserSession& value) {
  out = boost::json::object{{"Id", value.Id},
                            {"IdForDeletion", value.IdForDeletion},
                            {"UserId", value.UserId},
                            {"UserAgent", value.UserAgent},
                            {"LastUsed", base::FormatRfc3339(value.LastUsed)},
                            {"ExpiresAt", base::FormatRfc3339(value.ExpiresAt)}};
}

// Token is part of the output. UsageCount stays an unsigned 64-bit number, which readers that hold
// numbers as doubles, such as JavaScript, represent exactly only up to 2^53.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const UserApiKey& value) {
  out = boost::json::object{{"Id", value.Id},
                            {"Token", value.Token},
                            {"UserId", value.UserId},
                            {"Name", value.Name},
                            {"UsageCount", value.UsageCount},
                            {"CreatedAt", base::FormatRfc3339(value.CreatedAt)},
                            {"LastUsed", base::FormatRfc3339(value.LastUsed)}};
}

}  // namespace records
