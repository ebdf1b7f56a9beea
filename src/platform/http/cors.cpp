/*
 * Recognises CORS preflight requests and builds their answer, with the origin header set by a
 * function that other responses can use too.
 */
#include "platform/http/cors.hpp"

namespace http {

bool IsPreflight(const Request& request) {
  return request.method == "OPTIONS" && request.HasHeader("Access-Control-Request-Method");
}

Response AnswerPreflight(const Request& request) {
  Response response{204, {}, {}, {}};
  AllowAnyOrigin(response);
  response.SetHeader("Access-Control-Allow-Methods", "GET,POST,HEAD,PUT,DELETE,PATCH");
  // The requested names are echoed back as they came, so there is no list to maintain; without
  // them the allowing header is left out.
  if (request.HasHeader("Access-Control-Request-Headers")) {
    response.SetHeader("Access-Control-Allow-Headers", std::string(request.Header("Access-Control-Request-Headers")));
  }
  // The answer depends on these request headers, so caches must keep them apart.
  response.SetHeader("Vary", "Origin, Access-Control-Request-Method, Access-Control-Request-Headers");
  return response;
}

void AllowAnyOrigin(Response& response) { response.SetHeader("Access-Control-Allow-Origin", "*"); }

}  // namespace http
