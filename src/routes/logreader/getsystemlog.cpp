/*
 * Answers one day of an activity log together with the list of days that can be asked for. The
 * query is checked before the permission, so a malformed request gets 400 whoever sends it. The
 * type then decides three things together: the permission needed, the name written to the log and
 * the log that is read.
 */
#include <boost/json.hpp>

#include "base/permissionids.hpp"
#include "base/utils.hpp"
#include "routes/caller.hpp"
#include "routes/logreader/logreader.hpp"

namespace routes::logreader {

namespace {

bool isDigits(std::string_view text, size_t minCount, size_t maxCount) {
  // An empty text has no non-digit either, so it is minCount that keeps empty parts out.
  return text.size() >= minCount && text.size() <= maxCount &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A missing parameter and an empty one look the same to the caller, which refuses both.
std::string queryText(const http::Request& request, std::string_view name) { return request.Query(name).value_or(""); }

}  // namespace

bool IsLogDateParameter(std::string_view date) {
  const size_t first = date.find('-');
  if (first == std::string_view::npos) return false;
  const size_t second = date.find('-', first + 1);
  if (second == std::string_view::npos) return false;
  const std::string_view day = date.substr(0, first);
  const std::string_view month = date.substr(first + 1, second - first - 1);
  // The year takes all that follows the second dash, so "1-2-2024" passes, while "1-2-2024-5"
  // leaves "2024-5" and fails the four-digit test.
  const std::string_view year = date.substr(second + 1);
  return isDigits(day, 1, 2) && isDigits(month, 1, 2) && isDigits(year, 4, 4);
}

http::Response LogReader::GetSystemLog(http::Request& request) const {
  const std::string type = queryText(request, "type");
  const std::string date = queryText(request, "date");
  const std::string lang = queryText(request, "lang");
  if (type.empty() || date.empty() || lang.empty()) return http::Response::Status(400);
  if (type != "s" && type != "g") return http::Response::Status(400);
  if (!IsLogDateParameter(date)) return http::Response::Status(400);

  const bool system = type == "s";
  const std::string& userId = CallerOf<CallingUser>(request).userId;
  if (!permissions_.HasPermission(userId,
                                  system ? base::permission::kReadSystemLog : base::permission::kGroupTasksHistory)) {
    return http::Response::Status(401);
  }

  // Written before the day is read, so reading today's system log shows this very read.
  log_.Add(logs::SystemEntry::LogRead,
           {{"userId", userId}, {"logType", system ? "System" : "Group Tasks"}, {"logDate", date}});

  const logs::Log log = system ? logs::Log::System : logs::Log::GroupTasks;
  boost::json::object answer;
  if (auto entries = log_.Read(log, date, lang)) {
    answer["Logs"] = boost::json::value_from(*entries);
  } else {
    // A day without entries to read is still a 200, with null under "Logs" and the list of days
    // filled in.
    answer["Logs"] = nullptr;
  }
  answer["Dates"] = boost::json::value_from(log_.Dates(log));
  return http::Response::Json(200, base::MarshalJson(answer));
}

}  // namespace routes::logreader
