// Tally interchange: the XML imports (body and local file), the voucher
// download, the data-folder scan, and the port-9000 listener's status and
// test push.
#include <string>
#include <system_error>
#include <tuple>

#include "db/database.h"
#include "models/date.h"
#include "server/company_scope.h"
#include "server/params.h"
#include "server/handlers.h"
#include "server/import_file.h"
#include "server/json_fields.h"
#include "server/loopback.h"
#include "server/params.h"
#include "server/respond.h"
#include "tally_binary/tally_binary_engine.h"
#include "tally_xml/port9000_state.h"
#include "tally_xml/port9000_test_push.h"
#include "tally_xml/tally_xml_engine.h"

namespace zelvora::handlers {

namespace {

constexpr const char* kDefaultTallyFolder = "C:\\Users\\Public\\TallyPrime\\data\\100000";

// A successful import that counts nothing still replies {"imported_count": 0}; only a failed
// Result from the engine becomes an error, and the callers handle that before they get here.
HttpResponse imported(std::size_t count) {
    JsonValue out = JsonValue::object();
    out["imported_count"] = count;
    return respond_json(out);
}

}  // namespace

// Every voucher of the company named by company_id, or of the period
// from..to (both days included) when asked; never a silent cut. A voucher
// read that fails is an error, not the file of no vouchers.
HttpResponse export_tally_xml(ServerContext& ctx, const HttpRequest& req) {
    const QueryParams query(req.target);
    auto company = named_company(query);
    if (company.refusal) return *company.refusal;
    // Two layers to unwrap: the outer result fails when the value is refused, while an empty inner
    // optional means the request gave no such date.
    auto from = query.date("from");
    if (!from) return respond_error(from.error());
    auto to = query.date("to");
    if (!to) return respond_error(to.error());
    // Equal dates pass this test, so from and to on the same day export that one day.
    if (*from && *to && **to < **from) return respond_error("Invalid period: 'to' is before 'from'");
    // The last day is passed as the day after it, so the upper end is exclusive: to=2026-03-31
    // goes in as 2026-04-01 and vouchers of the 31st are kept. An end that was not given becomes a
    // text that sorts before or after every ISO date, which leaves that side open. With neither
    // date the query without a period runs instead.
    auto vouchers = (*from || *to)
                        ? ctx.books().get_vouchers_between(company.id, *from ? (*from)->iso() : "0000-00-00",
                                                           *to ? (*to)->plus_days(1).iso() : "9999-99-99")
                        : ctx.books().get_vouchers(company.id, -1);
    if (!vouchers) return respond_error_status(500, "Failed to read the vouchers: " + vouchers.error());
    HttpResponse res;
    res.set_header("Content-Type", "application/xml");
    res.set_header("Content-Disposition", "attachment; filename=\"Vouchers_Export.xml\"");
    res.body = TallyXmlEngine::export_vouchers_to_xml(*vouchers);
    return res;
}

HttpResponse import_tally_xml(ServerContext& ctx, const HttpRequest& req) {
    // The company is settled before the body is read, so a refused request never reaches the
    // import.
    auto company = company_to_write(ctx, QueryParams(req.target));
    if (company.refusal) return *company.refusal;
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read XML payload");
    auto count = TallyXmlEngine::import_tally_xml(ctx.books(), company.id, *text);
    if (!count) return respond_error(count.error());
    return imported(*count);
}

// The request carries a path rather than the XML, and the file is opened on the machine running
// the server. That is why the loopback test comes before everything else.
HttpResponse import_file_path(ServerContext& ctx, const HttpRequest& req) {
    if (auto refusal = refuse_unless_loopback(req)) return *refusal;
    auto company = company_to_write(ctx, QueryParams(req.target));
    if (company.refusal) return *company.refusal;
    auto body = read_body_prefix(req, kImportBodyLimit);
    if (!body) return respond_error("Failed to read request body");
    auto json = parse_json(*body);
    if (!json) return respond_error("Invalid JSON payload");
    if (!json->is_object()) return respond_error("Missing 'path' parameter in request");
    auto it = json->find("path");
    // The type is tested before get, so {"path": 5} is answered with this message instead of
    // failing in the conversion.
    if (it == json->end() || !it->is_string()) return respond_error("Missing 'path' parameter in request");

    // Trimming comes first so that the check below, the read and the reply all use the same
    // string.
    const std::string path = trim_path(it->get<std::string>());
    // This has to run before the file is touched: on Windows, just opening a UNC path contacts the
    // host it names.
    if (is_forbidden_import_path(path))
        return respond_error("Access denied: Network UNC paths and null bytes are strictly forbidden.");
    auto file = read_import_file(path);
    // Every failure returns, so the import below runs only on text that was read. A new
    // ImportFileFailure value needs its own returning case, or it would fall through to the
    // import.
    switch (file.failure) {
        case ImportFileFailure::None:
            break;
        case ImportFileFailure::NotRegular:
            return respond_error("File does not exist or is not a regular file: '" + path + "'");
        case ImportFileFailure::TooLarge:
            return respond_error("File too large (exceeds 50MB limit)");
        case ImportFileFailure::Unreadable:
            return respond_error("Failed to read file from disk: " + file.detail);
    }
    auto count = TallyXmlEngine::import_tally_xml(ctx.books(), company.id, file.text);
    if (!count) return respond_error(count.error());
    JsonValue out = JsonValue::object();
    out["filename"] = path;
    out["imported_count"] = *count;
    out["status"] = "success";
    return respond_json(out);
}

// Body (optional): {"path": folder}; without one the usual TallyPrime data
// folder is scanned.
HttpResponse import_tally_binary_folder(ServerContext& ctx, const HttpRequest& req) {
    if (auto refusal = refuse_unless_loopback(req)) return *refusal;
    auto company = company_to_write(ctx, QueryParams(req.target));
    if (company.refusal) return *company.refusal;
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read request body: " + text.error());
    std::string folder = kDefaultTallyFolder;
    // A blank body keeps the default folder, and so does an object without a path, such as {}. Any
    // other body must parse as a JSON object.
    if (text->find_first_not_of(" \t\r\n") != std::string::npos) {
        auto json = parse_json(*text);
        if (!json) return respond_error("Invalid JSON: " + json.error());
        if (!json->is_object()) return respond_error("The request body must be a JSON object");
        auto path = optional_text(*json, "path", "path");
        if (!path) return respond_error(path.error());
        if (*path) folder = std::move(**path);
    }
    auto summary = TallyBinaryEngine::import_from_folder(ctx.books(), company.id, folder);
    if (!summary) return respond_error(summary.error());
    return respond_json(*summary);
}

HttpResponse port9000_status(ServerContext& ctx, const HttpRequest&) {
    // Works on a copy because the status it is given is const and belongs to the shared state. The
    // reply is built inside the read callback, so no reference to that state outlives the call.
    auto answer = [](const Port9000Status& seen) {
        Port9000Status status = seen;
        status.active = true;
        status.port = 9000;
        return respond_json(status);
    };
    // Without a listener state the reply has the same shape, filled from a default Port9000Status.
    if (!ctx.port9000) return answer(Port9000Status{});
    try {
        return ctx.port9000->read(answer);
    } catch (const std::system_error&) {
        // The lock itself failed: report the listener as seen by nobody
        // rather than leave the page without an answer.
        return answer(Port9000Status{});
    }
}

HttpResponse test_push_9000(ServerContext& ctx, const HttpRequest&) {
    // The push runs within this request, so the caller waits for its outcome.
    auto reply = send_test_xml_to_port9000(ctx.today(), ctx.tally_port);
    if (!reply) return respond_error("Failed to connect to Port 9000: " + reply.error());
    JsonValue out = JsonValue::object();
    out["response"] = *reply;
    // Success means that a reply came back; its text is passed on in "response" without being
    // examined.
    out["success"] = true;
    out["target"] = "http://127.0.0.1:" + std::to_string(ctx.tally_port);
    return respond_json(out);
}

}  // namespace zelvora::handlers
