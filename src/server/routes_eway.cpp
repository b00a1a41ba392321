// The e-way bill of one voucher, filled from the voucher, its company, its
// party ledger and its items. A bill the books cannot fill is refused with
// the list of what to fill in; no stand-in company or GSTIN is ever used.
#include "db/database.h"
#include "gst/gst_engine.h"
#include "gst/gst_states.h"
#include "server/params.h"
#include "server/company_scope.h"
#include "server/eway_bill.h"
#include "server/handlers.h"
#include "server/respond.h"

namespace zelvora::handlers {

HttpResponse eway_bill(ServerContext& ctx, const HttpRequest& req) {
    const EwayTransport transport = eway_transport_from_target(req.target);
    Database& db = ctx.books();
    auto voucher = db.get_voucher_by_id(transport.voucher_id);
    if (!voucher) return respond_error(voucher.error());
    if (!*voucher) return respond_error("Voucher not found");

    auto masters = GstMasters::read(db, (*voucher)->company_id);
    if (!masters) return respond_error("The voucher's company cannot be read: " + masters.error());

    EwayBillResult bill = build_eway_bill(**voucher, *masters, transport);
    if (bill.missing.empty()) return respond_json(bill.document);

    std::string message = "Fill in before making the e-way bill: ";
    JsonValue list = JsonValue::array();
    for (std::size_t i = 0; i < bill.missing.size(); ++i) {
        if (i) message += "; ";
        message += bill.missing[i];
        list.push_back(bill.missing[i]);
    }
    JsonValue body = JsonValue::object();
    body["error"] = message;
    body["missing"] = std::move(list);
    HttpResponse res = respond_json(body);
    res.status = 400;
    return res;
}

// {"periods": [{"fp": "122026", "from": "2026-12-01", "to": "2027-01-01"}, ...]}:
// every month with a voucher, newest first.
HttpResponse gst_periods_list(ServerContext& ctx, const HttpRequest& req) {
    auto company = named_company(QueryParams(req.target));
    if (company.refusal) return *company.refusal;
    auto periods = gst_periods(ctx.books(), company.id);
    if (!periods) return respond_error(periods.error());
    JsonValue list = JsonValue::array();
    for (const auto& p : *periods) {
        JsonValue o = JsonValue::object();
        o["fp"] = p.fp;
        o["from"] = p.from;
        o["to"] = p.to;
        list.push_back(std::move(o));
    }
    JsonValue out = JsonValue::object();
    out["periods"] = std::move(list);
    return respond_json(out);
}

// The supplies of voucher `id`, as the returns read them: what the printed
// invoice's tax table shows.
HttpResponse voucher_supplies(ServerContext& ctx, const HttpRequest& req) {
    auto id = QueryParams(req.target).id("id");
    if (!id) return respond_error(id.error());
    if (!*id) return respond_error("Missing 'id' of the voucher");
    auto voucher = ctx.books().get_voucher_by_id(**id);
    if (!voucher) return respond_error(voucher.error());
    if (!*voucher) return respond_error("Voucher not found");
    auto masters = GstMasters::read(ctx.books(), (*voucher)->company_id);
    if (!masters) return respond_error(masters.error());
    JsonValue out = supplies_json(supplies_of(**voucher, *masters));
    out["company_state_code"] = masters->company.state_code;
    out["company_state_name"] = std::string(gst_state_name(masters->company.state_code).value_or(""));
    return respond_json(out);
}

// {"fp": ..., "lines": ["Sales S-4: item \"Rice\" has no HSN code", ...]}
HttpResponse gst_lines_to_fix(ServerContext& ctx, const HttpRequest& req) {
    const QueryParams query(req.target);
    auto company = named_company(query);
    if (company.refusal) return *company.refusal;
    auto ret = GstEngine::generate_gstr1(ctx.books(), company.id, query.raw("period"));
    if (!ret) return respond_error(ret.error());
    JsonValue lines = JsonValue::array();
    for (const auto& l : ret->to_fix) lines.push_back(l);
    JsonValue out = JsonValue::object();
    out["fp"] = ret->fp;
    out["lines"] = std::move(lines);
    return respond_json(out);
}

}  // namespace zelvora::handlers
