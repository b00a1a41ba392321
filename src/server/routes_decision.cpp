// Smart-entry decision routes: ask the local decision service, answer with
// the rule engine when it is away.
#include "server/decision.h"
#include "server/handlers.h"
#include "server/respond.h"

namespace zelvora::handlers {

namespace {

DecisionService service_of(const ServerContext& ctx) {
    DecisionService service;
    service.port = ctx.decision_port;
    service.read_timeout = ctx.decision_read_timeout;
    service.write_timeout = ctx.decision_write_timeout;
    return service;
}

}  // namespace

HttpResponse decision_health(ServerContext& ctx, const HttpRequest&) {
    auto answer = query_rav_service(service_of(ctx), "/health", "GET", std::nullopt);
    if (!answer) {
        JsonValue out = JsonValue::object();
        out["engine"] = "fallback-native-rule-engine";
        out["note"] = "Rav micro-service offline, native high-speed rule engine active";
        out["status"] = "offline";
        return respond_json(out);
    }
    if (auto json = parse_json(*answer)) return respond_json(*json);
    JsonValue out = JsonValue::object();
    out["raw"] = *answer;
    out["status"] = "online";
    return respond_json(out);
}

HttpResponse decision_decide(ServerContext& ctx, const HttpRequest& req) {
    // The service is asked on a handler thread: a huge body must not hold
    // it (and the requests queued for it) while it is copied out and back.
    if (req.upload || req.body.size() > kDecisionBodyLimit)
        return respond_error_status(413, "Request body too large (limit 64 KiB)");
    auto body = read_body_text(req);
    if (!body) return respond_error("Failed to read request body");

    std::string text;
    if (auto json = parse_json(*body); json && json->is_object()) {
        auto it = json->find("state");
        if (it != json->end() && it->is_string()) text = it->get<std::string>();
    }
    auto answer = query_rav_service(service_of(ctx), "/decide", "POST", std::string_view(*body));
    if (answer) {
        if (auto json = parse_json(*answer)) return respond_json(*json);
    }
    return respond_json(fallback_rav_decide(text));
}

}  // namespace zelvora::handlers
