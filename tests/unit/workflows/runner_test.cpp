#include "workflows/runner.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "base/globals.hpp"
#include "support/fakeclock.hpp"

namespace {

namespace fs = std::filesystem;

// Keeps every write instead of reaching MariaDB; "step <status>" and "task <status>" in order, and
// "step <status> and task <status>" for both in one statement. An update that sets nothing writes
// nothing, as in MariaDB. A group task reads as `stored`, if set.
class RecordingRepository : public store::GroupTasksRepository {
 public:
  RecordingRepository() : store::GroupTasksRepository(unopened_) {}

  store::Outcome<> InsertGroupTask(const records::GroupTasks&) override { return note("insert task"); }
  store::Outcome<> UpdateGroupTask(const std::string&, const records::GroupTasks& update) override {
    if (update.Status == 0 && update.CurrentTasksStep == 0) return store::Done{};
    return note("task " + std::to_string(update.Status));
  }
  store::Outcome<std::optional<records::GroupTasks>> FindGroupTask(const std::string&) override {
    std::lock_guard lock(mutex_);
    ++reads_;
    return stored;
  }
  store::Outcome<> InsertStep(const records::GroupTaskSteps&) override { return note("insert step"); }
  store::Outcome<> UpdateStep(const records::GroupTaskSteps& step) override {
    return note("step " + std::to_string(step.Status));
  }
  store::Outcome<> UpdateStepAndGroupTask(const records::GroupTaskSteps& step, const std::string&,
                                          const records::GroupTasks& update) override {
    if (update.Status == 0 && update.CurrentTasksStep == 0) return UpdateStep(step);
    return note("step " + std::to_string(step.Status) + " and task " + std::to_string(update.Status));
  }

  std::vector<std::string> writes() {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  int reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }

  std::optional<records::GroupTasks> stored;

 private:
  store::Outcome<> note(std::string write) {
    std::lock_guard lock(mutex_);
    writes_.push_back(std::move(write));
    return store::Done{};
  }

  store::Database unopened_;
  std::mutex mutex_;
  std::vector<std::string> writes_;
  int reads_ = 0;
};

// A runner over an empty definitions cache: every run ends at once as a missing definition.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "grouptasks");
    folders.GroupTasksRunningTasks = (root / "running").string() + "/";
  }
  void TearDown() override { fs::remove_all(root); }

  workflows::RunGroupTaskArgs unknownStep() const {
    return {.CreatorUserId = "u",
            .StartType = workflows::RunGroupTaskStartTypeNormal,
            .GroupTaskId = "gt",
            .Category = "c",
            .GroupId = "missing",
            .Step = 1,
            .TaskStepId = "",
            .GlobalInputs = "",
            .TaskInputs = ""};
  }

  fs::path root = fs::temp_directory_path() / ("runner_test_" + std::to_string(::getpid()));
  settings::FolderPaths folders;
  RecordingRepository repository;
  realtime::Registry registry;
  store::Database unopened;
  store::UsersRepository users{unopened};
  store::RolesRepository roles{unopened};
  realtime::Delivery delivery{registry, users, roles};
  logs::Catalogues catalogues;
  FakeClock clock;
  logs::ActivityLog activityLog{
      {(root / "system").string() + "/", (root / "grouptasks").string() + "/"}, catalogues, clock};
  workflows::CategoryGroups categoryGroups;
  workflows::TaskFolders taskFolders{folders};
  workflows::StepInputs stepInputs;
  workflows::GroupTaskRecords records{repository, delivery, activityLog, taskFolders, stepInputs, clock};
  workflows::StepProcessGroups processGroups{folders.GroupTasksRunningTasks};
  metrics::Histogram stepDurations;
  workflows::LiveOutputs liveOutputs{delivery, stepDurations};
  workflows::Runner runner{categoryGroups, records, taskFolders, processGroups, liveOutputs, activityLog, clock};

  // Claims the group task's run and starts it; false when the claim is refused.
  bool startRun(workflows::RunGroupTaskArgs args) {
    std::optional<workflows::RunClaim> claim = runner.Claim(args.GroupTaskId);
    if (!claim) return false;
    runner.StartRun(std::move(*claim), std::move(args));
    return true;
  }
};

TEST_F(RunnerTest, RefusesRunsBeforeStartAndAfterStop) {
  EXPECT_FALSE(startRun(unknownStep()));
  runner.Start();
  runner.Stop();
  EXPECT_FALSE(startRun(unknownStep()));
  runner.StartGroupTask("u", {});
  EXPECT_TRUE(repository.writes().empty());
}

TEST_F(RunnerTest, AGroupTaskHasOneClaimAtATime) {
  runner.Start();
  {
    std::optional<workflows::RunClaim> first = runner.Claim("gt");
    ASSERT_TRUE(first);
    EXPECT_FALSE(runner.Claim("gt"));
    EXPECT_TRUE(runner.Claim("other"));  // given up again at once
  }
  EXPECT_TRUE(runner.Claim("gt"));  // the unused claim was given up
}

TEST_F(RunnerTest, StopWaitsForTheRunsUnderWay) {
  runner.Start();
  for (int i = 0; i < 3; ++i) {
    workflows::RunGroupTaskArgs args = unknownStep();
    args.GroupTaskId += std::to_string(i);
    ASSERT_TRUE(startRun(args));
  }
  runner.Stop();
  const std::string running = std::to_string(base::GroupTasksStatusRunning);
  const std::string failed = std::to_string(base::GroupTasksStatusFailed);
  const std::vector<std::string> oneRun = {"insert step", "task " + running, "step " + failed, "task " + failed};
  std::vector<std::string> writes = repository.writes();
  ASSERT_EQ(writes.size(), 3 * oneRun.size());
  // Every run had ended when Stop returned; their writes interleave.
  EXPECT_EQ(std::count(writes.begin(), writes.end(), "step " + failed), 3);
  EXPECT_EQ(std::count(writes.begin(), writes.end(), "task " + failed), 3);
}

TEST_F(RunnerTest, ARunOnTheCallingThreadAppliesTheDecisionInOrder) {
  runner.Run(unknownStep());
  const std::string running = std::to_string(base::GroupTasksStatusRunning);
  const std::string failed = std::to_string(base::GroupTasksStatusFailed);
  EXPECT_EQ(repository.writes(),
            (std::vector<std::string>{"insert step", "task " + running, "step " + failed, "task " + failed}));
}

// The record of a step that the run goes on from is written while the next script starts, and
// still before anything of the next step: the order of the writes is that of the steps. Once the
// run has read its group task back, it writes only what changes the row and reads it no more,
// the finish included, and writes a step's end with the group task's change that follows it.
TEST_F(RunnerTest, TheWritesOfFollowingStepsKeepTheirOrder) {
  folders.GroupTasksGroups = (root / "groups").string() + "/";
  const std::string running = "task " + std::to_string(base::GroupTasksStatusRunning);
  const std::string nextStep = "task 0";  // only the current step changes
  struct Case {
    std::string groupId;
    bool secondNeedsInputs;
    bool secondFails;
    bool readable;
    std::vector<std::string> then;
    int reads;
  };
  const std::vector<std::string> unread = {"insert step", running, "step 1", nextStep, "insert step", running};
  const std::vector<std::string> read = {"insert step", running, "step 1 and task 0", "insert step"};
  for (const Case& c : {Case{"finishes", false, false, false, {"step 1", "task 1"}, 4},
                        Case{"waits", true, false, false, {"task 5", "step 5"}, 4},
                        Case{"fails", false, true, false, {"step 4", "task 4"}, 4},
                        Case{"finishes-read", false, false, true, {"step 1 and task 1"}, 1},
                        Case{"waits-read", true, false, true, {"task 5", "step 5"}, 1},
                        Case{"fails-read", false, true, true, {"step 4 and task 4"}, 1}}) {
    repository.stored.reset();
    if (c.readable) {
      repository.stored.emplace();
      repository.stored->Id = "gt";
      repository.stored->CurrentTasksStep = 1;
      repository.stored->Status = base::GroupTasksStatusRunning;
    }
    fs::create_directories(root / "groups" / c.groupId);
    std::ofstream(root / "groups" / c.groupId / "done.py") << "pass\n";
    std::ofstream(root / "groups" / c.groupId / "fail.py") << "raise SystemExit(1)\n";
    records::Group group;
    group.Category = "c";
    group.Id = c.groupId;
    records::Task task;
    task.ScriptPath = "done.py";
    group.Tasks = {task, task};
    if (c.secondNeedsInputs) group.Tasks[1].Parameters.push_back({});
    if (c.secondFails) group.Tasks[1].ScriptPath = "fail.py";
    categoryGroups.Add(group);
    workflows::RunGroupTaskArgs args = unknownStep();
    args.GroupId = c.groupId;
    const size_t before = repository.writes().size();
    const int readBefore = repository.reads();

    runner.Run(args);
    std::vector<std::string> writes = repository.writes();
    std::vector<std::string> expected = c.readable ? read : unread;
    expected.insert(expected.end(), c.then.begin(), c.then.end());
    EXPECT_EQ(std::vector<std::string>(writes.begin() + static_cast<std::ptrdiff_t>(before), writes.end()), expected)
        << c.groupId;
    EXPECT_EQ(repository.reads() - readBefore, c.reads) << c.groupId;
  }
}

// Values typed for a failed group task stay, as the step can be run again; a finished group task's
// values go, and so does only its own.
TEST_F(RunnerTest, AFinishedGroupTaskForgetsTheValuesTypedForItsSteps) {
  fs::create_directories(root / "groups" / "one-step");
  std::ofstream(root / "groups" / "one-step" / "done.py") << "print('done')\n";
  folders.GroupTasksGroups = (root / "groups").string() + "/";
  records::Group group;
  group.Category = "c";
  group.Id = "one-step";
  records::Task task;
  task.ScriptPath = "done.py";
  group.Tasks.push_back(task);
  categoryGroups.Add(group);
  stepInputs.Add({"gt", 1, "p", "typed"});
  stepInputs.Add({"other", 1, "p", "kept"});

  runner.Run(unknownStep());
  EXPECT_EQ(stepInputs.All().size(), 2u);

  workflows::RunGroupTaskArgs finishing = unknownStep();
  finishing.GroupId = "one-step";
  runner.Run(finishing);
  ASSERT_EQ(repository.writes().back(), "task " + std::to_string(base::GroupTasksStatusFinished));
  std::vector<workflows::GroupTaskStepsInput> left = stepInputs.All();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].GroupTaskId, "other");
}

}  // namespace
