/*
 * Turns a step's stored inputs into the script's argument list before the run, and the process
 * result into a status, log and error after it. Both halves work on their parameters alone and
 * keep no state. Unreadable inputs and failed scripts come back as text in the returned structs,
 * so the caller decides what to do with them.
 */
#include "workflows/stepcommand.hpp"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/json/parse.hpp>

#include "base/globals.hpp"
#include "workflows/runargs.hpp"

namespace workflows {

namespace {

// Scans entry by entry because the object's own lookup is case-sensitive. Where two keys differ
// only in case, the first in the object's order wins.
const boost::json::value* findKey(const boost::json::object& object, std::string_view key) {
  for (const auto& entry : object) {
    if (boost::algorithm::iequals(entry.key(), key)) return &entry.value();
  }
  return nullptr;
}

// A missing key leaves the field empty; a key of another type is an error.
bool readText(const boost::json::object& object, std::string_view key, std::string& out) {
  const boost::json::value* value = findKey(object, key);
  if (!value || value->is_null()) return true;
  if (!value->is_string()) return false;
  out = std::string(value->get_string());
  return true;
}

}  // namespace

ParsedInputs ParseInputParameters(std::string_view text) {
  ParsedInputs parsed;
  boost::system::error_code ec;
  boost::json::value json = boost::json::parse(text, ec);
  if (ec) {
    parsed.error = ec.message();
    return parsed;
  }
  if (json.is_null()) return parsed;
  if (!json.is_array()) {
    parsed.error = "inputs are not a list";
    return parsed;
  }
  for (const boost::json::value& entry : json.get_array()) {
    InputParameters input;
    // A bad entry is skipped and the loop goes on, so later inputs are still read. A missing or
    // null value is no error: it gives an empty Value, which still takes its place among the
    // arguments.
    if (!entry.is_object() || !readText(entry.get_object(), "parameterName", input.ParameterName) ||
        !readText(entry.get_object(), "value", input.Value)) {
      parsed.error = "an input is not a pair of texts";
      continue;
    }
    parsed.inputs.push_back(std::move(input));
  }
  return parsed;
}

ScriptArguments BuildScriptArguments(const std::string& scriptPath, const std::string& taskInputs, uint8_t startType) {
  ScriptArguments built;
  built.args.push_back(scriptPath);
  if (!taskInputs.empty()) {
    ParsedInputs parsed = ParseInputParameters(taskInputs);
    built.inputsError = parsed.error;
    // Only the values are passed, by position: inputs "a" and "b" of an undo give the script path,
    // a, b, --undo.
    for (InputParameters& input : parsed.inputs) built.args.push_back(std::move(input.Value));
  }
  if (startType == RunGroupTaskStartTypeUndo) built.args.emplace_back("--undo");
  return built;
}

StepOutcome DecideOutcome(const process::Result& result) {
  StepOutcome outcome;
  outcome.status = base::GroupTasksStatusFailed;
  outcome.log = result.output;
  // Nothing ran, so there is no exit code to add to the log, and exitedNonZero stays false.
  if (!result.started) {
    outcome.error = result.error;
    return outcome;
  }
  if (result.exitCode == 0 && result.error.empty()) {
    outcome.status = base::GroupTasksStatusFinished;
    return outcome;
  }
  outcome.exitedNonZero = true;
  // Exit code 3 without an error text gives the error "exit status 3" and a log ending in "Exit
  // code: 3".
  outcome.error = result.error.empty() ? "exit status " + std::to_string(result.exitCode) : result.error;
  outcome.log += "\nExit code: " + std::to_string(result.exitCode);
  return outcome;
}

}  // namespace workflows
