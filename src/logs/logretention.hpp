#pragma once

#include <chrono>
#include <string>

namespace logs {

// Removes the day files of one activity-log folder whose date (the file name) comes before
// firstKept, each removal on the console. Names that are no day file are left alone.
void RemoveLogDaysBefore(const std::string& folder, std::chrono::year_month_day firstKept);

}  // namespace logs
