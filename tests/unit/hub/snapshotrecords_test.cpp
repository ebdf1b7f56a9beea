/*
 * Tests the JSON state sent to a dashboard as command 1: key order, null against [], escaping, and
 * what remains when data cannot be read. The shared part is first written to text, then joined
 * with the data of one user into a frame, whose body the helpers cut out again for comparison. The
 * last test goes the whole way through a Snapshot whose database is not open.
 */
#include "hub/snapshotrecords.hpp"

#include <gtest/gtest.h>

#include "base/utils.hpp"
#include "hub/snapshot.hpp"
#include "support/logtestsupport.hpp"

namespace {

const std::string zero = "0001-01-01T00:00:00Z";

// The body of a frame of command 1; "<none>" for none.
std::string bodyOf(const realtime::EncodedFrame& frame) {
  if (!frame) return "<none>";
  const std::string_view text = frame->Text(), head = R"({"Cmd":1,"Body":)";
  // A frame of another shape comes back as marked text, so the failing comparison shows what was
  // sent instead.
  if (!text.starts_with(head) || !text.ends_with('}')) return "<not command 1: " + frame->Text() + ">";
  // Takes off the head and the last brace. For {"Cmd":1,"Body":{}} that is 19 - 16 - 1 = 2
  // characters, leaving {}.
  return std::string(text.substr(head.size(), text.size() - head.size() - 1));
}

std::string initialState(const hub::UserData& user, const hub::SharedInitialState& shared) {
  return bodyOf(hub::EncodeInitialState(user, hub::MarshalSharedInitialState(shared)));
}

TEST(InitUserSocketConnection, EmptyListsOfEachKind) {
  // Failed queries and lists without elements are null; the admin area has no key at all.
  EXPECT_EQ(initialState({}, {}),
            R"({"User":{"Id":"","RoleId":"","Username":"","Email":"","Sessions":null,"Permissions":null,)"
            R"("ApiKeys":null},"CategoryGroups":null,"GroupTasks":null,"GroupTasksSteps":null,)"
            R"("AllUsers":null,"Scanners":null,"AllRoles":null,"AdminArea":{}})");

  // A query that succeeded without rows gives [].
  hub::UserData user;
  // An optional holding an empty list stands for a query that worked, unlike an optional without a
  // value.
  user.ApiKeys.emplace();
  hub::SharedInitialState noRows;
  noRows.GroupTasks.emplace();
  // Steps are not held in a list but handed one by one to a callback. Returning true without
  // calling it means a successful read without rows.
  noRows.GroupTasksSteps = [](const auto&) { return true; };
  noRows.AllRoles.emplace();
  auto json = initialState(user, noRows);
  for (const char* key : {"ApiKeys", "GroupTasks", "GroupTasksSteps", "AllRoles"})
    EXPECT_NE(json.find("\"" + std::string(key) + "\":[]"), std::string::npos) << key;
  // Scanners was not filled in, so it stays null beside the lists written as [].
  EXPECT_NE(json.find(R"("Scanners":null)"), std::string::npos);
}

TEST(InitUserSocketConnection, NoneWithoutItsSharedPart) {
  // A shared part that could not be written leaves every state of its burst unsent.
  EXPECT_EQ(hub::EncodeInitialState({}, ""), nullptr);
}

// Steps are written while they are being read, so a late failure has to take back the text already
// produced. The dashboard then gets null and not a shortened list that looks complete.
TEST(InitUserSocketConnection, StepsReadThatFailsHalfwayIsNull) {
  hub::SharedInitialState state;
  state.GroupTasksSteps = [](const auto& onStep) {
    records::GroupTaskSteps step;
    step.Id = "written before the failure";
    onStep(step);
    // False reports the failure, after one step has already been passed on.
    return false;
  };
  state.AllRoles.emplace();
  auto json = hub::MarshalSharedInitialState(state);
  EXPECT_NE(json.find(R"("GroupTasks":null,"GroupTasksSteps":null,"AllUsers":null)"), std::string::npos) << json;
  EXPECT_EQ(json.find("written before the failure"), std::string::npos);
  // Parsing the whole text shows that dropping the partial list left no stray bracket or comma
  // behind.
  EXPECT_NO_THROW(boost::json::parse(json));
}

TEST(InitUserSocketConnection, RecordsInFieldOrder) {
  // The values are given by position, so this depends on the order of the members of UserData and
  // of the session record. The last braces leave the API keys to the next line.
  hub::UserData user{"u", "r", "name", "a&b@x", {{"del", "agent", 1, base::ZeroTime, base::ZeroTime}}, {"p.one"}, {}};
  user.ApiKeys = std::vector<records::UserApiKey>{{"k", "", "u", "key", 3, base::ZeroTime, base::ZeroTime}};
  hub::SharedInitialState state;
  state.AllUsers = {{"u", "r", "a.png", "name", 1, false, base::ZeroTime}};
  state.Scanners = {{"s", "", "scanner", "", "ua", base::ZeroTime, base::ZeroTime}};
  // The second role has no permissions and must still be listed, with null in place of a list.
  state.RolesPermissions = {{"r", {"p.one", "p.two"}}, {"empty", {}}};

  // Boost.JSON objects keep their keys in the order of insertion, so the order in the text
  // survives parsing and can be checked below.
  auto json = boost::json::parse(initialState(user, state)).as_object();
  EXPECT_EQ(base::MarshalJson(json["User"]),
            R"({"Id":"u","RoleId":"r","Username":"name","Email":"a\u0026b@x",)"
            R"("Sessions":[{"IdForDeletion":"del","UserAgent":"agent","ConnectionStatus":1,"LastUsed":")" +
                zero + R"(","ExpiresAt":")" + zero +
                R"("}],"Permissions":["p.one"],"ApiKeys":[{"Id":"k","Token":"","UserId":"u","Name":"key",)"
                R"("UsageCount":3,"CreatedAt":")" +
                zero + R"(","LastUsed":")" + zero + R"("}]})");
  EXPECT_EQ(base::MarshalJson(json["AllUsers"]),
            R"([{"Id":"u","RoleId":"r","Avatar":"a.png","Username":"name","ConnectionStatus":1,)"
            R"("Deactivated":false,"LastOnline":")" +
                zero + R"("}])");
  EXPECT_EQ(base::MarshalJson(json["AdminArea"]),
            R"({"RolesPermissions":[{"RoleId":"r","Permissions":["p.one","p.two"]},)"
            R"({"RoleId":"empty","Permissions":null}]})");

  std::vector<std::string> keys;
  for (const auto& member : json) keys.emplace_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"User", "CategoryGroups", "GroupTasks", "GroupTasksSteps", "AllUsers",
                                            "Scanners", "AllRoles", "AdminArea"}));
}

TEST(InitUserSocketConnection, StreamsRunsAndStepsAsTheirTreeFormWritesThem) {
  // Text that needs every kind of escape, numbers at their ends, set and zero times.
  const std::string tricky = "q\"b\\n\n\r\t\x01\x1f<a>&\xE2\x80\xA8\xE2\x80\xA9\xC3\xA9\xF0\x9F\x98\x80\xFF\xC3(";
  const base::Time set = base::ParseDatabaseTime("2024-07-01 14:00:00.250");
  hub::SharedInitialState state;
  // The second run is left at its defaults, which covers empty fields as well as the comma between
  // two elements.
  state.GroupTasks = std::vector<records::GroupTasks>{
      {tricky, "c", "cat", "g", "name", "", 0, 255, 7, R"([{"parameterName":"a<b"}])", set, base::ZeroTime, ""}, {}};
  const std::vector<records::GroupTaskSteps> steps{{"s", "t", "c", 1, 255, tricky, "[]", "", base::ZeroTime, set, "u"},
                                                   {}};
  state.GroupTasksSteps = [&](const auto& onStep) {
    for (const auto& step : steps) onStep(step);
    return true;
  };
  auto text = hub::MarshalSharedInitialState(state);
  // The expected text comes from building the JSON tree of the same records and writing that out.
  // The comma at the end of the searched text makes sure the list ends there, since another key
  // follows both lists.
  for (const auto& [key, tree] : {std::pair{"GroupTasks", boost::json::value_from(*state.GroupTasks)},
                                  std::pair{"GroupTasksSteps", boost::json::value_from(steps)}})
    EXPECT_NE(text.find("\"" + std::string(key) + "\":" + base::MarshalJson(tree) + ","), std::string::npos) << key;
}

TEST(InitUserSocketConnection, SentEvenWhenNothingCanBeRead) {
  logtest::ConsoleCapture console;
  store::Database closed;  // never opened: every statement fails
  store::UsersRepository users(closed);
  store::RolesRepository roles(closed);
  store::ScannersRepository scanners(closed);
  store::ApiKeysRepository apiKeys(closed);
  realtime::Registry registry;
  accounts::Permissions permissions(users, roles);
  // Counts the calls of all three workflow sources together, so the 3 expected below means that
  // none was skipped in favour of another's failure.
  int workflowReads = 0;
  // The three sources give different kinds of nothing: an empty vector and an optional without
  // value both end up as null, while a step read that succeeds without steps ends up as [].
  hub::Snapshot snapshot(users, roles, scanners, apiKeys, registry, permissions,
                         {.categoryGroups =
                              [&] {
                                ++workflowReads;
                                return std::vector<records::CategoryGroup>{};
                              },
                          .groupTasks =
                              [&] {
                                ++workflowReads;
                                return std::optional<std::vector<records::GroupTasks>>{};
                              },
                          .eachGroupTaskStep =
                              [&](const auto&) {
                                ++workflowReads;
                                return true;
                              }});
  // The shared part is built first and wrapped in a SharedState, from which the state of one user
  // is then completed. Neither step may give up because of the failing queries.
  auto state = bodyOf(snapshot.Build("u", {}, hub::SharedState(snapshot.BuildShared())));
  EXPECT_EQ(workflowReads, 3);
  EXPECT_EQ(state, R"({"User":{"Id":"","RoleId":"","Username":"","Email":"","Sessions":null,"Permissions":null,)"
                   R"("ApiKeys":null},"CategoryGroups":null,"GroupTasks":null,"GroupTasksSteps":[],)"
                   R"("AllUsers":null,"Scanners":null,"AllRoles":null,"AdminArea":{}})");
  // Each failing query must leave its own error line, as the nulls in the state do not tell a
  // failure from an empty list.
  for (const char* what : {"user api keys", "all users", "scanners", "roles", "role permissions"})
    EXPECT_NE(console.text().find(std::string("error Failed to get ") + what + ", err: Database is not open"),
              std::string::npos)
        << what;
}

}  // namespace
