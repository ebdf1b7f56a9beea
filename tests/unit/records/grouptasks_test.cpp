/*
 * Checks how task groups are read from JSON and written back. Reading ignores the case of keys,
 * skips unknown ones and leaves a field of the wrong type empty without failing; writing uses one
 * fixed spelling and order of keys. The tests also follow the difference between an empty and an
 * absent list through a read and a write, and pin down when a task's time limit is kept.
 */
#include "records/grouptasks.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "base/utils.hpp"

namespace {

// Malformed JSON would throw in parse already; the inputs here are all well formed, so the
// conversion alone decides what becomes of odd shapes.
records::Group parseGroup(std::string_view text) {
  return boost::json::value_to<records::Group>(boost::json::parse(text));
}

TEST(GroupJson, ReadsIndexJsonKeysWithoutRegardToCase) {
  // Odd spellings appear at each level, in the group, its inputs, its tasks and their parameters,
  // so matching has to ignore case in all four.
  records::Group group = parseGroup(R"({
    "Category": "Reports", "ID": "other", "NAME": "Daily", "unknown": {"x": 1},
    "globalinputs": [{"ParameterName": "title", "TYPE": "text", "displayname": "Title"}],
    "Tasks": [{"Name": "Write", "ONFINISH": "pause", "UndoPossible": true, "repeatpossible": true,
               "ScriptPath": "write.py",
               "Parameters": [{"parametername": "p", "Type": "number", "DisplayName": "P", "GLOBAL": true}]}]
  })");
  EXPECT_EQ(group.Category, "Reports");
  EXPECT_EQ(group.Id, "other");
  EXPECT_EQ(group.Name, "Daily");
  // ASSERT rather than EXPECT, because indexing an empty list on the next line would be undefined.
  ASSERT_EQ(group.GlobalInputs.size(), 1u);
  EXPECT_EQ(group.GlobalInputs[0].ParameterName, "title");
  EXPECT_EQ(group.GlobalInputs[0].Type, "text");
  EXPECT_EQ(group.GlobalInputs[0].DisplayName, "Title");
  ASSERT_EQ(group.Tasks.size(), 1u);
  const records::Task& task = group.Tasks[0];
  EXPECT_EQ(task.Name, "Write");
  EXPECT_EQ(task.OnFinish, "pause");
  EXPECT_TRUE(task.UndoPossible);
  EXPECT_TRUE(task.RepeatPossible);
  EXPECT_EQ(task.ScriptPath, "write.py");
  ASSERT_EQ(task.Parameters.size(), 1u);
  EXPECT_EQ(task.Parameters[0].ParameterName, "p");
  EXPECT_EQ(task.Parameters[0].Type, "number");
  EXPECT_EQ(task.Parameters[0].DisplayName, "P");
  EXPECT_TRUE(task.Parameters[0].Global);
}

TEST(GroupJson, ExactKeyWinsOverOneThatDiffersInCase) {
  // Both keys match once case is ignored; the one spelled exactly sets the field.
  EXPECT_EQ(parseGroup(R"({"Name": "folded", "name": "exact"})").Name, "exact");
}

TEST(GroupJson, FieldOfTheWrongTypeStaysEmptyWhileTheOthersAreRead) {
  // Nothing is converted: the quoted "true" and the number 1 both leave a flag false, and an
  // object does not count as a list with one element.
  records::Group group = parseGroup(R"({
    "category": 5, "name": "kept", "globalInputs": {"parameterName": "x"},
    "tasks": [7, {"name": ["x"], "onFinish": null, "undoPossible": "true", "repeatPossible": 1,
                  "scriptPath": "s.py", "parameters": "none"}]
  })");
  EXPECT_EQ(group.Category, "");
  EXPECT_EQ(group.Name, "kept");
  EXPECT_TRUE(group.GlobalInputs.empty());
  ASSERT_EQ(group.Tasks.size(), 2u);  // an element that is no object is an empty task
  // The 7 keeps its place as index 0, so the task after it stays at index 1.
  EXPECT_EQ(group.Tasks[0].Name, "");
  EXPECT_EQ(group.Tasks[0].ScriptPath, "");
  const records::Task& task = group.Tasks[1];
  EXPECT_EQ(task.Name, "");
  EXPECT_EQ(task.OnFinish, "");
  EXPECT_FALSE(task.UndoPossible);
  EXPECT_FALSE(task.RepeatPossible);
  EXPECT_EQ(task.ScriptPath, "s.py");
  EXPECT_TRUE(task.Parameters.empty());
}

TEST(GroupJson, NonObjectGivesAnEmptyGroup) {
  for (const char* text : {"[]", R"("text")", "null", "12"}) {
    records::Group group = parseGroup(text);
    EXPECT_EQ(group.Category, "") << text;
    EXPECT_EQ(group.Name, "") << text;
    EXPECT_TRUE(group.Tasks.empty()) << text;
    // Texts that were never set are written as "", lists that were never set as null.
    EXPECT_EQ(base::MarshalJson(group), R"({"category":"","id":"","name":"","globalInputs":null,"tasks":null})");
  }
}

// A list that index.json held stays [] when empty; one it lacked (or gave as null) is null.
TEST(GroupJson, WritesListsAsTheFileHadThem) {
  // The three tasks hold the three cases for parameters: an empty list, no key at all and an
  // explicit null. The last two are written alike.
  records::Group group = parseGroup(R"({
    "category": "C", "id": "x", "name": "<N>", "globalInputs": [],
    "tasks": [{"name": "a", "parameters": []}, {"name": "b"}, {"name": "c", "parameters": null}]
  })");
  // An id set after reading replaces the one from the text, so "folder" is written and "x" is
  // gone.
  group.Id = "folder";
  EXPECT_EQ(
      base::MarshalJson(group),
      R"({"category":"C","id":"folder","name":"\u003cN\u003e","globalInputs":[],"tasks":[)"
      R"({"name":"a","onFinish":"","undoPossible":false,"repeatPossible":false,"scriptPath":"","parameters":[]},)"
      R"({"name":"b","onFinish":"","undoPossible":false,"repeatPossible":false,"scriptPath":"","parameters":null},)"
      R"({"name":"c","onFinish":"","undoPossible":false,"repeatPossible":false,"scriptPath":"","parameters":null}]})");
  EXPECT_EQ(base::MarshalJson(parseGroup(R"({"category": "C"})")),
            R"({"category":"C","id":"","name":"","globalInputs":null,"tasks":null})");
}

TEST(GroupJson, WritesMembersWithTheirKeysInOrder) {
  // These braces fill the members by position, so inserting or moving a field in the records
  // shifts the values here. The final true of the parameter is its global flag, which the group's
  // own inputs below do not have.
  records::Task task{"t", "pause", true, false, "t.py", {{"p", "text", "P", true}}};
  records::Group group{"Cat", "g", "G", {{"gp", "number", "GP"}}, {task}};
  records::CategoryGroup category{"Cat", {group}};
  EXPECT_EQ(
      base::MarshalJson(category),
      R"({"category":"Cat","groups":[{"category":"Cat","id":"g","name":"G",)"
      R"("globalInputs":[{"parameterName":"gp","type":"number","displayName":"GP"}],)"
      R"("tasks":[{"name":"t","onFinish":"pause","undoPossible":true,"repeatPossible":false,)"
      R"("scriptPath":"t.py","parameters":[{"parameterName":"p","type":"text","displayName":"P","global":true}]}]}]})");
  EXPECT_EQ(base::MarshalJson(records::CategoryGroup{}), R"({"category":"","groups":null})");
}

TEST(GroupJson, ATimeLimitIsTakenOnlyAsAPositiveNumberAndWrittenOnlyWhenTaken) {
  struct Case {
    const char* value;
    const char* written;  // the task's JSON from "parameters" on
  };
  // Whole and fractional limits come back as given, 2 as 2 and 0.5 as 0.5. Zero, a negative
  // number, a quoted number and null leave the key out altogether instead of writing 0 or null.
  const Case cases[] = {
      {"2", R"("parameters":null,"timeoutSeconds":2})"},
      {"0.5", R"("parameters":null,"timeoutSeconds":0.5})"},
      {"0", R"("parameters":null})"},
      {"-3", R"("parameters":null})"},
      {"\"10\"", R"("parameters":null})"},
      {"null", R"("parameters":null})"},
  };
  for (const Case& c : cases) {
    // The value is pasted in as raw JSON, giving for example {"tasks": [{"timeoutSeconds": 0.5}]},
    // which is why the text case brings its own quotes.
    records::Group group = parseGroup(std::string(R"({"tasks": [{"timeoutSeconds": )") + c.value + "}]}");
    ASSERT_EQ(group.Tasks.size(), 1u);
    std::string written = base::MarshalJson(group.Tasks[0]);
    // Comparing up to the end of the text includes the closing brace, so an unexpected key after
    // the list fails too.
    EXPECT_EQ(written.substr(written.find("\"parameters\"")), c.written) << c.value;
  }
}

}  // namespace
