/*
 * Drives the hub with fake users, a fake clock and recording connections, then reads the outcome
 * from frames, close codes, recorded writes and log files. Most tests call Handle or Register on
 * their own thread, so the effects are there when the call returns. The tests of runs and of the
 * thread submit events to the queue and start the hub's thread instead. The usual starting point
 * is a connection from registered(), whose own greeting has been cleared away. Handlers in a
 * two-row command table record what is dispatched and whether its writes are held.
 */
#include "hub/hub.hpp"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>

#include "base/utils.hpp"
#include "support/fakeclock.hpp"
#include "support/fakesocketconnection.hpp"
#include "support/logtestsupport.hpp"

namespace {

using namespace std::chrono_literals;
using hub::HubEvent;
using hub::HubEventKind;

// The session rows and the writes the hub makes, without a database.
class FakeUsers : public store::UsersRepository {
 public:
  FakeUsers() : store::UsersRepository(unopened_) {}

  // A failed lookup, a lookup without a row and a found row are three different answers. The flag
  // forces the first, even for a session that is in the map.
  store::Outcome<std::optional<records::UserSession>> FindSessionOfExistingUser(const std::string& sessionId) override {
    if (sessionLookupFails) return store::Outcome<std::optional<records::UserSession>>::Failure("gone away");
    auto found = sessions.find(sessionId);
    if (found == sessions.end()) return std::optional<records::UserSession>();
    return std::optional<records::UserSession>(found->second);
  }
  store::Outcome<std::vector<records::UserSession>> SessionsOfUser(const std::string&) override {
    ++sessionListReads;
    return listedSessions;
  }
  // A user without a row is a successful lookup with nothing in it. Most tests add no rows, which
  // is why their presence frames show the zero time 0001-01-01 as LastOnline.
  store::Outcome<std::optional<records::User>> FindUser(const std::string& userId) override {
    ++userReads;
    auto found = userRows.find(userId);
    if (found == userRows.end()) return std::optional<records::User>();
    return std::optional<records::User>(found->second);
  }
  // Only records the call. The row in sessions keeps its old expiry, and DeleteSession likewise
  // leaves its row in place, so a later lookup still finds both.
  store::Outcome<> RenewSession(const std::string& sessionId, base::Time lastUsed, base::Time expiresAt) override {
    renewed.push_back({sessionId, lastUsed, expiresAt});
    return store::Done{};
  }
  store::Outcome<> DeleteSession(const std::string& sessionId) override {
    deleted.push_back(sessionId);
    return store::Done{};
  }
  store::Outcome<> SetLastOnline(const std::string& userId, base::Time now) override {
    lastOnline.emplace_back(userId, now);
    return store::Done{};
  }

  struct Renewal {
    std::string sessionId;
    base::Time lastUsed;
    base::Time expiresAt;
  };

  std::map<std::string, records::UserSession> sessions;
  bool sessionLookupFails = false;
  std::map<std::string, records::User> userRows;
  std::vector<records::UserSession> listedSessions;  // what SessionsOfUser answers for anyone
  int userReads = 0;
  int sessionListReads = 0;
  std::vector<Renewal> renewed;
  std::vector<std::string> deleted;
  std::vector<std::pair<std::string, base::Time>> lastOnline;

 private:
  store::Database unopened_;
};

// A dashboard connection that keeps what it is sent.
class FakeHubConnection : public hub::HubConnection {
 public:
  explicit FakeHubConnection(hub::ConnectionIdentity identity) : hub::HubConnection(std::move(identity)) {}
  bool WriteText(realtime::EncodedFrame frame) override { return sent.WriteText(std::move(frame)); }
  bool WriteClose(uint16_t code) override { return sent.WriteClose(code); }
  // Answers from the object that WriteClose writes to, so a test can close a connection itself and
  // have the hub find it closed.
  bool Closed() const override { return sent.Closed(); }

  sockettest::FakeConnection sent;
};

// The taken callback tells a test that the hub's thread has dealt with the event. Calls to Handle
// on the test's own thread leave it empty.
HubEvent event(HubEventKind kind, std::shared_ptr<hub::HubConnection> conn, std::string message = {},
               std::function<void()> taken = {}) {
  return {.kind = kind, .conn = std::move(conn), .message = std::move(message), .taken = std::move(taken)};
}

records::UserSession session(const std::string& sessionId, const std::string& userId, base::Time expiresAt) {
  records::UserSession row;
  row.Id = sessionId;
  row.UserId = userId;
  row.ExpiresAt = expiresAt;
  return row;
}

constexpr hub::BodyField renameFields[] = {{"name", hub::FieldType::String}};

class Hub : public ::testing::Test {
 protected:
  // The body runs after the members are built, so the log already has these two paths, and the
  // folders exist before the first event is handled.
  Hub() {
    std::filesystem::create_directories(logRoot_ / "system");
    std::filesystem::create_directories(logRoot_ / "grouptasks");
  }
  // Runs before the members are destroyed, so the log object outlives its folder. Tests that start
  // the hub's thread stop it themselves, so that nothing is being written by then.
  ~Hub() override { std::filesystem::remove_all(logRoot_); }

  // Adds no session row. Unless the test puts one into users.sessions, a registration of this
  // connection is refused.
  std::shared_ptr<FakeHubConnection> connection(const std::string& sessionId, const std::string& userId) {
    return std::make_shared<FakeHubConnection>(hub::ConnectionIdentity{.sessionId = sessionId, .userId = userId});
  }

  // A connection whose session is valid for another hour, registered and with its frames cleared.
  std::shared_ptr<FakeHubConnection> registered(const std::string& sessionId, const std::string& userId) {
    // A repeated session id replaces the row, so two calls with the same id give two connections
    // of one session.
    users.sessions[sessionId] = session(sessionId, userId, clock.Now() + 1h);
    auto conn = connection(sessionId, userId);
    hub.Handle(event(HubEventKind::Register, conn));
    EXPECT_TRUE(registry.Contains(conn.get()));
    // Clears this connection only. Those registered earlier have just been told about the new one,
    // so a test that counts their frames has to clear them itself.
    conn->sent.frames.clear();
    return conn;
  }

  // Goes straight to Handle and past the queue, so the message has been dealt with on return.
  void send(const std::shared_ptr<FakeHubConnection>& conn, const std::string& text) {
    hub.Handle(event(HubEventKind::Message, conn, text));
  }

  // Each system entry written so far as its id and its data ("key=value" pairs).
  std::vector<std::pair<int64_t, std::string>> systemEntries() const {
    std::vector<std::pair<int64_t, std::string>> entries;
    // The iterator visits files in no set order, so the order of the entries has a meaning only
    // within one file.
    for (const auto& file : std::filesystem::directory_iterator(logRoot_ / "system")) {
      std::ifstream in(file.path());
      for (std::string line; std::getline(in, line);) {
        boost::json::object entry = boost::json::parse(line).as_object();
        std::string data;
        // An entry whose Messages is not an array gives empty data. Several pairs would be joined
        // without a separator.
        if (const boost::json::array* messages = entry.at("Messages").if_array()) {
          for (const auto& message : *messages) {
            const boost::json::object& pair = message.as_object();
            data += std::string(pair.at("Type").as_string()) + "=" + std::string(pair.at("Value").as_string());
          }
        }
        entries.emplace_back(entry.at("Id").as_int64(), data);
      }
    }
    return entries;
  }

  // The body is inserted as raw JSON: a text needs its own quotes, and an empty body is written
  // "null". Tests compare whole frames, so the key order and the lack of spaces matter.
  static std::string frame(int cmd, const std::string& body) {
    return R"({"Cmd":)" + std::to_string(cmd) + R"(,"Body":)" + body + "}";
  }

  logtest::ConsoleCapture console;
  // Starts at the real time but moves only when a test advances it, so expected times can be
  // compared exactly.
  FakeClock clock{base::Now()};
  FakeUsers users;
  store::Database unopened;
  store::RolesRepository roles{unopened};
  // Delivery is built from the registry, presence from both, and the hub from all three, so this
  // order of declaration has to stay.
  realtime::Registry registry;
  realtime::Delivery delivery{registry, users, roles};
  realtime::Presence presence{registry, delivery, users};

  std::filesystem::path logRoot_ = [] {
    // mkdtemp replaces the X characters within this string and returns a pointer into it, so the
    // path has to be copied before the string goes. Each fixture gets a folder of its own, which
    // keeps log entries of different tests apart.
    std::string pattern = (std::filesystem::temp_directory_path() / "stepdeck-hub-XXXXXX").string();
    return std::filesystem::path(::mkdtemp(pattern.data()));
  }();
  logs::Catalogues catalogues;
  logs::ActivityLog activityLog{
      {(logRoot_ / "system").string() + "/", (logRoot_ / "grouptasks").string() + "/"}, catalogues, clock};

  std::set<std::string> granted;  // the permissions every user holds
  metrics::Metrics metrics;
  std::vector<std::pair<hub::Sender, boost::json::object>> dispatched;
  // Whether each handled command's writes would wait, and how often what waited was started.
  struct CountedStart : realtime::HeldWriteStart {
    void StartHeld() override { ++starts; }
    int starts = 0;
  } writeStarts;
  std::vector<bool> heldWrites;
  hub::CommandTable commands{[this] {
    std::vector<hub::Command> rows;
    // This row is not marked inMemory, so the hub has to treat it as a command that may wait. It
    // is the only row with a permission and a field table.
    rows.push_back({.cmd = base::ReceivedCmd::AdminAreaUpdateRole,
                    .permission = "roles.rename",
                    .fields = renameFields,
                    .handle = [this](const hub::Sender& sender, const boost::json::object& body) {
                      dispatched.emplace_back(sender, body);
                      // Defer answers whether a hold is in force at this moment. If so,
                      // writeStarts is started once when that hold ends, however many commands
                      // deferred it.
                      heldWrites.push_back(realtime::WriteStartHold::Defer(writeStarts));
                    }});
    // Has neither a permission nor fields, so any registered connection can send it with an empty
    // body.
    rows.push_back({.cmd = base::ReceivedCmd::TaskLocking,
                    .handle =
                        [this](const hub::Sender&, const boost::json::object&) {
                          heldWrites.push_back(realtime::WriteStartHold::Defer(writeStarts));
                        },
                    .inMemory = true});
    return rows;
  }()};
  // Runs while an initial state is built, as another thread sending to dashboards would.
  std::function<void()> duringSnapshot = [] {};
  std::vector<hub::UserRows> snapshotRows;  // what each initial state was built from
  // The count becomes part of the shared text, so "shared read 1" seen twice shows that two
  // initial states came from the same read.
  int sharedReads = 0;
  std::vector<std::string> sharedParts;  // the shared part each initial state was built with
  // The user's state is cut down to {"For": user id}, enough to see whose it is. Plain permissions
  // come from the granted set whoever the user is, and category permissions are never held. The
  // last argument runs handed-over work at once on the calling thread, so tests need not wait for
  // it. The member may share the namespace's name because a name in front of :: is not looked up
  // among data members.
  hub::Hub hub{
      registry,
      users,
      presence,
      delivery,
      {.shared = [this] { return "shared read " + std::to_string(++sharedReads); },
       .forUser =
           [this](const std::string& userId, const hub::UserRows& rows, const hub::SharedState& shared) {
             snapshotRows.push_back(rows);
             sharedParts.push_back(shared.Text());
             // Called in the middle of the build, so a test can send frames at the one moment when
             // their order against the state is in doubt.
             duringSnapshot();
             return realtime::EncodeSocketMessage(base::SentCmd::InitUserSocketConnection,
                                                  base::MarshalJson(boost::json::object{{"For", userId}}));
           }},
      commands,
      {.has = [this](const std::string&, const std::string& permission) { return granted.contains(permission); },
       .hasXY = [](const std::string&, std::string_view, std::string_view) { return false; }},
      activityLog,
      clock,
      metrics,
      [](std::function<void()> work) { work(); }};
};

TEST_F(Hub, RefusesARegistrationWithoutAValidSessionWith4001) {
  // One microsecond past its end is enough to be refused; a session that ends exactly now is still
  // accepted in the next test.
  users.sessions["expired"] = session("expired", "U", clock.Now() - 1us);
  struct Case {
    const char* name;
    hub::ConnectionIdentity identity;
    bool lookupFails;
  };
  // The failing lookup uses the same session as the expired case. As only one deletion is expected
  // below, this also shows that a failed lookup does not remove the row.
  const std::vector<Case> cases = {
      {"unknown to the admission", {}, false},
      {"unknown session", {.sessionId = "none", .userId = "U"}, false},
      {"lookup failed", {.sessionId = "expired", .userId = "U"}, true},
      {"expired session", {.sessionId = "expired", .userId = "U"}, false},
  };
  for (const Case& c : cases) {
    users.sessionLookupFails = c.lookupFails;
    // A new connection for each case, so that the single close code and the lack of frames belong
    // to that case alone.
    auto conn = std::make_shared<FakeHubConnection>(c.identity);
    hub.Handle(event(HubEventKind::Register, conn));
    EXPECT_EQ(conn->sent.closeCodes, std::vector<uint16_t>{4001}) << c.name;
    EXPECT_TRUE(conn->sent.frames.empty()) << c.name;
    EXPECT_FALSE(registry.Contains(conn.get())) << c.name;
  }
  EXPECT_EQ(users.deleted, std::vector<std::string>{"expired"});  // only the expired row goes
  EXPECT_TRUE(users.renewed.empty());
  EXPECT_EQ(sharedReads, 0);  // nothing to show to no one
  EXPECT_TRUE(systemEntries().empty());
  EXPECT_NE(console.text().find("error Failed to get user session, err: gone away"), std::string::npos);
}

TEST_F(Hub, AcceptsARegistrationWithTheInitialStateAndAnnouncesIt) {
  auto otherTab = registered("S0", "U");
  users.sessions["S1"] = session("S1", "U", clock.Now());  // expires this very instant
  auto conn = connection("S1", "U");
  hub.Handle(event(HubEventKind::Register, conn));

  ASSERT_TRUE(registry.Contains(conn.get()));
  // The count is 2 although both connections belong to U: it counts connections, not different
  // users.
  const std::string connected = frame(2, R"({"WebSocketUsersCount":2,"UserId":"U","ConnectionStatus":1,)"
                                         R"("LastOnline":"0001-01-01T00:00:00Z"})");
  EXPECT_EQ(conn->sent.texts(), (std::vector<std::string>{frame(1, R"({"For":"U"})"), connected}));
  // The tab that was there before also gets command 9, the session list, which is null because the
  // fake lists no sessions. The new connection does not get it.
  EXPECT_EQ(otherTab->sent.texts(), (std::vector<std::string>{connected, frame(9, "null")}));
  // The first renewal belongs to the other tab, which went through registration too, so S1 is at
  // index 1.
  ASSERT_EQ(users.renewed.size(), 2u);
  EXPECT_EQ(users.renewed[1].sessionId, "S1");
  EXPECT_EQ(users.renewed[1].lastUsed, clock.Now());
  // The new expiry counts from now and does not depend on the one in the row, which was just
  // running out.
  EXPECT_EQ(users.renewed[1].expiresAt, clock.Now() + std::chrono::seconds{base::SessionExpiresAtTime});
  EXPECT_EQ(systemEntries(), (std::vector<std::pair<int64_t, std::string>>{{0, "userId=U"}, {0, "userId=U"}}));
}

// The user's row and sessions are read once: the state and commands 2 and 9 all show that read.
TEST_F(Hub, BuildsTheStateAndItsAnnouncementFromOneReadOfTheUsersRows) {
  auto otherTab = registered("S0", "U");
  records::User user;
  user.Id = "U";
  user.LastOnline = base::ParseDatabaseTime("2024-07-01 14:00:00.250");
  users.userRows["U"] = user;
  records::UserSession row = session("S0", "U", clock.Now() + 1h);
  row.IdForDeletion = "D0";
  users.listedSessions = {row};
  users.sessions["S1"] = session("S1", "U", clock.Now() + 1h);
  // Registering the other tab has already read the rows, so the counters and the recorded states
  // start afresh here.
  users.userReads = users.sessionListReads = 0;
  snapshotRows.clear();
  auto conn = connection("S1", "U");
  hub.Handle(event(HubEventKind::Register, conn));

  // The new tab's state and both frames to the other tab need these rows; a second read could show
  // them different values.
  EXPECT_EQ(users.userReads, 1);
  EXPECT_EQ(users.sessionListReads, 1);
  ASSERT_EQ(snapshotRows.size(), 1u);
  EXPECT_EQ(snapshotRows[0].user.LastOnline, user.LastOnline);
  ASSERT_EQ(snapshotRows[0].sessions.size(), 1u);
  EXPECT_EQ(snapshotRows[0].sessions[0].IdForDeletion, "D0");
  const std::vector<std::string> texts = otherTab->sent.texts();
  ASSERT_EQ(texts.size(), 2u);
  // The first frame is command 2 with the time last online, the second command 9 with the listed
  // session.
  EXPECT_NE(texts[0].find(R"("LastOnline":")" + base::FormatRfc3339(user.LastOnline) + "\""), std::string::npos);
  EXPECT_NE(texts[1].find(R"("IdForDeletion":"D0")"), std::string::npos);
}

// A frame another thread sends to a registered dashboard while its state is being built is not
// lost before the state: it follows it.
TEST_F(Hub, WhatIsSentWhileTheStateIsBuiltFollowsTheState) {
  auto otherTab = registered("S0", "U");
  users.sessions["S1"] = session("S1", "U", clock.Now() + 1h);
  auto conn = connection("S1", "U");
  // The new connection is already among the registry's clients while its state is built, so this
  // loop sends to it as well as to the other tab.
  duringSnapshot = [this] {
    for (const auto& client : registry.Clients())
      client->SendMessage({.Cmd = base::SentCmd::GroupTaskStepOutput, .Body = "meanwhile"});
  };
  hub.Handle(event(HubEventKind::Register, conn));

  const std::vector<std::string> texts = conn->sent.texts();
  ASSERT_GE(texts.size(), 2u);
  // The state comes first although "meanwhile" was sent before it was finished. The presence
  // frames follow, hence the check for at least two.
  EXPECT_EQ(texts[0], frame(1, R"({"For":"U"})"));
  EXPECT_EQ(texts[1], frame(39, R"("meanwhile")"));
  // The other tab has nothing to wait for and gets the text at once, ahead of the presence
  // messages.
  EXPECT_EQ(otherTab->sent.texts().front(), frame(39, R"("meanwhile")"));
}

// Registrations handled as one burst: arrival order in the registry, every dashboard's initial
// state built around one read of what they all share, and every state before the first presence
// message, which already counts the whole burst.
TEST_F(Hub, GreetsABurstWithEveryInitialStateBeforeAnyPresenceMessage) {
  users.sessions["S1"] = session("S1", "U", clock.Now() + 1h);
  users.sessions["S2"] = session("S2", "V", clock.Now() + 1h);
  auto first = connection("S1", "U");
  auto unknown = connection("none", "U");
  auto second = connection("S2", "V");
  // The refused connection stands in the middle, so the test also shows that it neither stops the
  // burst nor leaves a gap in the order.
  hub.Register({first, unknown, second});

  EXPECT_EQ(sharedReads, 1);
  EXPECT_EQ(sharedParts, (std::vector<std::string>{"shared read 1", "shared read 1"}));
  auto clients = registry.Clients();
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_EQ(clients[0]->Conn, first);
  EXPECT_EQ(clients[1]->Conn, second);
  EXPECT_EQ(unknown->sent.closeCodes, std::vector<uint16_t>{4001});
  // Even the announcement of U, which comes first, says 2. Announcing after each single
  // registration would give 1 there.
  auto connected = [](const std::string& userId) {
    return frame(2, R"({"WebSocketUsersCount":2,"UserId":")" + userId +
                        R"(","ConnectionStatus":1,"LastOnline":"0001-01-01T00:00:00Z"})");
  };
  // No command 9 appears here, since neither user has an older tab that would need a new session
  // list.
  EXPECT_EQ(first->sent.texts(),
            (std::vector<std::string>{frame(1, R"({"For":"U"})"), connected("U"), connected("V")}));
  EXPECT_EQ(second->sent.texts(),
            (std::vector<std::string>{frame(1, R"({"For":"V"})"), connected("U"), connected("V")}));
  EXPECT_EQ(users.renewed.size(), 2u);
  EXPECT_EQ(systemEntries(), (std::vector<std::pair<int64_t, std::string>>{{0, "userId=U"}, {0, "userId=V"}}));
}

TEST(HubQueue, PopFollowingTakesOnlyTheRunOfOneKindAtTheFront) {
  hub::HubQueue queue;
  // The queue holds three registrations, a message and a fourth registration. That last one must
  // not be taken ahead of the message, or events would be handled out of order.
  for (HubEventKind kind : {HubEventKind::Register, HubEventKind::Register, HubEventKind::Register,
                            HubEventKind::Message, HubEventKind::Register})
    queue.Push(event(kind, nullptr));
  // PopFollowing adds to this vector and does not replace it, so its size grows from 2 to 3 over
  // the two calls.
  std::vector<HubEvent> taken;
  queue.PopFollowing(HubEventKind::Register, 2, taken);
  EXPECT_EQ(taken.size(), 2u);  // capped
  queue.PopFollowing(HubEventKind::Register, 10, taken);
  EXPECT_EQ(taken.size(), 3u);  // up to the message
  EXPECT_EQ(queue.Size(), 2u);
  EXPECT_EQ(queue.Pop()->kind, HubEventKind::Message);
}

TEST_F(Hub, RefusesACommandWithoutItsPermissionWithCommand25) {
  auto conn = registered("S1", "U");
  auto sameSession = registered("S1", "U");
  auto otherSession = registered("S2", "U");
  // Each later registration has sent presence frames to the connections before it; they would
  // otherwise stand in front of the refusal.
  conn->sent.frames.clear();
  sameSession->sent.frames.clear();
  otherSession->sent.frames.clear();

  send(conn, R"({"Cmd":8,"Body":{"name":"x"}})");
  EXPECT_TRUE(dispatched.empty());
  EXPECT_EQ(conn->sent.texts(), std::vector<std::string>{frame(25, "null")});
  // The refusal goes to each connection of the sender's session, but not to another session of the
  // same user.
  EXPECT_EQ(sameSession->sent.texts(), std::vector<std::string>{frame(25, "null")});
  EXPECT_TRUE(otherSession->sent.frames.empty());
}

TEST_F(Hub, DispatchesAPermittedCommandWithItsSenderAndFields) {
  granted = {"roles.rename"};
  auto conn = registered("S1", "U");
  // The body names another user on purpose. The sender is taken from the connection, and the
  // body's userId is passed on as an ordinary field.
  send(conn, R"({"cmd":8,"BODY":{"name":"x","userId":"someone else"}})");
  ASSERT_EQ(dispatched.size(), 1u);
  EXPECT_EQ(dispatched[0].first.userId, "U");
  EXPECT_EQ(dispatched[0].first.sessionId, "S1");
  EXPECT_EQ(dispatched[0].second, (boost::json::object{{"name", "x"}, {"userId", "someone else"}}));
  EXPECT_TRUE(conn->sent.frames.empty());
}

TEST_F(Hub, ServesOnlyRegisteredOpenConnectionsAndWellFormedCommands) {
  // Granted beforehand, so that a missing permission cannot be the reason why a case is dropped.
  granted = {"roles.rename"};
  auto conn = registered("S1", "U");
  auto unregistered = connection("S2", "U");
  auto closed = registered("S3", "U");
  // Closed but not unregistered: being registered alone does not make the hub serve a connection.
  closed->WriteClose(4002);
  struct Case {
    const char* name;
    std::shared_ptr<FakeHubConnection> conn;
    std::string text;
    std::string consoleLine;
  };
  // The first two cases carry a message that would be dispatched on an open, registered
  // connection. The unknown command is logged in its parsed form, which is why an empty Body
  // appears that the text did not have.
  const std::vector<Case> cases = {
      {"not registered", unregistered, R"({"Cmd":8,"Body":{"name":"x"}})", "debug Dropped a message"},
      {"closed", closed, R"({"Cmd":8,"Body":{"name":"x"}})", "debug Dropped a message"},
      {"not JSON", conn, "{", "error Failed to unmarshal received msg, err: "},
      {"unknown command", conn, R"({"Cmd":1000})", R"(error Received unknown message: {"Cmd":1000,"Body":{}})"},
      {"field of another type", conn, R"({"Cmd":8,"Body":{"name":1}})",
       "error Dropped message of cmd 8: a body field is missing, of the wrong type or out of range"},
  };
  for (const Case& c : cases) {
    send(c.conn, c.text);
    EXPECT_NE(console.text().find(c.consoleLine), std::string::npos) << c.name;
  }
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(Hub, AnnouncesADisconnection) {
  auto otherTab = registered("S0", "U");
  auto conn = registered("S1", "U");
  otherTab->sent.frames.clear();
  // Sets the time of leaving apart from the time of registration, so the last-online check shows
  // that the first is used.
  clock.Advance(5s);
  hub.Handle(event(HubEventKind::Unregister, conn));

  EXPECT_FALSE(registry.Contains(conn.get()));
  EXPECT_EQ(users.lastOnline, (std::vector<std::pair<std::string, base::Time>>{{"U", clock.Now()}}));
  // The order is the reverse of a registration: the session list comes first, then the presence
  // message. The count falls to 1, and the status is still 1 while U has another tab registered.
  EXPECT_EQ(otherTab->sent.texts(),
            (std::vector<std::string>{frame(9, "null"),
                                      frame(2, R"({"WebSocketUsersCount":1,"UserId":"U","ConnectionStatus":1,)"
                                               R"("LastOnline":"0001-01-01T00:00:00Z"})")}));
  // The connection that left has already gone from the registry, so it does not hear of its own
  // end.
  EXPECT_TRUE(conn->sent.frames.empty());
  EXPECT_EQ(systemEntries().back(), (std::pair<int64_t, std::string>{18, "userId=U"}));
}

// The admission knows only the session; registration finds its user. A connection refused for
// an expired session keeps that user, so its end is recorded; one whose session is unknown has
// no user left, and its end changes nothing.
TEST_F(Hub, TakesTheUserFromTheSessionRowAndRecordsTheEndOfAnExpiredOne) {
  users.sessions["S1"] = session("S1", "U", clock.Now() + 1h);
  users.sessions["E"] = session("E", "U", clock.Now() - 1us);
  // Starts without a user, so the "U" in its initial state can only come from the session row.
  auto valid = std::make_shared<FakeHubConnection>(hub::ConnectionIdentity{.sessionId = "S1", .userId = {}});
  auto expired = std::make_shared<FakeHubConnection>(hub::ConnectionIdentity{.sessionId = "E", .userId = {}});
  // Claims the user U for a session that does not exist. The claim has to be cleared, or the end
  // of this connection would be recorded for U.
  auto unknown = std::make_shared<FakeHubConnection>(hub::ConnectionIdentity{.sessionId = "none", .userId = "U"});
  hub.Register({valid, expired, unknown});

  ASSERT_TRUE(registry.Contains(valid.get()));
  EXPECT_EQ(valid->sent.texts().front(), frame(1, R"({"For":"U"})"));
  // The user is filled in even though the registration is refused, which is what the end of this
  // connection relies on below.
  EXPECT_EQ(expired->Identity().userId, "U");
  EXPECT_FALSE(unknown->Identity().userId);
  EXPECT_EQ(expired->sent.closeCodes, std::vector<uint16_t>{4001});
  EXPECT_EQ(unknown->sent.closeCodes, std::vector<uint16_t>{4001});

  // Neither connection was ever registered, but the hub still handles their end. The user in the
  // identity decides whether anything is recorded.
  hub.Handle(event(HubEventKind::Unregister, unknown));
  EXPECT_TRUE(users.lastOnline.empty());
  hub.Handle(event(HubEventKind::Unregister, expired));
  EXPECT_EQ(users.lastOnline, (std::vector<std::pair<std::string, base::Time>>{{"U", clock.Now()}}));
  EXPECT_EQ(systemEntries().back(), (std::pair<int64_t, std::string>{18, "userId=U"}));
}

TEST_F(Hub, HoldsTheWritesOfARunOfInMemoryCommandsUntilTheRunEndsOrSomethingMayWait) {
  granted = {"roles.rename"};
  auto conn = registered("S1", "U");
  const std::string inMemory = R"({"Cmd":5,"Body":{}})";
  const std::string mayWait = R"({"Cmd":8,"Body":{"name":"x"}})";
  // Submitted before the thread starts, so that all the events are waiting when it begins and are
  // taken as one run.
  for (const std::string& text : {inMemory, inMemory, mayWait, inMemory})
    hub.Submit(event(HubEventKind::Message, conn, text));
  std::promise<void> runDone;
  // Only the last event reports back, which is enough because events are handled in order.
  hub.Submit(event(HubEventKind::Message, conn, inMemory, [&runDone] { runDone.set_value(); }));
  hub.Start();  // the five wait already: one run
  // The wait is limited, so a hub that never gets there fails the test instead of blocking it.
  ASSERT_EQ(runDone.get_future().wait_for(5s), std::future_status::ready);
  // Stopped before the results are read, as the hub's thread writes heldWrites and the counter
  // without a lock.
  hub.Stop();

  // The first two commands defer under one hold, which ends with one start. The third may wait and
  // runs without a hold. The last two share a second hold, which ends with the run: four deferred
  // commands, two starts.
  EXPECT_EQ(heldWrites, (std::vector<bool>{true, true, false, true, true}));
  EXPECT_EQ(writeStarts.starts, 2);  // before the command that may wait, and at the end of the run
}

TEST_F(Hub, ALoneInMemoryCommandsWritesStartAtOnce) {
  auto conn = registered("S1", "U");
  hub.Start();
  std::promise<void> taken;
  hub.Submit(event(HubEventKind::Message, conn, R"({"Cmd":5,"Body":{}})", [&taken] { taken.set_value(); }));
  ASSERT_EQ(taken.get_future().wait_for(5s), std::future_status::ready);
  hub.Stop();
  // With nothing queued behind the command, a hold would only delay its writes, so Defer answers
  // false.
  EXPECT_EQ(heldWrites, std::vector<bool>{false});
}

// The thread takes events in order, finishes the one it is handling on Stop, then drops the rest.
TEST_F(Hub, ThreadHandlesSubmittedEventsUntilStopped) {
  hub.Start();
  std::promise<void> taken;
  auto conn = connection("none", "U");
  // The session is unknown, so the close code 4001 is the visible sign that the thread has handled
  // the event.
  hub.Submit(event(HubEventKind::Register, conn, {}, [&taken] { taken.set_value(); }));
  ASSERT_EQ(taken.get_future().wait_for(5s), std::future_status::ready);
  hub.Stop();
  EXPECT_EQ(conn->sent.closeCodes, std::vector<uint16_t>{4001});

  // A plain bool is enough here: the thread has been stopped, so nothing else should write to it.
  bool takenAfterStop = false;
  hub.Submit(event(HubEventKind::Register, conn, {}, [&takenAfterStop] { takenAfterStop = true; }));
  EXPECT_FALSE(takenAfterStop);
}

}  // namespace
