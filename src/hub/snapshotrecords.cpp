/*
 * Turns the initial state into JSON text in two halves. Small records become boost::json trees
 * through tag_invoke, while the long lists go record by record straight into a JsonWriter. The
 * shared half is made first and passed as text to the encoder, which puts one user's object in
 * front of it. A value that cannot be written yields an empty text or a null frame instead of an
 * exception.
 */
#include "hub/snapshotrecords.hpp"

#include <boost/json.hpp>

#include "base/jsonwriter.hpp"
#include "base/utils.hpp"
#include "realtime/jsonlists.hpp"

namespace hub {

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const UserData& value) {
  // The object keeps insertion order, so the order here is the order on the wire. A user with no
  // permissions and an empty key list gets "Permissions":null but "ApiKeys":[].
  out = boost::json::object{{"Id", value.Id},
                            {"RoleId", value.RoleId},
                            {"Username", value.Username},
                            {"Email", value.Email},
                            {"Sessions", realtime::elementList(value.Sessions)},
                            {"Permissions", realtime::elementList(value.Permissions)},
                            {"ApiKeys", realtime::queriedList(value.ApiKeys)}};
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const AllUsers& value) {
  out = boost::json::object{{"Id", value.Id},
                            {"RoleId", value.RoleId},
                            {"Avatar", value.Avatar},
                            {"Username", value.Username},
                            {"ConnectionStatus", value.ConnectionStatus},
                            {"Deactivated", value.Deactivated},
                            {"LastOnline", base::FormatRfc3339(value.LastOnline)}};
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const RolePermissions& value) {
  out = boost::json::object{{"RoleId", value.RoleId}, {"Permissions", realtime::elementList(value.Permissions)}};
}

namespace {

// The type of the visited field picks the overload, so a record with a field of another type may
// need one more here.
void writeField(base::JsonWriter& writer, const std::string& text) { writer.String(text); }
void writeField(base::JsonWriter& writer, uint8_t number) { writer.Uint(number); }
void writeField(base::JsonWriter& writer, base::Time time) { writer.String(base::FormatRfc3339(time)); }

template <class Record>
void writeRecord(base::JsonWriter& writer, const Record& record) {
  writer.BeginObject();
  records::VisitWireFields(record, [&](std::string_view key, const auto& field) {
    writer.Key(key);
    writeField(writer, field);
  });
  writer.EndObject();
}

// As realtime::queriedList writes it, record by record.
template <class Record>
void writeQueriedList(base::JsonWriter& writer, const std::optional<std::vector<Record>>& list) {
  if (!list) {
    writer.Null();
    return;
  }
  writer.BeginArray();
  for (const Record& record : *list) writeRecord(writer, record);
  writer.EndArray();
}

// The same for steps written as they are read; what a failed read had written gives way to null.
void writeStreamedSteps(base::JsonWriter& writer, const StepReader& read) {
  // Taken after the key is written, so rewinding removes only the list:
  // `"GroupTasksSteps":[{...},{...}` becomes `"GroupTasksSteps":null`.
  const base::JsonWriter::Mark start = writer.Position();
  writer.BeginArray();
  // An empty reader is tested first because calling it would throw. An exception from the reader
  // is not handled here; it reaches MarshalSharedInitialState, which gives up the whole text.
  if (!read || !read([&](const records::GroupTaskSteps& step) { writeRecord(writer, step); })) {
    writer.Rewind(start);
    writer.Null();
    return;
  }
  writer.EndArray();
}

}  // namespace

std::string MarshalSharedInitialState(const SharedInitialState& value, size_t expectedSize) {
  boost::json::object adminArea;
  // Without roles the object stays empty and is written as "AdminArea":{}.
  if (!value.RolesPermissions.empty()) adminArea["RolesPermissions"] = boost::json::value_from(value.RolesPermissions);
  base::JsonWriter writer(expectedSize);
  try {
    writer.BeginObject();
    writer.Key("CategoryGroups").Value(realtime::elementList(value.CategoryGroups));
    writeQueriedList(writer.Key("GroupTasks"), value.GroupTasks);
    writeStreamedSteps(writer.Key("GroupTasksSteps"), value.GroupTasksSteps);
    writer.Key("AllUsers").Value(realtime::elementList(value.AllUsers));
    writer.Key("Scanners").Value(realtime::elementList(value.Scanners));
    writer.Key("AllRoles").Value(realtime::queriedList(value.AllRoles));
    writer.Key("AdminArea").Value(adminArea);
    writer.EndObject();
  } catch (const std::exception& e) {
    base::logMarshalFailure(e);
    return {};
  }
  return writer.Take();
}

realtime::EncodedFrame EncodeInitialState(const UserData& user, std::string_view sharedState) {
  // Besides passing the failure on, this guards substr(1) below, which throws on an empty view.
  if (sharedState.empty()) return nullptr;
  base::JsonWriter writer;
  try {
    // This object is not closed here; the last brace of the shared text closes it.
    writer.BeginObject();
    writer.Key("User").Value(boost::json::value_from(user));
  } catch (const std::exception& e) {
    base::logMarshalFailure(e);
    return nullptr;
  }
  std::string userPart = writer.Take();
  // The shared object's fields follow the user's, in place of its opening brace.
  userPart.push_back(',');
  // `{"User":{...},` and `"CategoryGroups":...}` join into one object. The comma relies on the
  // shared object having at least one field, which MarshalSharedInitialState ensures.
  return realtime::EncodeSocketMessage(base::SentCmd::InitUserSocketConnection, {userPart, sharedState.substr(1)});
}

}  // namespace hub
