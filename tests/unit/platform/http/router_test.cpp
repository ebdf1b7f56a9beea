#include "platform/http/router.hpp"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

namespace {

http::Handler answer(std::string text) {
  return [text](http::Request&) { return http::Response::Text(200, text); };
}

http::Request request(std::string method, std::string path) {
  http::Request r;
  r.method = std::move(method);
  r.path = std::move(path);
  return r;
}

std::string dispatched(const http::Router& router, std::string method, std::string path) {
  http::Request r = request(std::move(method), std::move(path));
  std::optional<http::Response> response = router.Dispatch(r);
  // An unmatched request becomes a marker text, so that it differs from a route that answers with
  // an empty body.
  return response ? response->body : "<none>";
}

TEST(Router, MatchesIgnoringLetterCaseAndOneTrailingSlash) {
  http::Router router;
  router.Add("POST", "/v1/scanner/", {}, answer("scanner"));
  router.Add("POST", "/v1/user/auth/login", {}, answer("login"));
  router.Add("GET", "/", {}, answer("root"));

  struct Case {
    const char* method;
    const char* path;
    const char* expected;
  };
  // Just one trailing slash is dropped: "/v1/scanner//" keeps an empty third segment and matches
  // nothing. A route matches whole segments and the whole path, so neither the prefix "/v1" nor
  // "/v1/scannerx" is enough. The empty path has no segments, the same as "/".
  for (const Case& c : std::vector<Case>{
           {"POST", "/v1/scanner", "scanner"},
           {"POST", "/v1/scanner/", "scanner"},
           {"POST", "/V1/Scanner/", "scanner"},
           {"POST", "/v1/USER/auth/LOGIN/", "login"},
           {"POST", "/v1/scanner//", "<none>"},
           {"POST", "/v1/scanner/x", "<none>"},
           {"POST", "/v1", "<none>"},
           {"POST", "/v1/scannerx", "<none>"},
           {"GET", "/", "root"},
           {"GET", "", "root"},
           {"post", "/v1/scanner", "<none>"},  // methods are case-sensitive
           {"GET", "/v1/scanner", "<none>"},
       }) {
    EXPECT_EQ(dispatched(router, c.method, c.path), c.expected) << c.method << " " << c.path;
  }
}

TEST(Router, ParameterTakesExactlyOneNonEmptySegment) {
  http::Router router;
  router.Add("DELETE", "/v1/user/session/:idForDeletion", {},
             [](http::Request& r) { return http::Response::Text(200, r.params.at("idForDeletion")); });

  EXPECT_EQ(dispatched(router, "DELETE", "/v1/user/session/AbC-123"), "AbC-123");  // value keeps its case
  EXPECT_EQ(dispatched(router, "DELETE", "/V1/USER/SESSION/abc/"), "abc");
  // With its trailing slash dropped this path has three segments and the route has four. The next
  // one, with two slashes, does have a fourth segment, but it is empty and a parameter does not
  // take that.
  EXPECT_EQ(dispatched(router, "DELETE", "/v1/user/session/"), "<none>");
  EXPECT_EQ(dispatched(router, "DELETE", "/v1/user/session//"), "<none>");
  EXPECT_EQ(dispatched(router, "DELETE", "/v1/user/session/a/b"), "<none>");
}

TEST(Router, FirstMatchingRouteInInstallationOrderWins) {
  http::Router router;
  router.Add("GET", "/v1/item/:id", {}, answer("parameter"));
  router.Add("GET", "/v1/item/special", {}, answer("literal"));
  router.Add("POST", "/v1/item/special", {}, answer("post"));
  // The order of adding decides, not how exact a route is: ":id" was added first and takes
  // "special". The POST request passes over both GET routes because their method differs.
  EXPECT_EQ(dispatched(router, "GET", "/v1/item/special"), "parameter");
  EXPECT_EQ(dispatched(router, "POST", "/v1/item/special"), "post");
}

TEST(Router, GetRouteAlsoAnswersHeadButNotTheOtherWayRound) {
  http::Router router;
  router.Add("GET", "/v1/log/", {}, answer("log"));
  router.Add("HEAD", "/v1/probe", {}, answer("probe"));
  // The log route was added for GET alone, so its handler also runs for HEAD. A route added for
  // HEAD does not answer GET.
  EXPECT_EQ(dispatched(router, "HEAD", "/v1/log"), "log");
  EXPECT_EQ(dispatched(router, "HEAD", "/v1/probe"), "probe");
  EXPECT_EQ(dispatched(router, "GET", "/v1/probe"), "<none>");
}

TEST(Router, MiddlewareRunInOrderAndAResponseStopsTheChain) {
  std::vector<std::string> trace;
  http::Router router;
  auto step = [&trace](std::string name, bool refuse) -> http::Middleware {
    return [&trace, name, refuse](http::Request& r) -> std::optional<http::Response> {
      trace.push_back(name);
      // The first step creates the string that the later ones extend. Without it the any_cast
      // below would throw, since the context starts out empty.
      if (!r.context.has_value()) r.context = std::string();
      std::any_cast<std::string&>(r.context) += name;
      // A response ends the chain and becomes the answer; an empty optional lets the next step
      // run.
      if (refuse) return http::Response::Status(401);
      return std::nullopt;
    };
  };
  router.Add("GET", "/open", {step("a", false), step("b", false)}, [&trace](http::Request& r) {
    trace.push_back("handler");
    return http::Response::Text(200, std::any_cast<const std::string&>(r.context));
  });
  router.Add("GET", "/closed", {step("a", false), step("deny", true), step("never", false)}, [&trace](http::Request&) {
    trace.push_back("handler");
    return http::Response::Status(200);
  });

  http::Request open = request("GET", "/open");
  // The body is built from the context, so "ab" shows that both steps ran, in order, on the very
  // request the handler received.
  EXPECT_EQ(router.Dispatch(open)->body, "ab");
  EXPECT_EQ(trace, (std::vector<std::string>{"a", "b", "handler"}));

  trace.clear();
  http::Request closed = request("GET", "/closed");
  std::optional<http::Response> refused = router.Dispatch(closed);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401u);
  EXPECT_EQ(refused->body, "Unauthorized");
  // The refusing step itself has run, but neither the step after it nor the handler.
  EXPECT_EQ(trace, (std::vector<std::string>{"a", "deny"}));
}

TEST(Router, KnowsPathForAnyMethodAndTakesItForItsOwn) {
  http::Router router;
  router.Add("POST", "/v1/user/auth/login", {}, answer("login"));
  router.Add("GET", "/v1/user/session/:id", {}, answer("session"));
  // KnowsPath looks at the path alone, while Takes wants the method to fit too. HEAD is taken by a
  // GET route here as well, and an empty parameter fits no more than it does in Dispatch.
  EXPECT_TRUE(router.KnowsPath("/V1/user/auth/login/"));
  EXPECT_FALSE(router.KnowsPath("/v1/user/auth"));
  EXPECT_TRUE(router.Takes("POST", "/V1/user/auth/login/"));
  EXPECT_FALSE(router.Takes("GET", "/v1/user/auth/login"));
  EXPECT_TRUE(router.Takes("HEAD", "/v1/user/session/abc"));
  EXPECT_FALSE(router.Takes("GET", "/v1/user/session/"));
}

TEST(Router, ListsItsRoutesInOrderWithoutTrailingSlashes) {
  http::Router router;
  router.Add("POST", "/v1/scanner/", {}, answer("scanner"));
  router.Add("DELETE", "/v1/user/session/:idForDeletion", {}, answer("session"));
  router.Add("GET", "/", {}, answer("root"));
  // Parameters keep the spelling they were added with. The root stays "/" although other routes
  // lose their trailing slash.
  EXPECT_EQ(router.Listing(),
            (std::vector<std::string>{"POST /v1/scanner", "DELETE /v1/user/session/:idForDeletion", "GET /"}));
}

TEST(SplitPath, DropsLeadingAndOneTrailingSlash) {
  using Segments = std::vector<std::string_view>;
  EXPECT_EQ(http::SplitPath("/"), Segments{});
  EXPECT_EQ(http::SplitPath(""), Segments{});
  EXPECT_EQ(http::SplitPath("/a/b/"), (Segments{"a", "b"}));
  // An empty segment in the middle is kept, so "/a//b" is not the same path as "/a/b".
  EXPECT_EQ(http::SplitPath("/a//b"), (Segments{"a", "", "b"}));
}

}  // namespace
