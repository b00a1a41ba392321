// Companies, masters, vouchers, bank reconciliation and backups: the routes
// that read and write the books through the database's own operations.
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include "db/database.h"
#include "gst/gst_states.h"
#include "server/backup_name.h"
#include "server/handlers.h"
#include "server/params.h"
#include "server/respond.h"
#include "server/routes.h"

namespace zelvora::handlers {

namespace {

constexpr int64_t kDefaultCompany = 1;
constexpr int64_t kVoucherListLimit = 200;

template <class T>
HttpResponse json_or_error(const Result<T>& result) {
    if (!result) return respond_error(result.error());
    return respond_json(*result);
}

HttpResponse created(int64_t id) {
    JsonValue out = JsonValue::object();
    out["id"] = id;
    out["status"] = "created";
    return respond_json(out);
}

HttpResponse id_status(int64_t id, const char* status) {
    JsonValue out = JsonValue::object();
    out["id"] = id;
    out["status"] = status;
    return respond_json(out);
}

// Masters are created in the company the request names (company 1 when it
// names none), whatever the body says.
template <class R, class Create>
HttpResponse create_master(ServerContext& ctx, const HttpRequest& req, Create create) {
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read request body");
    auto record = from_json<R>(*text);
    if (!record) return respond_error("Invalid JSON: " + record.error());
    record->company_id = company_param(req.target);
    auto id = (ctx.books().*create)(*record);
    if (!id) return respond_error(id.error());
    return created(*id);
}

// A JSON integer that fits a signed 64-bit integer.
std::optional<int64_t> json_int64(const JsonValue& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto u = it->get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    return it->get<int64_t>();
}

std::optional<std::string> json_string(const JsonValue& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<JsonValue> body_json(const HttpRequest& req) {
    auto text = read_body_text(req);
    if (!text) return std::nullopt;
    auto value = parse_json(*text);
    if (!value) return std::nullopt;
    return std::move(*value);
}

}  // namespace

// --- companies -------------------------------------------------------------

HttpResponse companies(ServerContext& ctx, const HttpRequest& req) {
    if (req.method == "GET") return json_or_error(ctx.books().get_companies());
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read request body: " + text.error());
    auto company = from_json<Company>(*text);
    if (!company) return respond_error("Invalid company JSON: " + company.error());
    auto id = ctx.books().create_company(*company);
    if (!id) return respond_error("Failed to create company: " + id.error());
    JsonValue out = JsonValue::object();
    out["id"] = *id;
    out["message"] = "Company created successfully";
    out["status"] = "success";
    return respond_json(out);
}

HttpResponse company_stats(ServerContext& ctx, const HttpRequest& req) {
    return json_or_error(ctx.books().get_company_stats(id_param(req.target, "id=", kDefaultCompany)));
}

HttpResponse get_company(ServerContext& ctx, const HttpRequest& req) {
    return json_or_error(ctx.books().get_company(id_param(req.target, "id=", kDefaultCompany)));
}

HttpResponse update_company(ServerContext& ctx, const HttpRequest& req) {
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read request body: " + text.error());
    auto company = from_json<Company>(*text);
    if (!company) return respond_error("Invalid company JSON payload: " + company.error());
    if (company->id == 0) company->id = kDefaultCompany;
    auto updated = ctx.books().update_company(*company);
    if (!updated) return respond_error("Failed to update company: " + updated.error());
    JsonValue out = JsonValue::object();
    out["company"] = to_value(*company);
    out["status"] = "success";
    out["updated"] = *updated;
    return respond_json(out);
}

HttpResponse reset_clean_company(ServerContext& ctx, const HttpRequest& req) {
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read request body: " + text.error());
    JsonValue body = JsonValue::object();
    if (auto parsed = parse_json(*text)) body = std::move(*parsed);
    const std::string name = json_string(body, "name").value_or("My Business Co.");
    const std::string state = json_string(body, "state").value_or("Delhi");
    const std::string state_code = json_string(body, "state_code").value_or("07");
    const std::string gstin = json_string(body, "gstin").value_or("");
    auto done = ctx.books().reset_to_clean_company(company_param(req.target), name, state, state_code, gstin);
    if (!done) return respond_error("Failed to reset company: " + done.error());
    JsonValue out = JsonValue::object();
    out["message"] = "Company reset to clean zero-data state successfully";
    out["name"] = name;
    out["status"] = "success";
    return respond_json(out);
}

HttpResponse load_sample_data(ServerContext& ctx, const HttpRequest&) {
    auto done = ctx.books().load_sample_demo_data(kDefaultCompany);
    if (!done) return respond_error("Failed to load sample data: " + done.error());
    JsonValue out = JsonValue::object();
    out["message"] = "Loaded sample practice data successfully";
    out["status"] = "success";
    return respond_json(out);
}

HttpResponse rollover_year(ServerContext& ctx, const HttpRequest& req) {
    auto result = ctx.books().rollover_financial_year(id_param(req.target, "id=", kDefaultCompany));
    if (!result) return respond_error("Rollover failed: " + result.error());
    return respond_json(*result);
}

// Body: the new company's `name`, `state`, `state_code`, `gstin`,
// `financial_year_from` and `books_from` (the split date when missing); the
// source is the company_id of the query (default 1).
HttpResponse split_company(ServerContext& ctx, const HttpRequest& req) {
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read request body: " + text.error());
    auto company = from_json<Company>(*text);
    if (!company) return respond_error("Invalid company JSON: " + company.error());
    std::string split_date = company->financial_year_from;
    if (auto body = parse_json(*text); body.ok())
        if (auto date = json_string(*body, "split_date")) split_date = *date;
    if (company->books_from.empty()) company->books_from = split_date;
    auto result = ctx.books().split_company(company_param(req.target), *company, split_date);
    if (!result) return respond_error("Failed to split company: " + result.error());
    return respond_json(*result);
}

// --- masters ---------------------------------------------------------------

HttpResponse groups(ServerContext& ctx, const HttpRequest& req) {
    return json_or_error(ctx.books().get_groups(company_param(req.target)));
}

HttpResponse units(ServerContext& ctx, const HttpRequest& req) {
    return json_or_error(ctx.books().get_units(company_param(req.target)));
}

// A party's state follows its GSTIN: left blank, it is filled from the
// GSTIN's first two digits; given, it must agree with them.
HttpResponse ledgers(ServerContext& ctx, const HttpRequest& req) {
    if (req.method == "GET") return json_or_error(ctx.books().get_ledgers(company_param(req.target)));
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read request body");
    auto record = from_json<Ledger>(*text);
    if (!record) return respond_error("Invalid JSON: " + record.error());
    record->company_id = company_param(req.target);
    if (record->gstin) {
        if (auto conflict = gstin_state_conflict(*record->gstin, record->state.value_or(""),
                                                 record->state_code.value_or("")))
            return respond_error(*conflict);
        if (auto code = gstin_state_code(*record->gstin)) {
            record->state_code = *code;
            if (!record->state || record->state->empty()) record->state = std::string(*gst_state_name(*code));
        }
    }
    auto id = ctx.books().create_ledger(*record);
    if (!id) return respond_error(id.error());
    return created(*id);
}

HttpResponse stock_items(ServerContext& ctx, const HttpRequest& req) {
    if (req.method == "GET") return json_or_error(ctx.books().get_stock_items(company_param(req.target)));
    return create_master<StockItem>(ctx, req, &Database::create_stock_item);
}

HttpResponse godowns(ServerContext& ctx, const HttpRequest& req) {
    if (req.method == "GET") return json_or_error(ctx.books().get_godowns(company_param(req.target)));
    return create_master<Godown>(ctx, req, &Database::create_godown);
}

HttpResponse cost_centres(ServerContext& ctx, const HttpRequest& req) {
    if (req.method == "GET") return json_or_error(ctx.books().get_cost_centres(company_param(req.target)));
    return create_master<CostCentre>(ctx, req, &Database::create_cost_centre);
}

// --- vouchers --------------------------------------------------------------

HttpResponse vouchers(ServerContext& ctx, const HttpRequest& req) {
    const int64_t company_id = id_param(req.target, "company_id=", kDefaultCompany);
    if (req.method == "GET") return json_or_error(ctx.books().get_vouchers(company_id, kVoucherListLimit));
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read request body");
    auto voucher = from_json<Voucher>(*text);
    if (!voucher) return respond_error("Invalid JSON: " + voucher.error());
    if (voucher->company_id == 0) voucher->company_id = company_id;
    auto id = ctx.books().create_voucher(*voucher);
    if (!id) return respond_error(id.error());
    return created(*id);
}

HttpResponse voucher_by_id(ServerContext& ctx, const HttpRequest& req) {
    // The table only sends targets whose id parses.
    const int64_t id = path_id("/api/vouchers/", req.target).value_or(0);
    if (req.method == "GET") {
        auto voucher = ctx.books().get_voucher_by_id(id);
        if (!voucher) return respond_error(voucher.error());
        if (!voucher->has_value()) return respond_error("Voucher not found");
        return respond_json(**voucher);
    }
    if (req.method == "PUT") {
        auto text = read_body_text(req);
        if (!text) return respond_error("Failed to read request body");
        auto voucher = from_json<Voucher>(*text);
        if (!voucher) return respond_error("Invalid JSON: " + voucher.error());
        voucher->id = id;
        if (voucher->company_id == 0) voucher->company_id = company_param(req.target);
        auto updated = ctx.books().update_voucher(*voucher);
        if (!updated) return respond_error(updated.error());
        if (!*updated) return respond_error("Voucher not found");
        return id_status(id, "updated");
    }
    auto deleted = ctx.books().delete_voucher(id);
    if (!deleted) return respond_error(deleted.error());
    if (!*deleted) return respond_error("Voucher not found or already deleted");
    return id_status(id, "deleted");
}

// ?voucher_type=Sales&prefix=INV-2026-[&voucher_number=...]: the next free
// number "{prefix}{sequence, at least four digits}", and whether the number
// given is already stored.
HttpResponse next_voucher_number(ServerContext& ctx, const HttpRequest& req) {
    const int64_t company_id = company_param(req.target);
    const std::string type = decode_param(query_param(req.target, "voucher_type=").value_or(""));
    const std::string prefix = decode_param(query_param(req.target, "prefix=").value_or(""));
    if (type.empty()) return respond_error("voucher_type is required");
    auto sequence = ctx.books().next_voucher_sequence(company_id, type, prefix);
    if (!sequence) return respond_error(sequence.error());
    std::string digits = std::to_string(*sequence);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    JsonValue out = JsonValue::object();
    out["sequence"] = *sequence;
    out["voucher_number"] = prefix + digits;
    if (auto asked = query_param(req.target, "voucher_number=")) {
        auto taken = ctx.books().voucher_number_taken(company_id, type, decode_param(*asked));
        if (!taken) return respond_error(taken.error());
        out["taken"] = *taken;
    }
    return respond_json(out);
}

// --- bank reconciliation ---------------------------------------------------

HttpResponse reconcile_batch(ServerContext& ctx, const HttpRequest& req) {
    auto body = body_json(req);
    if (!body || !body->is_object() || !body->contains("items") || !(*body)["items"].is_array())
        return respond_error("Invalid batch reconciliation payload");
    int64_t count = 0;
    for (const JsonValue& item : (*body)["items"]) {
        auto entry_id = json_int64(item, "entry_id");
        if (!entry_id) continue;
        auto changed = ctx.books().reconcile_bank_entry(*entry_id, json_string(item, "bank_date"));
        if (changed && *changed) ++count;
    }
    JsonValue out = JsonValue::object();
    out["reconciled_count"] = count;
    out["success"] = true;
    return respond_json(out);
}

HttpResponse reconcile_entry(ServerContext& ctx, const HttpRequest& req) {
    auto body = body_json(req);
    std::optional<int64_t> entry_id;
    if (body) entry_id = json_int64(*body, "entry_id");
    if (!entry_id) return respond_error("Invalid BRS reconciliation payload");
    const std::optional<std::string> bank_date = json_string(*body, "bank_date");
    auto changed = ctx.books().reconcile_bank_entry(*entry_id, bank_date);
    if (!changed) return respond_error(changed.error());
    if (!*changed) return respond_error("Entry not found");
    JsonValue out = JsonValue::object();
    out["bank_date"] = bank_date ? JsonValue(*bank_date) : JsonValue(nullptr);
    out["entry_id"] = *entry_id;
    out["success"] = true;
    return respond_json(out);
}

// --- backup ----------------------------------------------------------------

HttpResponse backup_export(ServerContext& ctx, const HttpRequest& req) {
    const int64_t company_id = id_param(req.target, "company_id=", kDefaultCompany);
    std::optional<std::string> company_name;
    if (auto company = ctx.books().get_company(company_id)) company_name = company->name;
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const int64_t seconds = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
    auto bytes = ctx.books().export_backup_bytes(company_id);
    if (!bytes) return respond_error("Backup export failed: " + bytes.error());
    HttpResponse res;
    res.set_header("Content-Type", "application/octet-stream");
    res.set_header("Content-Disposition", backup_content_disposition(company_name, seconds));
    res.set_header("Access-Control-Allow-Origin", "*");
    res.body.assign(bytes->begin(), bytes->end());
    return res;
}

HttpResponse backup_restore(ServerContext& ctx, const HttpRequest& req) {
    // A large upload arrives on disk and is restored from there, so a
    // database of gigabytes is never held in memory.
    auto result = req.upload ? ctx.books().restore_from_backup_file(req.upload->path().string())
                             : ctx.books().restore_from_backup_bytes(
                                   std::vector<std::uint8_t>(req.body.begin(), req.body.end()));
    if (!result) return respond_error(result.error());
    // The page reads `status`; `success` stays for other clients.
    JsonValue out = std::move(*result);
    out["status"] = "success";
    return respond_json(out);
}

}  // namespace zelvora::handlers
