#include "hub/tasklocking.hpp"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <algorithm>
#include <memory>
#include <vector>

#include "hub/commandtable.hpp"
#include "realtime/registry.hpp"
#include "workflows/grouptaskstepsinput.hpp"
#include "workflows/lockedgrouptasksteps.hpp"

namespace {

using hub::CommandOutcome;

// A registered dashboard that keeps the text frames it is sent.
class RecordingConnection : public realtime::SocketConnection {
 public:
  bool WriteText(std::shared_ptr<const std::string> frame) override {
    texts.push_back(*frame);
    return true;
  }
  bool WriteClose(uint16_t) override { return true; }
  bool Closed() const override { return false; }

  std::vector<std::string> texts;
};

// The caches live for the whole process, so every test works on a group task of its own.
class TaskLockingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    groupTaskId = std::string("gt-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    realtime::AddSocketClient("other-session", std::make_shared<const realtime::SocketClient>(
                                                   realtime::SocketClient{"other-session", "user-2", dashboard}));
  }
  void TearDown() override { realtime::DeleteClientByConn(dashboard.get()); }

  CommandOutcome run(const std::string& body) {
    static const hub::PermissionCheck unused{};
    return hub::RunCommand(*hub::FindCommand(5), sender, boost::json::parse(body).as_object(), unused);
  }

  std::vector<workflows::LockedGroupTaskSteps> locks() const {
    std::vector<workflows::LockedGroupTaskSteps> found;
    for (const auto& lock : workflows::GetLockedGroupTaskSteps())
      if (lock.GroupTaskId == groupTaskId) found.push_back(lock);
    return found;
  }

  std::vector<workflows::GroupTaskStepsInput> inputs() const {
    std::vector<workflows::GroupTaskStepsInput> found;
    for (const auto& input : workflows::GetGroupTaskStepsInputs())
      if (input.GroupTaskId == groupTaskId) found.push_back(input);
    return found;
  }

  std::string body(const std::string& lockedBy, const std::string& step, const std::string& rest) const {
    return R"({"rememberId":"r1","lockedByUserId":")" + lockedBy + R"(","groupTaskId":")" + groupTaskId +
           R"(","step":)" + step + R"(,"parameterName":"serial")" + rest + "}";
  }

  std::shared_ptr<RecordingConnection> dashboard = std::make_shared<RecordingConnection>();
  hub::Sender sender{"user-1", "session-1"};
  std::string groupTaskId;
};

TEST_F(TaskLockingTest, LocksAnnouncesTheBodyAsReceivedAndCachesTheValue) {
  std::string sent = body("user-1", "2.9", R"(,"value":{"b":1,"a":[true]})");
  ASSERT_EQ(run(sent), CommandOutcome::Handled);

  std::vector<workflows::LockedGroupTaskSteps> held = locks();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].LockedByUserId, "user-1");
  EXPECT_EQ(held[0].Step, 2);
  EXPECT_EQ(held[0].RememberId, "r1");
  EXPECT_FALSE(base::IsZero(held[0].LockedAt));

  // The same keys and values, written with the keys in byte order.
  ASSERT_EQ(dashboard->texts.size(), 1u);
  boost::json::object frame = boost::json::parse(dashboard->texts[0]).as_object();
  EXPECT_EQ(frame.at("Cmd"), 16);
  const boost::json::object& announced = frame.at("Body").as_object();
  EXPECT_EQ(announced, boost::json::parse(sent).as_object());
  std::vector<std::string> keys;
  for (const auto& member : announced) keys.emplace_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"groupTaskId", "lockedByUserId", "parameterName", "rememberId", "step",
                                            "value"}));
  EXPECT_NE(dashboard->texts[0].find(R"("value":{"a":[true],"b":1})"), std::string::npos);

  std::vector<workflows::GroupTaskStepsInput> cached = inputs();
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_EQ(cached[0].Step, 2);
  EXPECT_EQ(cached[0].ParameterName, "serial");
  EXPECT_EQ(cached[0].Value, boost::json::parse(R"({"b":1,"a":[true]})"));
}

TEST_F(TaskLockingTest, AnAbsentValueIsCachedAsNull) {
  ASSERT_EQ(run(body("user-1", "3", "")), CommandOutcome::Handled);
  std::vector<workflows::GroupTaskStepsInput> cached = inputs();
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_TRUE(cached[0].Value.is_null());
}

TEST_F(TaskLockingTest, ALockOnBehalfOfAnotherUserChangesNothing) {
  EXPECT_EQ(run(body("user-2", "1", R"(,"value":"x")")), CommandOutcome::Handled);
  EXPECT_TRUE(locks().empty());
  EXPECT_TRUE(inputs().empty());
  EXPECT_TRUE(dashboard->texts.empty());
}

TEST_F(TaskLockingTest, AMissingOrMistypedFieldChangesNothing) {
  const std::string id = R"("groupTaskId":")" + groupTaskId + R"(")";
  const std::string cases[] = {
      R"({"lockedByUserId":"user-1",)" + id + R"(,"step":"2","rememberId":"r","parameterName":"p"})",
      R"({"lockedByUserId":"user-1",)" + id + R"(,"step":2,"parameterName":"p"})",
      R"({"lockedByUserId":"user-1",)" + id + R"(,"step":2,"rememberId":"r","parameterName":7})",
      R"({"lockedByUserId":null,)" + id + R"(,"step":2,"rememberId":"r","parameterName":"p"})",
  };
  for (const std::string& malformed : cases) EXPECT_EQ(run(malformed), CommandOutcome::Malformed) << malformed;
  EXPECT_TRUE(locks().empty());
  EXPECT_TRUE(inputs().empty());
  EXPECT_TRUE(dashboard->texts.empty());
}

}  // namespace
