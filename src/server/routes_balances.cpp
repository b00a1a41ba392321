// The current balances of a few ledgers and stock items of the company named
// by company_id (default 1):
//   GET /api/balances?ledger_ids=3,7&item_ids=12
// answers {"ledgers": [{"id", "name", "balance"}], "items": [{"id", "name",
// "closing_qty"}]}, balance signed debit positive. The voucher dialog asks
// for these before it saves, in place of the whole trial balance and stock
// summary.
#include <string>
#include <string_view>
#include <vector>

#include "reports/current_balances.h"
#include "server/company_scope.h"
#include "server/handlers.h"
#include "server/params.h"
#include "server/respond.h"

namespace zelvora::handlers {

namespace {

// A voucher names a handful of ledgers and items; more is no dialog's ask.
constexpr size_t kMaxIds = 200;

// "3,7,12" -> {3, 7, 12}; an absent or empty list is no ids. Refused when a
// part is no positive id, naming the parameter.
Result<std::vector<int64_t>> id_list_param(const QueryParams& query, std::string_view name) {
    std::vector<int64_t> ids;
    const auto text = query.raw(name);
    if (!text || text->empty()) return ids;
    const std::string refusal = "The " + std::string(name) + " must be a comma-separated list of ids";
    std::string_view rest = *text;
    for (;;) {
        const size_t comma = rest.find(',');
        const auto id = parse_int64(rest.substr(0, comma));
        if (!id || *id <= 0) return fail(refusal);
        ids.push_back(*id);
        if (ids.size() > kMaxIds) return fail("The " + std::string(name) + " may name at most 200 ids");
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
        if (rest.empty()) return fail(refusal);
    }
    return ids;
}

}  // namespace

HttpResponse current_balances(ServerContext& ctx, const HttpRequest& req) {
    const QueryParams query(req.target);
    auto company = named_company(query);
    if (company.refusal) return *company.refusal;
    auto ledger_ids = id_list_param(query, "ledger_ids");
    if (!ledger_ids) return respond_error(ledger_ids.error());
    auto item_ids = id_list_param(query, "item_ids");
    if (!item_ids) return respond_error(item_ids.error());
    auto read = read_current_balances(ctx.books(), company.id, *ledger_ids, *item_ids);
    if (!read) return respond_error(read.error());
    JsonValue out = JsonValue::object();
    JsonValue ledgers = JsonValue::array();
    for (const auto& l : read->ledgers) {
        JsonValue row = JsonValue::object();
        row["id"] = l.ledger_id;
        row["name"] = l.name;
        row["balance"] = l.balance.rupees();
        ledgers.push_back(std::move(row));
    }
    JsonValue items = JsonValue::array();
    for (const auto& i : read->items) {
        JsonValue row = JsonValue::object();
        row["id"] = i.stock_item_id;
        row["name"] = i.name;
        row["closing_qty"] = i.closing_qty;
        items.push_back(std::move(row));
    }
    out["ledgers"] = std::move(ledgers);
    out["items"] = std::move(items);
    return respond_json(out);
}

}  // namespace zelvora::handlers
