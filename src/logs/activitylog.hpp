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

#include "base/clock.hpp"
#include "logs/catalogues.hpp"
#include "logs/entries.hpp"

namespace logs {

enum class Log { System, GroupTasks };

struct LogFolders {
  std::string system;
  std::string groupTasks;
};

class ActivityLog {
 public:
  ActivityLog(LogFolders folders, const Catalogues& catalogues, const base::Clock& clock)
      : folders_(std::move(folders)), catalogues_(catalogues), clock_(clock) {}

  // Appends the entry to today's file of its log; failures are logged on the console only.
  // Without data the entry is written with "Messages": null; data keeps the order given.
  void Add(SystemEntry id) const;
  void Add(SystemEntry id, std::vector<records::LogData> data) const;
  void Add(GroupTasksEntry id) const;
  void Add(GroupTasksEntry id, std::vector<records::LogData> data) const;
  // The entry as given, its Time replaced by now.
  void Append(Log log, records::LogMessage entry) const;

  // One day (a file name stem such as "5-3-2024") in file order with the texts in lang; no list
  // when the day cannot be read.
  std::optional<std::vector<records::LogMessageResponse>> Read(Log log, const std::string& date,
                                                               std::string_view lang) const;
  // The days for which the log has files, oldest first, without leading zeros; empty when there
  // are none or the folder holds a name that is not a date.
  std::vector<std::string> Dates(Log log) const;

 private:
  const std::string& folder(Log log) const { return log == Log::System ? folders_.system : folders_.groupTasks; }

  LogFolders folders_;
  const Catalogues& catalogues_;
  const base::Clock& clock_;
};

}  // namespace logs
