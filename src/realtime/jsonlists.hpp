#pragma once

#include <boost/json/value_from.hpp>
#include <optional>
#include <vector>

// The two ways dashboards receive an empty list.
namespace realtime {

// A list built element by element: null when it has no element.
template <class T>
boost::json::value elementList(const std::vector<T>& list) {
  if (list.empty()) return nullptr;
  return boost::json::value_from(list);
}

// A list read whole by one query: [] when the query found no row, null when it failed.
template <class T>
boost::json::value queriedList(const std::optional<std::vector<T>>& list) {
  if (!list) return nullptr;
  return boost::json::value_from(*list);
}

}  // namespace realtime
