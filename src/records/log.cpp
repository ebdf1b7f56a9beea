/*
 * Writes log entries and their key/value data as JSON, with times as RFC 3339 text. Both entry
 * forms send their optional data list through dataList.
 */
#include "records/log.hpp"

#include <boost/json.hpp>

namespace records {

namespace {
// The optional itself carries the difference between no list and an empty one: nullopt gives null,
// an empty vector gives [].
boost::json::value dataList(const std::optional<std::vector<LogData>>& list) {
  if (!list) return nullptr;
  return boost::json::value_from(*list);
}
}  // namespace

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const LogData& data) {
  boost::json::object object;
  object["Type"] = data.Type;
  object["Value"] = data.Value;
  out = std::move(object);
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const LogMessage& message) {
  boost::json::object object;
  object["Id"] = message.Id;
  object["Time"] = base::FormatRfc3339(message.Time);
  object["Type"] = message.Type;
  object["Messages"] = dataList(message.Messages);
  out = std::move(object);
}

// Here the data list goes under "LogData" and "Message" is a single text, whereas LogMessage puts
// its list under "Messages".
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const LogMessageResponse& response) {
  boost::json::object object;
  object["Time"] = base::FormatRfc3339(response.Time);
  object["Type"] = response.Type;
  object["Message"] = response.Message;
  object["LogData"] = dataList(response.LogData);
  out = std::move(object);
}

}  // namespace records
