#pragma once

// Values a console line is about ("userId", "groupTaskId", "taskStepId", "category", "path",
// "status", "error"), written as members of their own by the JSON form and left out of the
// coloured one. They belong to the thread that logs: a FieldScope adds its fields to every line
// the thread writes while it lives, and Debug/Info/Warn/Error give fields to a single line.
#include <spdlog/spdlog.h>

#include <boost/json/string.hpp>
#include <boost/json/value.hpp>
#include <concepts>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace logs {

struct Field {
  Field() = default;
  Field(std::string_view key, std::string_view text) : key(key), value(boost::json::string(text)) {}
  template <std::integral Number>
  Field(std::string_view key, Number number) : key(key), value(number) {}

  std::string_view key;  // one of the names above, a literal
  boost::json::value value;
};

// Scopes nest: an inner field of the same name hides the outer one until the inner scope ends.
class FieldScope {
 public:
  explicit FieldScope(std::initializer_list<Field> fields);
  ~FieldScope();
  FieldScope(const FieldScope&) = delete;
  FieldScope& operator=(const FieldScope&) = delete;

 private:
  size_t outerCount_;
};

// The fields of this thread's open scopes, outermost first.
std::span<const Field> CurrentFields();

template <class... Args>
void LogWithFields(spdlog::level::level_enum level, std::initializer_list<Field> fields,
                   spdlog::format_string_t<Args...> format, Args&&... args) {
  FieldScope scope(fields);
  spdlog::log(level, format, std::forward<Args>(args)...);
}

template <class... Args>
void Debug(std::initializer_list<Field> fields, spdlog::format_string_t<Args...> format, Args&&... args) {
  LogWithFields(spdlog::level::debug, fields, format, std::forward<Args>(args)...);
}
template <class... Args>
void Info(std::initializer_list<Field> fields, spdlog::format_string_t<Args...> format, Args&&... args) {
  LogWithFields(spdlog::level::info, fields, format, std::forward<Args>(args)...);
}
template <class... Args>
void Warn(std::initializer_list<Field> fields, spdlog::format_string_t<Args...> format, Args&&... args) {
  LogWithFields(spdlog::level::warn, fields, format, std::forward<Args>(args)...);
}
template <class... Args>
void Error(std::initializer_list<Field> fields, spdlog::format_string_t<Args...> format, Args&&... args) {
  LogWithFields(spdlog::level::err, fields, format, std::forward<Args>(args)...);
}

}  // namespace logs
