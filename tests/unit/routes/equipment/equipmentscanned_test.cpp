/*
 * Covers the reply to an equipment scan from both ends. EquipmentScannedAnswer is called directly
 * to see how a lookup result becomes a response, and the route handler is called with bad bodies
 * to see that they end in a 400. The handler tests work on a database that was never opened, so
 * they depend on the refusal coming before the lookup.
 */
#include <gtest/gtest.h>

#include "base/validator.hpp"
#include "routes/equipment/equipment.hpp"

namespace {

std::string contentType(const http::Response& response) {
  for (const auto& [name, value] : response.headers)
    if (http::EqualsIgnoringCase(name, "Content-Type")) return value;
  return "";
}

TEST(EquipmentScannedAnswer, NamesThePartAsJson) {
  http::Response answer = routes::equipment::EquipmentScannedAnswer({.name = "Drill <M6> & bits"});
  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(answer.body, R"({"Name":"Drill \u003cM6\u003e \u0026 bits"})");
  // rfind with position 0 is a prefix test: parameters such as a charset may follow the media
  // type.
  EXPECT_EQ(contentType(answer).rfind("application/json", 0), 0u);
}

TEST(EquipmentScannedAnswer, WithoutANameIsAPlainOkAndABusyLookupA503) {
  http::Response answer = routes::equipment::EquipmentScannedAnswer({});
  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(answer.body, "OK");
  EXPECT_EQ(contentType(answer).rfind("text/plain", 0), 0u);
  EXPECT_EQ(routes::equipment::EquipmentScannedAnswer({.busy = true, .name = std::nullopt}).status, 503u);
}

// Members are constructed in the order they are declared, so the database has to stay above the
// repository, and both it and the inventory above the routes that use them.
class EquipmentScannedBodies : public ::testing::Test {
 protected:
  http::Response post(const std::string& body) const {
    http::Request request;
    request.method = "POST";
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = body;
    return routes.EquipmentScanned(request);
  }

  store::Database closed;  // never opened: a lookup would fail and answer 200
  store::EquipmentRepository equipment{closed};
  devices::Inventory inventory{"", "", {}};
  routes::equipment::EquipmentRoutes routes{equipment, inventory};
};

// Refused before anything is looked up.
TEST_F(EquipmentScannedBodies, AMissingOrEmptyIdIsAnsweredWithTheFailureList) {
  // An absent, an empty and a null id all give this same single failure, with an empty Value.
  const std::string failures = R"([{"FailedField":"ApiEquipmentDocumentationRequest.Id","Tag":"required","Value":""}])";
  for (const char* body : {"{}", R"({"id": ""})", R"({"id": null})"}) {
    http::Response response = post(body);
    EXPECT_EQ(response.status, 400u) << body;
    EXPECT_EQ(response.body, failures) << body;
    EXPECT_EQ(contentType(response).rfind("application/json", 0), 0u) << body;
  }
}

TEST_F(EquipmentScannedBodies, AnUnreadableBodyIsAnsweredWithTheParseErrorAsJsonText) {
  for (const char* body : {"not json", R"({"id": 5})", "[]"}) {
    http::Response response = post(body);
    EXPECT_EQ(response.status, 400u) << body;
    ASSERT_FALSE(response.body.empty()) << body;
    // A leading quote marks a JSON string, which tells this parse error apart from the failure
    // list, whose body starts with a bracket.
    EXPECT_EQ(response.body.front(), '"') << body;
  }
}

}  // namespace
