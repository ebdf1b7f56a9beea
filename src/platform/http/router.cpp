/*
 * Matches requests to routes by comparing path segments. Routes are tried in the order they were
 * added and the first match wins, so an earlier parameter route hides a later literal one of the
 * same shape. Lookup leaves the request alone; Dispatch then fills in the parameters and the
 * route, and runs middleware before the handler.
 */
#include "platform/http/router.hpp"

namespace http {

namespace {

// A lone ":" has no name and is matched as literal text.
bool isParameter(std::string_view segment) { return segment.size() > 1 && segment.front() == ':'; }

// Fills `params` only when the whole path (split once by the caller, for every route) matches.
bool matchSegments(const std::vector<std::string>& pattern, const std::vector<std::string_view>& segments,
                   std::unordered_map<std::string, std::string>* params) {
  if (segments.size() != pattern.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A parameter needs a non-empty segment, so "/a//b" does not match "/a/:x/b". Literal segments
    // ignore letter case, while parameter values are stored as sent.
    if (isParameter(pattern[i]) ? segments[i].empty() : !EqualsIgnoringCase(pattern[i], segments[i])) {
      return false;
    }
  }
  if (params) {
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (isParameter(pattern[i])) (*params)[pattern[i].substr(1)] = std::string(segments[i]);
    }
  }
  return true;
}

// Method names are compared with their letter case. A HEAD request may use a GET route, but not
// the reverse.
bool methodMatches(std::string_view routeMethod, std::string_view requestMethod) {
  return routeMethod == requestMethod || (routeMethod == "GET" && requestMethod == "HEAD");
}

}  // namespace

// One slash is dropped at each end, so "/v1/log/" and "/v1/log" both give "v1" and "log", and "/"
// gives nothing. Inner doubled slashes yield empty segments. The views point into the path, which
// must outlive them.
std::vector<std::string_view> SplitPath(std::string_view path) {
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.ends_with('/')) path.remove_suffix(1);
  std::vector<std::string_view> segments;
  if (path.empty()) return segments;
  for (size_t start = 0;;) {
    size_t slash = path.find('/', start);
    // Without a further slash the count is a huge number, which substr cuts down to the end of the
    // path.
    segments.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return segments;
    start = slash + 1;
  }
}

void Router::Add(std::string method, std::string pattern, std::vector<Middleware> middleware, Handler handler) {
  std::vector<std::string> segments;
  // The segments are copied into strings because the views refer to the pattern, which is moved
  // away next.
  for (std::string_view segment : SplitPath(pattern)) segments.emplace_back(segment);
  routes_.push_back(
      {std::move(method), std::move(pattern), std::move(segments), std::move(middleware), std::move(handler)});
}

// The pointer leads into routes_, so adding a route may invalidate it.
const Router::Route* Router::find(std::string_view method, std::string_view path) const {
  std::vector<std::string_view> segments = SplitPath(path);
  for (const Route& route : routes_) {
    if (methodMatches(route.method, method) && matchSegments(route.segments, segments, nullptr)) return &route;
  }
  return nullptr;
}

std::optional<Response> Router::Dispatch(Request& request) const {
  const Route* route = find(request.method, request.path);
  if (!route) return std::nullopt;
  matchSegments(route->segments, SplitPath(request.path), &request.params);
  // Set before the middleware runs, so a refusal is counted under this route too. The view depends
  // on the router staying in place.
  request.route = route->pattern;
  for (const Middleware& step : route->middleware) {
    // The first middleware that returns a response ends the request; later ones and the handler do
    // not run.
    if (std::optional<Response> refusal = step(request)) return refusal;
  }
  return route->handler(request);
}

bool Router::Takes(std::string_view method, std::string_view path) const { return find(method, path) != nullptr; }

// Ignores the method, which lets the Responder tell 405 from 404.
bool Router::KnowsPath(std::string_view path) const {
  std::vector<std::string_view> segments = SplitPath(path);
  for (const Route& route : routes_) {
    if (matchSegments(route.segments, segments, nullptr)) return true;
  }
  return false;
}

std::vector<std::string> Router::Listing() const {
  std::vector<std::string> listing;
  for (const Route& route : routes_) {
    std::string entry = route.method + " ";
    // Built from the segments rather than the pattern, so a pattern "/v1/log/" is listed without
    // its last slash.
    for (const std::string& segment : route.segments) entry += "/" + segment;
    if (route.segments.empty()) entry += "/";
    listing.push_back(std::move(entry));
  }
  return listing;
}

}  // namespace http
