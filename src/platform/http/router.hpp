#pragma once

#include "platform/http/request.hpp"
#include "platform/http/response.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace http {

using Handler = std::function<Response(Request&)>;
// A returned response answers the request and stops the chain.
using Middleware = std::function<std::optional<Response>(Request&)>;

// Routes are tried in the order they were added. A pattern such as "/v1/user/session/:id"
// matches without regard to ASCII letter case and with or without a trailing "/" on either
// side; ":name" matches exactly one non-empty segment and is stored in Request::params. A route
// for GET also answers HEAD. The pattern of the matching route is noted in Request::route.
class Router {
 public:
  void Add(std::string method, std::string pattern, std::vector<Middleware> middleware, Handler handler);

  // Runs the middleware and then the handler of the first route matching the request's method
  // and path; empty when no route matches. Exceptions of middleware and handlers pass through.
  std::optional<Response> Dispatch(Request& request) const;

  // Whether a route matches the method and the path, so that Dispatch would answer.
  bool Takes(std::string_view method, std::string_view path) const;

  // Whether some route, for any method, matches the path.
  bool KnowsPath(std::string_view path) const;

  // Every route in the order added, as its method, a blank and its pattern without a trailing
  // "/": "GET /v1/log", "DELETE /v1/user/session/:idForDeletion".
  std::vector<std::string> Listing() const;

 private:
  struct Route {
    std::string method;
    std::string pattern;
    std::vector<std::string> segments;
    std::vector<Middleware> middleware;
    Handler handler;
  };
  const Route* find(std::string_view method, std::string_view path) const;

  std::vector<Route> routes_;
};

// The segments of a path with the leading and one trailing "/" removed: "/a/b/" gives {"a", "b"},
// "/" gives {}, "/a//b" gives {"a", "", "b"}.
std::vector<std::string_view> SplitPath(std::string_view path);

}  // namespace http
