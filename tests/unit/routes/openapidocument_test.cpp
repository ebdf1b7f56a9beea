/*
 * Compares the API document with the routes the router really has, in both directions. One side is
 * read from the YAML text line by line with regular expressions, the other comes from setting up
 * the full route table on parts that were never opened and asking the router for its listing. Both
 * sides become sets of "METHOD /path" strings, so order and repeats do not matter.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "routes/router.hpp"
#include "support/sourcefile.hpp"
#include "support/unopenedparts.hpp"

namespace {

// Every operation of docs/api/openapi.yaml as the router lists routes: "DELETE /v1/user/session/:id".
// The document keeps the layout of its "paths:": a path two blanks in, its methods four.
std::set<std::string> documentedRoutes() {
  std::istringstream text(sourcetest::ReadSourceFile("docs/api/openapi.yaml"));
  // regex_match has to cover the entire line, so the exact indentation decides what is a path and
  // what is a method. A trailing comment or other indentation would make the line go unnoticed.
  static const std::regex pathLine(R"(  (/\S*):)");
  static const std::regex methodLine(R"(    (get|put|post|delete|patch|head|options):)");
  static const std::regex parameter(R"(\{(\w+)\})");
  std::set<std::string> routes;
  std::string line;
  // Skips everything up to the line that opens the paths; if there is none, the text is used up
  // and the result stays empty.
  while (std::getline(text, line) && line != "paths:") {
  }
  std::string path;
  std::smatch match;
  // The section ends at the first non-empty line without indentation, which is the next top-level
  // key.
  while (std::getline(text, line) && (line.empty() || line.starts_with(' '))) {
    if (std::regex_match(line, match, pathLine)) {
      // Rewrites the document's parameters in the router's style: /v1/user/session/{id} becomes
      // /v1/user/session/:id. The path is kept for the method lines that follow it.
      path = std::regex_replace(match[1].str(), parameter, ":$1");
      // A trailing slash is dropped, except where the slash is the whole path.
      if (path.size() > 1 && path.ends_with('/')) path.pop_back();
    } else if (std::regex_match(line, match, methodLine)) {
      std::string method = match[1];
      // std::toupper is undefined for negative values, hence the cast to unsigned char first.
      for (char& c : method) c = char(std::toupper(static_cast<unsigned char>(c)));
      routes.insert(method + " " + path);
    }
  }
  return routes;
}

// The route table the server installs.
struct ServedRoutes : unopenedtest::UnopenedParts {
  store::EquipmentRepository equipment{unopened};
  realtime::Presence presence{registry, delivery, users};
  devices::Inventory inventory{"", "", {}};
  accounts::LoginFailures loginFailures{clock, {}};

  std::set<std::string> listing() {
    http::Router router;
    routes::SetupRoutes(router, {.database = unopened,
                                 .users = users,
                                 .scanners = scanners,
                                 .apiKeys = apiKeys,
                                 .equipment = equipment,
                                 .groupTasks = workflows.groupTasks,
                                 .delivery = delivery,
                                 .presence = presence,
                                 .permissions = permissions,
                                 .inventory = inventory,
                                 .categoryGroups = workflows.categoryGroups,
                                 .runner = workflows.runner,
                                 .log = log,
                                 .clock = clock,
                                 .avatarFolder = "avatars/",
                                 .loginFailures = loginFailures,
                                 .metrics = metrics,
                                 .metricsToken = "a-token-of-sixteen-or-more",  // so that /metrics is routed
                                 .sampleMetrics = [] { return metrics::Sampled{}; }});
    std::vector<std::string> routes = router.Listing();
    return {routes.begin(), routes.end()};
  }
};

TEST(OpenApiDocument, DocumentsEveryRouteAndOnlyRoutes) {
  const std::set<std::string> documented = documentedRoutes();
  // Stops here if nothing was read, since an empty set would otherwise report each served route as
  // undocumented and hide the real cause.
  ASSERT_FALSE(documented.empty()) << "docs/api/openapi.yaml lacks its paths";
  const std::set<std::string> served = ServedRoutes().listing();
  for (const std::string& route : served) EXPECT_TRUE(documented.contains(route)) << route << " is not documented";
  for (const std::string& route : documented) {
    EXPECT_TRUE(served.contains(route)) << route << " is not routed";
  }
}

}  // namespace
