#pragma once

// The two activity logs: one file per local calendar day ("5-3-2024.json") in the log's folder,
// one JSON line per entry, only ever appended to. Writers open, append one whole line with a
// single write and close, so concurrent writers need no lock and their lines never interleave.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/log.hpp"

namespace logs {

// Append the entry (its Time is replaced by now) to today's system or group-tasks log.
// Failures are logged on the console only.
void AddSystemLog(records::LogMessage entry);
void AddGroupTasksLog(records::LogMessage entry);

// An entry of the given id, written with no data ("Messages": null).
void AddSystemLog(uint16_t id);
void AddGroupTasksLog(uint16_t id);

// An entry of the given id with its key/value data in this order:
// AddSystemLog(19, {{"userId", userId}}).
void AddSystemLog(uint16_t id, std::vector<records::LogData> messages);
void AddGroupTasksLog(uint16_t id, std::vector<records::LogData> messages);

// Common body of the writers: system (true) or group-tasks (false) log.
void addLog(records::LogMessage entry, bool system);

// One day (a file name stem such as "5-3-2024") of the system (true) or group-tasks (false) log
// in file order with the texts in lang; no list when the day cannot be read.
std::optional<std::vector<records::LogMessageResponse>> ReadLogs(const std::string& date, bool system,
                                                                 std::string_view lang);

// The days for which the chosen log has files, oldest first, without leading zeros; empty when
// there are none or the folder holds a name that is not a date.
std::vector<std::string> GetAllLogMessagesDates(bool system);

}  // namespace logs
