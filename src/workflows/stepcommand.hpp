#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/process.hpp"

// The pure parts of running one step: its command line and the reading of its outcome.
namespace workflows {

// One entry of a global or step input list ({"parameterName", "value"}).
struct InputParameters {
  std::string ParameterName;
  std::string Value;
};

struct ParsedInputs {
  std::vector<InputParameters> inputs;
  std::string error;  // empty when the whole text was read
};

// Reads a JSON array of inputs; keys match without regard to letter case. "null" is an empty
// list. An entry that is not an object, or whose value is not a string, is left out and
// reported; text that is not a JSON array gives no inputs.
ParsedInputs ParseInputParameters(std::string_view text);

struct ScriptArguments {
  std::vector<std::string> args;  // script path, input values in order, "--undo" for an undo
  std::string inputsError;        // set when taskInputs was not entirely readable
};

ScriptArguments BuildScriptArguments(const std::string& scriptPath, const std::string& taskInputs, uint8_t startType);

struct StepOutcome {
  uint8_t status = 0;          // finished or failed
  std::string log;             // the output, with "\nExit code: N" when the script failed
  std::string error;           // what went wrong, empty on success
  bool exitedNonZero = false;  // the script ran and ended with another code than 0 (or a signal)
};

StepOutcome DecideOutcome(const process::Result& result);

}  // namespace workflows
