// Bank reconciliation: marking the bank lines of the company the request
// names as cleared on a bank date, one at a time or as a batch.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/request_scope.h"
#include "models/date.h"
#include "server/company_scope.h"
#include "server/handlers.h"
#include "server/json_fields.h"
#include "server/params.h"
#include "server/respond.h"

namespace zelvora::handlers {

namespace {

// A bank date: left out or null clears the mark; otherwise a real day.
Result<std::optional<std::string>> bank_date_of(const JsonValue& item, std::string_view label) {
    auto text = optional_text(item, "bank_date", label);
    if (!text) return fail(std::string(label) + " must be a date written YYYY-MM-DD, or null");
    if (*text && !Date::parse_iso(**text))
        return fail(std::string(label) + " must be a real date written YYYY-MM-DD, or null");
    return text;
}

}  // namespace

// Body {"items": [{"entry_id", "bank_date"}, ...]}. Every item is checked
// before any is applied, so a malformed item, or an entry of another
// company, writes nothing. An entry that no longer exists (its voucher was
// deleted meanwhile) is left out and reported; the reply lists what was
// done with each entry.
HttpResponse reconcile_batch(ServerContext& ctx, const HttpRequest& req) {
    auto company = company_to_write(ctx, QueryParams(req.target));
    if (company.refusal) return *company.refusal;
    auto body = body_json(req);
    if (!body || !body->is_object() || !body->contains("items") || !(*body)["items"].is_array())
        return respond_error("Invalid batch reconciliation payload");

    struct Item {
        int64_t entry_id;
        std::optional<std::string> bank_date;
    };
    std::vector<Item> items;
    JsonValue not_found = JsonValue::array();
    std::size_t index = 0;
    for (const JsonValue& item : (*body)["items"]) {
        const std::string label = "items[" + std::to_string(index++) + "]";
        auto entry_id = json_int64(item, "entry_id");
        if (!item.is_object() || !entry_id)
            return respond_error("Invalid batch reconciliation payload: " + label + ".entry_id must be a whole number");
        auto date = bank_date_of(item, label + ".bank_date");
        if (!date) return respond_error("Invalid batch reconciliation payload: " + date.error());
        auto owner = entry_company(ctx.books(), *entry_id);
        if (!owner) return respond_error_status(500, "Cannot read the bank entries: " + owner.error());
        if (!*owner) {
            not_found.push_back(*entry_id);
            continue;
        }
        if (**owner != company.id)
            return respond_error("Invalid batch reconciliation payload: " + label + ": entry " +
                                 std::to_string(*entry_id) + " belongs to another company than company " +
                                 std::to_string(company.id));
        items.push_back({*entry_id, std::move(*date)});
    }

    JsonValue reconciled = JsonValue::array();
    JsonValue failed = JsonValue::array();
    for (const Item& item : items) {
        auto changed = ctx.books().reconcile_bank_entry(item.entry_id, item.bank_date);
        if (!changed) {
            JsonValue f = JsonValue::object();
            f["entry_id"] = item.entry_id;
            f["error"] = changed.error();
            failed.push_back(std::move(f));
        } else if (*changed) {
            reconciled.push_back(item.entry_id);
        } else {
            not_found.push_back(item.entry_id);
        }
    }
    JsonValue out = JsonValue::object();
    const bool all_done = failed.empty() && not_found.empty();
    out["failed"] = std::move(failed);
    out["not_found"] = std::move(not_found);
    out["reconciled"] = reconciled;
    out["reconciled_count"] = reconciled.size();
    out["success"] = all_done;
    HttpResponse res = respond_json(out);
    // Entries the books could not mark are a failure, whatever was done.
    if (!out["failed"].empty()) res.status = 500;
    return res;
}

HttpResponse reconcile_entry(ServerContext& ctx, const HttpRequest& req) {
    auto company = company_to_write(ctx, QueryParams(req.target));
    if (company.refusal) return *company.refusal;
    auto body = body_json(req);
    std::optional<int64_t> entry_id;
    if (body) entry_id = json_int64(*body, "entry_id");
    if (!entry_id) return respond_error("Invalid BRS reconciliation payload");
    auto bank_date = bank_date_of(*body, "bank_date");
    if (!bank_date) return respond_error("Invalid BRS reconciliation payload: " + bank_date.error());
    auto owner = entry_company(ctx.books(), *entry_id);
    if (!owner) return respond_error(owner.error());
    if (!*owner) return respond_error("Entry not found");
    if (**owner != company.id)
        return respond_error("Entry " + std::to_string(*entry_id) + " belongs to another company than company " +
                             std::to_string(company.id));
    auto changed = ctx.books().reconcile_bank_entry(*entry_id, *bank_date);
    if (!changed) return respond_error(changed.error());
    if (!*changed) return respond_error("Entry not found");
    JsonValue out = JsonValue::object();
    out["bank_date"] = *bank_date ? JsonValue(**bank_date) : JsonValue(nullptr);
    out["entry_id"] = *entry_id;
    out["success"] = true;
    return respond_json(out);
}

}  // namespace zelvora::handlers
