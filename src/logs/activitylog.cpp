#include "logs/activitylog.hpp"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/utils.hpp"
#include "logs/catalogues.hpp"
#include "logs/logdates.hpp"
#include "logs/logline.hpp"
#include "platform/files/files.hpp"

namespace logs {

namespace {

// The error of the last system call in the form the file helpers use: "open <path>: <reason>".
std::string systemError(std::string_view operation, const std::string& path) {
  return std::string(operation) + " " + path + ": " + std::strerror(errno);
}

records::LogMessage entryOf(uint16_t id, std::optional<std::vector<records::LogData>> messages) {
  records::LogMessage entry;
  entry.Id = id;
  entry.Messages = std::move(messages);
  return entry;
}

// The whole line in one write() on an O_APPEND descriptor: the kernel places it at the end of
// the file in one piece, so lines of concurrent writers never mix. Only a short write (a full
// disk) goes on with the rest.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The lines of a day file; the last line needs no line feed, an empty last line is no entry.
std::vector<std::string_view> splitLines(std::string_view content) {
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    size_t end = content.find('\n');
    if (end == std::string_view::npos) end = content.size();
    lines.push_back(content.substr(0, end));
    content.remove_prefix(std::min(end + 1, content.size()));
  }
  return lines;
}

}  // namespace

void ActivityLog::Add(SystemEntry id) const { Append(Log::System, entryOf(uint16_t(id), std::nullopt)); }
void ActivityLog::Add(SystemEntry id, std::vector<records::LogData> data) const {
  Append(Log::System, entryOf(uint16_t(id), std::move(data)));
}
void ActivityLog::Add(GroupTasksEntry id) const { Append(Log::GroupTasks, entryOf(uint16_t(id), std::nullopt)); }
void ActivityLog::Add(GroupTasksEntry id, std::vector<records::LogData> data) const {
  Append(Log::GroupTasks, entryOf(uint16_t(id), std::move(data)));
}

void ActivityLog::Append(Log log, records::LogMessage entry) const {
  // One instant for the file name and the entry, so an entry written at midnight carries the
  // date of the file it is in.
  entry.Time = clock_.Now();
  std::string path = folder(log) + formatLogDate(LocalDate(entry.Time)) + ".json";
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    spdlog::error("Failed to open log file {}", systemError("open", path));
    return;
  }
  std::string line = base::MarshalJson(entry) + "\n";
  if (!writeAll(fd, line)) spdlog::error("Failed to write to log file {}", systemError("write", path));
  ::close(fd);
}

std::optional<std::vector<records::LogMessageResponse>> ActivityLog::Read(Log log, const std::string& date,
                                                                          std::string_view lang) const {
  std::string path = folder(log) + date + ".json";
  // The whole day is read at once; lines have no length limit, since the server itself writes
  // long lines (installer output) and one of them must not cost the whole day.
  std::string content;
  if (auto status = files::ReadFile(path, content); !status.ok()) {
    if (status.opened) {
      spdlog::error("Error while reading file: {}", status.error);
    } else {
      spdlog::error("Failed to read log file {}", status.error);
    }
    return std::nullopt;
  }
  const LanguageLogCatalogue& catalogue = log == Log::System ? catalogues_.system : catalogues_.groupTasks;
  std::vector<records::LogMessageResponse> responses;
  for (std::string_view line : splitLines(content)) {
    DecodedLogLine decoded = decodeLogLine(line);
    if (decoded.error) spdlog::error("Failed to unmarshal log message {}", *decoded.error);
    responses.push_back(getLogMessage(catalogue, decoded.entry, lang));
  }
  return responses;
}

std::vector<std::string> ActivityLog::Dates(Log log) const {
  std::vector<std::string> names;
  if (auto status = files::ListFolder(folder(log), names); !status.ok()) {
    spdlog::error("Failed to read log messages directory {}", status.error);
    return {};
  }
  std::vector<std::chrono::year_month_day> dates;
  for (const std::string& name : names) {
    std::string error;
    auto date = parseLogDate(std::string_view(name).substr(0, name.find('.')), error);
    if (!date) {
      spdlog::error("Failed to parse date {}", error);
      return {};
    }
    dates.push_back(*date);
  }
  std::stable_sort(dates.begin(), dates.end());
  std::vector<std::string> texts;
  texts.reserve(dates.size());
  for (auto date : dates) texts.push_back(formatLogDate(date));
  return texts;
}

}  // namespace logs
