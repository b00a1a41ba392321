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
#include "server/handlers.h"
#include "server/params.h"
#include "server/respond.h"

namespace zelvora::handlers {

namespace {

// A voucher names a handful of ledgers and items; more is no dialog's ask.
constexpr size_t kMaxIds = 200;

// "3,7,12" -> {3, 7, 12}; an absent or empty list is no ids. Refused when a
// part is no positive id, naming the parameter.
Result<std::vector<int64_t>> id_list_param(std::string_view target, std::string_view name) {
    std::vector<int64_t> ids;
    const std::string key = std::string(name) + "=";
    // The key must start a parameter ("item_ids=" is also the tail of
    // other names).
    std::optional<std::string_view> text;
    for (std::string_view lead : {"?", "&"}) {
        const std::string full = std::string(lead) + key;
        if (auto found = query_param(target, full)) {
            text = found;
            break;
        }
    }
    if (!text || text->empty()) return ids;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view part = rest.substr(0, comma);
        const auto id = parse_int64(part);
        if (!id || *id <= 0) return fail("The " + std::string(name) + " must be a comma-separated list of ids");
        ids.push_back(*id);
        if (ids.size() > kMaxIds) return fail("The " + std::string(name) + " may name at most 200 ids");
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
        if (rest.empty()) return fail("The " + std::string(name) + " must be a comma-separated list of ids");
    }
    return ids;
}

}  // namespace

HttpResponse current_balances(ServerContext& ctx, const HttpRequest& req) {
    auto ledger_ids = id_list_param(req.target, "ledger_ids");
    if (!ledger_ids) return respond_error(ledger_ids.error());
    auto item_ids = id_list_param(req.target, "item_ids");
    if (!item_ids) return respond_error(item_ids.error());
    auto read = read_current_balances(ctx.books(), company_param(req.target), *ledger_ids, *item_ids);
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
