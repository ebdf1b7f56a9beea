/*
 * Runs the command that locks a task step against caches, a registry and a clock held by the
 * fixture, without a network or an open database. An accepted command has three effects: a lock is
 * stored, the value is cached, and the body is announced to the dashboards. The tests look at all
 * three, since a command that is refused must leave every one of them untouched. The outcome alone
 * does not show this, because some refusals also count as Handled.
 */
#include "hub/tasklocking.hpp"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <algorithm>
#include <memory>
#include <vector>

#include "realtime/registry.hpp"
#include "support/fakeclock.hpp"

namespace {

using hub::CommandOutcome;

// A registered dashboard that keeps the text frames it is sent.
class RecordingConnection : public realtime::SocketConnection {
 public:
  // Keeps the text and reports success, so the tests can read afterwards what was announced.
  bool WriteText(realtime::EncodedFrame frame) override {
    texts.push_back(frame->Text());
    return true;
  }
  bool WriteClose(uint16_t) override { return true; }
  bool Closed() const override { return false; }

  std::vector<std::string> texts;
};

// Command 5 over caches, a registry and a clock of its own.
class TaskLockingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dashboard belongs to another user and session than the sender, so a recorded text shows
    // that the announcement reaches others.
    registry.Add(
        std::make_shared<const realtime::SocketClient>(realtime::SocketClient{"other-session", "user-2", dashboard}));
  }

  CommandOutcome run(const std::string& body) {
    // The command is built anew for each run, so a test can change maxValueBytes before calling
    // this. The caches belong to the fixture and carry over from one run to the next.
    const hub::Command command{.cmd = base::ReceivedCmd::TaskLocking,
                               .fields = hub::TaskLockingFields,
                               .handle = hub::TaskLocking(stepLocks, stepInputs, delivery, clock, maxValueBytes)};
    return hub::RunCommand(command, sender, boost::json::parse(body).as_object(), {});
  }

  std::vector<workflows::LockedGroupTaskSteps> locks() const { return stepLocks.All(); }
  std::vector<workflows::GroupTaskStepsInput> inputs() const { return stepInputs.All(); }

  // The step goes in as raw JSON, so a test can pass 2.9 or 256. The rest is either empty or
  // starts with its own comma.
  std::string body(const std::string& lockedBy, const std::string& step, const std::string& rest) const {
    return R"({"rememberId":"r1","lockedByUserId":")" + lockedBy + R"(","groupTaskId":")" + groupTaskId +
           R"(","step":)" + step + R"(,"parameterName":"serial")" + rest + "}";
  }

  // Members are built in this order, and the delivery takes the registry and both repositories, so
  // those must stand before it.
  realtime::Registry registry;
  store::Database unopened;
  store::UsersRepository users{unopened};
  store::RolesRepository roles{unopened};
  realtime::Delivery delivery{registry, users, roles};
  FakeClock clock;
  workflows::StepLocks stepLocks;
  workflows::StepInputs stepInputs;
  std::shared_ptr<RecordingConnection> dashboard = std::make_shared<RecordingConnection>();
  hub::Sender sender{"user-1", "session-1"};
  std::string groupTaskId = "gt-1";
  size_t maxValueBytes = base::MaxStepInputValueBytes;
};

TEST_F(TaskLockingTest, LocksAnnouncesTheBodyAsReceivedAndCachesTheValue) {
  std::string sent = body("user-1", "2.9", R"(,"value":{"b":1,"a":[true]})");
  ASSERT_EQ(run(sent), CommandOutcome::Handled);

  std::vector<workflows::LockedGroupTaskSteps> held = locks();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].LockedByUserId, "user-1");
  // The lock holds a whole number, 2.9 cut down to 2, while the announcement checked below still
  // carries 2.9.
  EXPECT_EQ(held[0].Step, 2);
  EXPECT_EQ(held[0].RememberId, "r1");
  // The clock is a fake one, so the time can be compared exactly.
  EXPECT_EQ(held[0].LockedAt, clock.Now());

  // The same keys and values, written with the keys in byte order.
  ASSERT_EQ(dashboard->texts.size(), 1u);
  boost::json::object frame = boost::json::parse(dashboard->texts[0]).as_object();
  EXPECT_EQ(frame.at("Cmd"), 16);
  const boost::json::object& announced = frame.at("Body").as_object();
  // Boost.JSON compares objects without regard to key order, which is why the order is checked
  // separately.
  EXPECT_EQ(announced, boost::json::parse(sent).as_object());
  std::vector<std::string> keys;
  for (const auto& member : announced) keys.emplace_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"groupTaskId", "lockedByUserId", "parameterName", "rememberId", "step",
                                            "value"}));
  // The sorting reaches into the value too: it was sent with b before a.
  EXPECT_NE(dashboard->texts[0].find(R"("value":{"a":[true],"b":1})"), std::string::npos);

  std::vector<workflows::GroupTaskStepsInput> cached = inputs();
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_EQ(cached[0].Step, 2);
  EXPECT_EQ(cached[0].ParameterName, "serial");
  EXPECT_EQ(cached[0].Value, boost::json::parse(R"({"b":1,"a":[true]})"));
}

// Leaving out the value is not an error: the command still makes an input entry.
TEST_F(TaskLockingTest, AnAbsentValueIsCachedAsNull) {
  ASSERT_EQ(run(body("user-1", "3", "")), CommandOutcome::Handled);
  std::vector<workflows::GroupTaskStepsInput> cached = inputs();
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_TRUE(cached[0].Value.is_null());
}

TEST_F(TaskLockingTest, ALockOnBehalfOfAnotherUserChangesNothing) {
  // The sender is user-1 but the body names user-2. The command is still reported as Handled, so
  // the empty caches are what shows the refusal.
  EXPECT_EQ(run(body("user-2", "1", R"(,"value":"x")")), CommandOutcome::Handled);
  EXPECT_TRUE(locks().empty());
  EXPECT_TRUE(inputs().empty());
  EXPECT_TRUE(dashboard->texts.empty());
}

TEST_F(TaskLockingTest, AValueOverTheLimitChangesNothing) {
  // The accepted text has 14 characters and two quotes, 16 bytes in all. The string, the array and
  // the object refused below are 17 bytes each as JSON.
  maxValueBytes = 16;
  // 16 bytes of JSON text pass, with the quotes; one more does not, whatever its type.
  ASSERT_EQ(run(body("user-1", "1", R"(,"value":"fourteen bytes")")), CommandOutcome::Handled);
  ASSERT_EQ(inputs().size(), 1u);
  const std::string over[] = {R"("fifteen bytes..")", R"([1,2,3,4,5,6,7,8])", R"({"k":"012345678"})"};
  for (const std::string& value : over) {
    EXPECT_EQ(run(body("user-1", "2", ",\"value\":" + value)), CommandOutcome::Handled) << value;
  }
  // The counts are still those of the one accepted run.
  EXPECT_EQ(inputs().size(), 1u);
  EXPECT_EQ(locks().size(), 1u);
  EXPECT_EQ(dashboard->texts.size(), 1u);
}

TEST_F(TaskLockingTest, AMissingOrMistypedFieldChangesNothing) {
  const std::string id = R"("groupTaskId":")" + groupTaskId + R"(")";
  // The first four bodies each have a single defect: a step given as text, no rememberId, a number
  // as parameterName, a null user. Cut to 8 bits, the steps of the last two would become 0 and 255
  // and lock the wrong step.
  const std::string cases[] = {
      R"({"lockedByUserId":"user-1",)" + id + R"(,"step":"2","rememberId":"r","parameterName":"p"})",
      R"({"lockedByUserId":"user-1",)" + id + R"(,"step":2,"parameterName":"p"})",
      R"({"lockedByUserId":"user-1",)" + id + R"(,"step":2,"rememberId":"r","parameterName":7})",
      R"({"lockedByUserId":null,)" + id + R"(,"step":2,"rememberId":"r","parameterName":"p"})",
      body("user-1", "256", ""),  // a step that does not fit 8 bits is not wrapped
      body("user-1", "-1", ""),
  };
  for (const std::string& malformed : cases) EXPECT_EQ(run(malformed), CommandOutcome::Malformed) << malformed;
  EXPECT_TRUE(locks().empty());
  EXPECT_TRUE(inputs().empty());
  EXPECT_TRUE(dashboard->texts.empty());
}

}  // namespace
