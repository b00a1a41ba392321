#pragma once
// The JSON reply, the error reply and the request-body readers shared by
// every route handler.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "models/json.h"
#include "models/result.h"
#include "server/http_message.h"

namespace zelvora {

// Status 200, a compact JSON body, "Content-Type: application/json" and
// "Access-Control-Allow-Origin: *".
HttpResponse respond_json_text(std::string json);
HttpResponse respond_json(const JsonValue& value);

// The 500 of a reply that could not be written: the request may well have
// done its work, but an empty or partial body is never passed off as the
// answer.
HttpResponse respond_unwritable(std::string_view what);

// Any record or list of records with a to_json() of its own.
template <class T>
HttpResponse respond_json(const T& value) {
    std::string body;
    try {
        body = to_json(value);
    } catch (const std::exception& e) {
        return respond_unwritable(e.what());
    } catch (...) {
        return respond_unwritable("unknown failure");
    }
    return respond_json_text(std::move(body));
}

// The error reply every route failure goes through: status 400 and
// {"error": message}.
HttpResponse respond_error(std::string_view message);
// The same JSON error form with another status (403, 404, 413, 500, 501).
HttpResponse respond_error_status(unsigned status, std::string_view message);
// A status with no body and no header of ours (the 404 and the 500 of a
// path that does not serve the method).
HttpResponse respond_empty(unsigned status);

// The body as UTF-8 text; an upload kept on disk is read back first.
Result<std::string> read_body_text(const HttpRequest& request);
// The body as raw bytes, wherever it was kept.
Result<std::vector<std::uint8_t>> read_body_bytes(const HttpRequest& request);

}  // namespace zelvora
