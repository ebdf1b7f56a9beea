/*
 * Checks how stored task inputs become a script's argument list, and how the result of the child
 * process becomes a step's status, log and error text. BuildScriptArguments gets a table of input
 * texts and start types, while ParseInputParameters is also called directly to pin what survives
 * in damaged text. DecideOutcome gets results written by hand.
 */
#include "workflows/stepcommand.hpp"

#include <gtest/gtest.h>

#include "base/globals.hpp"
#include "workflows/runner.hpp"

namespace workflows {
namespace {

using Args = std::vector<std::string>;

// Values go in list order, not by name: "b" before "a" gives "1", then "two words", which stays
// one argument despite its space. The undo flag comes after the values. Empty text and "null" both
// mean no inputs, without an error.
TEST(BuildScriptArguments, ValuesFollowTheScriptInListOrder) {
  struct Case {
    std::string taskInputs;
    uint8_t startType;
    Args expected;
  } cases[] = {
      {"", RunGroupTaskStartTypeNormal, {"run.py"}},
      {"null", RunGroupTaskStartTypeTryAgain, {"run.py"}},
      {R"([{"parameterName":"b","value":"1"},{"parameterName":"a","value":"two words"}])",
       RunGroupTaskStartTypeNormal,
       {"run.py", "1", "two words"}},
      {R"([{"parameterName":"a","value":"x"}])", RunGroupTaskStartTypeUndo, {"run.py", "x", "--undo"}},
      {"", RunGroupTaskStartTypeUndo, {"run.py", "--undo"}},
  };
  for (const Case& c : cases) {
    ScriptArguments built = BuildScriptArguments("run.py", c.taskInputs, c.startType);
    EXPECT_EQ(built.args, c.expected) << c.taskInputs;
    EXPECT_EQ(built.inputsError, "") << c.taskInputs;
  }
}

TEST(ParseInputParameters, KeepsWhatCanBeReadAndReportsTheRest) {
  // Of four elements two survive. Keys match whatever their case, the numeric value 2 drops its
  // element, "x" is no object, and a missing value reads as empty. An error can therefore come
  // together with usable inputs.
  ParsedInputs parsed =
      ParseInputParameters(R"([{"ParameterName":"a","VALUE":"1"},{"value":2},"x",{"parameterName":"c"}])");
  ASSERT_EQ(parsed.inputs.size(), 2u);
  EXPECT_EQ(parsed.inputs[0].ParameterName, "a");
  EXPECT_EQ(parsed.inputs[0].Value, "1");
  EXPECT_EQ(parsed.inputs[1].ParameterName, "c");
  EXPECT_EQ(parsed.inputs[1].Value, "");
  EXPECT_NE(parsed.error, "");
}

TEST(ParseInputParameters, TextThatIsNoListGivesNothing) {
  // The empty text is an error here, although BuildScriptArguments reports none for it.
  for (std::string_view text : {"", "[{", R"({"value":"1"})", "\"a\""}) {
    ParsedInputs parsed = ParseInputParameters(text);
    EXPECT_TRUE(parsed.inputs.empty()) << text;
    EXPECT_NE(parsed.error, "") << text;
  }
}

TEST(DecideOutcome, ExitCodeZeroFinishesWithTheOutputAsIs) {
  StepOutcome outcome = DecideOutcome({.started = true, .exitCode = 0, .output = "done\n", .error = ""});
  EXPECT_EQ(outcome.status, base::GroupTasksStatusFinished);
  EXPECT_EQ(outcome.log, "done\n");
  EXPECT_FALSE(outcome.exitedNonZero);
}

TEST(DecideOutcome, AnotherCodeOrASignalFailsWithTheCodeAppended) {
  // The suffix brings its own line break, because "oops" does not end in one.
  StepOutcome exited = DecideOutcome({.started = true, .exitCode = 3, .output = "oops", .error = ""});
  EXPECT_EQ(exited.status, base::GroupTasksStatusFailed);
  EXPECT_EQ(exited.log, "oops\nExit code: 3");
  EXPECT_EQ(exited.error, "exit status 3");
  EXPECT_TRUE(exited.exitedNonZero);

  // An error text that is already there is kept instead of "exit status -1".
  StepOutcome killed = DecideOutcome({.started = true, .exitCode = -1, .output = "", .error = "signal: 9"});
  EXPECT_EQ(killed.status, base::GroupTasksStatusFailed);
  EXPECT_EQ(killed.log, "\nExit code: -1");
  EXPECT_EQ(killed.error, "signal: 9");
}

TEST(DecideOutcome, AChildThatNeverStartedFailsWithoutSuffix) {
  // The exit code is -1 as for the killed child, but started is false, so no code is appended.
  StepOutcome outcome = DecideOutcome({.started = false, .exitCode = -1, .output = "", .error = "exec python3: gone"});
  EXPECT_EQ(outcome.status, base::GroupTasksStatusFailed);
  EXPECT_EQ(outcome.log, "");
  EXPECT_EQ(outcome.error, "exec python3: gone");
  EXPECT_FALSE(outcome.exitedNonZero);
}

}  // namespace
}  // namespace workflows
