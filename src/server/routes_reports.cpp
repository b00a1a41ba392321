// Reports, bank reconciliation and the GST returns: each route reads one
// report of company 1 and sends its JSON form, or the read's error.
#include <optional>
#include <string>

#include "db/database.h"
#include "gst/gst_engine.h"
#include "reports/reports.h"
#include "server/handlers.h"
#include "server/params.h"
#include "server/respond.h"

namespace zelvora::handlers {

namespace {

constexpr int64_t kCompany = 1;
constexpr int64_t kDayBookDefaultLimit = 100;
constexpr int64_t kAuditTrailLimit = 100;
constexpr int64_t kDefaultBankLedger = 3;

template <class T>
HttpResponse json_or_error(const Result<T>& result) {
    if (!result) return respond_error(result.error());
    return respond_json(*result);
}

// A parameter that is absent gets `absent`; one that is present but no
// integer passes nothing, so the report applies its own default.
std::optional<int64_t> int_param(std::string_view target, std::string_view key, int64_t absent) {
    auto text = query_param(target, key);
    if (!text) return absent;
    return parse_int64(*text);
}

}  // namespace

HttpResponse daybook_count(ServerContext& ctx, const HttpRequest&) {
    auto count = Reports::get_day_book_count(ctx.books(), kCompany);
    if (!count) return respond_error(count.error());
    JsonValue out = JsonValue::object();
    out["total"] = *count;
    return respond_json(out);
}

HttpResponse daybook(ServerContext& ctx, const HttpRequest& req) {
    const auto limit = int_param(req.target, "limit=", kDayBookDefaultLimit);
    const auto offset = int_param(req.target, "offset=", 0);
    std::optional<std::string> date;
    if (auto text = query_param(req.target, "date="); text && !text->empty()) date = std::string(*text);
    return json_or_error(Reports::get_day_book(ctx.books(), kCompany, date, limit, offset));
}

HttpResponse trial_balance(ServerContext& ctx, const HttpRequest&) {
    return json_or_error(Reports::get_trial_balance(ctx.books(), kCompany));
}

HttpResponse profit_loss(ServerContext& ctx, const HttpRequest&) {
    return json_or_error(Reports::get_pnl(ctx.books(), kCompany));
}

HttpResponse balance_sheet(ServerContext& ctx, const HttpRequest&) {
    return json_or_error(Reports::get_balance_sheet(ctx.books(), kCompany));
}

HttpResponse stock_summary(ServerContext& ctx, const HttpRequest&) {
    return json_or_error(Reports::get_stock_summary(ctx.books(), kCompany));
}

HttpResponse outstandings(ServerContext& ctx, const HttpRequest&) {
    return json_or_error(Reports::get_outstandings(ctx.books(), kCompany));
}

HttpResponse dashboard(ServerContext& ctx, const HttpRequest&) {
    return respond_json(Reports::get_dashboard(ctx.books(), kCompany));
}

HttpResponse ratio_analysis(ServerContext& ctx, const HttpRequest&) {
    return json_or_error(Reports::get_ratio_analysis(ctx.books(), kCompany));
}

HttpResponse ageing_analysis(ServerContext& ctx, const HttpRequest&) {
    return json_or_error(Reports::get_ageing_analysis(ctx.books(), kCompany));
}

HttpResponse cash_flow(ServerContext& ctx, const HttpRequest&) {
    return respond_json(Reports::get_cash_flow(ctx.books(), kCompany));
}

HttpResponse audit_trail(ServerContext& ctx, const HttpRequest&) {
    return json_or_error(Reports::get_audit_trail(ctx.books(), kCompany, kAuditTrailLimit));
}

HttpResponse brs_report(ServerContext& ctx, const HttpRequest& req) {
    const int64_t ledger = id_param(req.target, "ledger_id=", kDefaultBankLedger);
    return json_or_error(ctx.books().get_brs_report(kCompany, ledger));
}

// The tax period of the GST routes: "period=MMYYYY", else the engine's own
// choice (the month of the newest voucher).
std::optional<std::string> gst_period(const HttpRequest& req) {
    auto raw = query_param(req.target, "period=");
    if (!raw) return std::nullopt;
    return decode_param(*raw);
}

// A return meant for upload never goes out built from a read that failed:
// the read's error is answered instead.
HttpResponse gstr1(ServerContext& ctx, const HttpRequest& req) {
    auto ret = GstEngine::generate_gstr1(ctx.books(), kCompany, gst_period(req));
    if (!ret) return respond_error(ret.error());
    return respond_json_text(to_json(*ret));
}

HttpResponse gstr3b(ServerContext& ctx, const HttpRequest& req) {
    auto ret = GstEngine::generate_gstr3b(ctx.books(), kCompany, gst_period(req));
    if (!ret) return respond_error(ret.error());
    return respond_json(*ret);
}

HttpResponse export_gst_json(ServerContext& ctx, const HttpRequest& req) {
    auto ret = GstEngine::generate_gstr1(ctx.books(), kCompany, gst_period(req));
    if (!ret) return respond_error(ret.error());
    HttpResponse res;
    res.set_header("Content-Type", "application/json");
    res.set_header("Content-Disposition", "attachment; filename=\"GSTR1_Export.json\"");
    try {
        res.body = to_json_pretty(*ret);
    } catch (...) {
        res.body.clear();
    }
    return res;
}

}  // namespace zelvora::handlers
