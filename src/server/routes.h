#pragma once
// The route table and the pure routing of (method, raw target) to what
// answers it. Targets are compared undecoded, byte for byte and
// case-sensitively; methods are compared as the exact tokens received.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "server/handlers.h"
#include "server/http_message.h"
#include "server/server_context.h"

namespace zelvora {

enum class MatchKind {
    Exact,         // the target equals the path
    Prefix,        // the target begins with the path
    ExactOrQuery,  // the path, or the path followed by "?"
    ExactOrSlash,  // the path, or the path followed by "/"
    PathId,        // the path followed by an integer id, up to "?" or the end
};

// Where a route's body is kept while it is read.
enum class BodyStore {
    Memory,  // up to kBodyLimit bytes
    File,    // streamed to an UploadFile, up to kUploadLimit bytes
};

inline constexpr std::uint64_t kBodyLimit = 64ull << 20;   // 64 MiB
inline constexpr std::uint64_t kUploadLimit = 2ull << 30;  // 2 GiB

struct Route {
    std::vector<std::string_view> methods;  // the methods the route serves
    std::vector<std::string_view> paths;    // the path and its aliases
    MatchKind match;
    handlers::Handler handler;
    // A matching path with a method it does not serve gets an empty 500
    // (else the request goes on down the table and ends in 404).
    bool other_methods_500 = false;
    BodyStore body = BodyStore::Memory;
};

// The whole API table, in matching order.
const std::vector<Route>& route_table();

bool path_matches(MatchKind kind, std::string_view path, std::string_view target);

enum class RouteKind {
    Preflight,        // OPTIONS, whatever the target
    Page,             // "/" and "/index.html", any method
    Icon,             // "/favicon.ico" and "/assets/icon.png", any method
    Api,              // `route` answers
    MethodNotServed,  // the empty 500
    NotFound,         // the empty 404
};

struct RouteMatch {
    RouteKind kind = RouteKind::NotFound;
    const Route* route = nullptr;
};

RouteMatch route_request(std::string_view method, std::string_view target);

// The id of a "/api/vouchers/<id>" target (up to "?"), when it is an integer.
std::optional<int64_t> path_id(std::string_view path, std::string_view target);

// The whole answer to one complete request: the access checks, the
// preflight, the page and icon, the routes, the empty 404/500; a handler's
// exception becomes a 500 JSON error. Never throws.
HttpResponse dispatch_request(ServerContext& ctx, const HttpRequest& request);

}  // namespace zelvora
