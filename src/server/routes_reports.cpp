// Reports, bank reconciliation and the GST returns: each route reads one
// report of the company named by company_id (default 1) and sends its JSON
// form, or the read's error.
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

// The optional `from` and `to` dates of a report; absent or empty values
// leave that end to the report. A value that is no real YYYY-MM-DD date is
// refused.
Result<ReportPeriod> period_param(std::string_view target) {
    ReportPeriod period;
    for (auto [key, end] : {std::pair{"from=", &period.from}, std::pair{"to=", &period.to}}) {
        auto text = query_param(target, key);
        if (!text || text->empty()) continue;
        auto day = Date::parse_iso(*text);
        if (!day)
            return fail(std::string("The ") + (end == &period.from ? "from" : "to") +
                        " date must be a real date written as YYYY-MM-DD");
        *end = *day;
    }
    if (period.from && period.to && *period.from > *period.to)
        return fail("The period's from date is after its to date");
    return period;
}

// A report of a period: the period's error, or `run(period)`'s answer.
template <class Run>
HttpResponse over_period(const HttpRequest& req, Run&& run) {
    auto period = period_param(req.target);
    if (!period) return respond_error(period.error());
    return json_or_error(run(*period));
}

}  // namespace

HttpResponse daybook_count(ServerContext& ctx, const HttpRequest& req) {
    auto period = period_param(req.target);
    if (!period) return respond_error(period.error());
    auto count = Reports::get_day_book_count(ctx.books(), company_param(req.target), *period, std::nullopt);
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
    auto period = period_param(req.target);
    if (!period) return respond_error(period.error());
    return json_or_error(Reports::get_day_book(ctx.books(), company_param(req.target), *period, date, limit, offset));
}

HttpResponse trial_balance(ServerContext& ctx, const HttpRequest& req) {
    return over_period(req, [&](const ReportPeriod& p) {
        return Reports::get_trial_balance(ctx.books(), company_param(req.target), p);
    });
}

HttpResponse profit_loss(ServerContext& ctx, const HttpRequest& req) {
    return over_period(req, [&](const ReportPeriod& p) {
        return Reports::get_pnl(ctx.books(), company_param(req.target), p);
    });
}

HttpResponse balance_sheet(ServerContext& ctx, const HttpRequest& req) {
    return over_period(req, [&](const ReportPeriod& p) {
        return Reports::get_balance_sheet(ctx.books(), company_param(req.target), p);
    });
}

HttpResponse stock_summary(ServerContext& ctx, const HttpRequest& req) {
    return over_period(req, [&](const ReportPeriod& p) {
        return Reports::get_stock_summary(ctx.books(), company_param(req.target), p);
    });
}

HttpResponse outstandings(ServerContext& ctx, const HttpRequest& req) {
    return over_period(req, [&](const ReportPeriod& p) {
        return Reports::get_outstandings(ctx.books(), company_param(req.target), p);
    });
}

HttpResponse dashboard(ServerContext& ctx, const HttpRequest& req) {
    auto period = period_param(req.target);
    if (!period) return respond_error(period.error());
    auto digest = Reports::get_dashboard(ctx.books(), company_param(req.target), *period, ctx.today());
    // The year's dashboard never fails: what cannot be read shows as zeros.
    if (!digest && period->empty()) return respond_json(DashboardReport{});
    return json_or_error(digest);
}

HttpResponse ratio_analysis(ServerContext& ctx, const HttpRequest& req) {
    return over_period(req, [&](const ReportPeriod& p) {
        return Reports::get_ratio_analysis(ctx.books(), company_param(req.target), p);
    });
}

HttpResponse ageing_analysis(ServerContext& ctx, const HttpRequest& req) {
    // Ages count to `as_of` when given, else to today.
    Date as_of = ctx.today();
    if (auto text = query_param(req.target, "as_of="); text && !text->empty()) {
        auto day = Date::parse_iso(*text);
        if (!day) return respond_error("The as_of date must be a real date written as YYYY-MM-DD");
        as_of = *day;
    }
    return over_period(req, [&](const ReportPeriod& p) {
        return Reports::get_ageing_analysis(ctx.books(), company_param(req.target), as_of, p);
    });
}

HttpResponse cash_flow(ServerContext& ctx, const HttpRequest& req) {
    return over_period(req, [&](const ReportPeriod& p) {
        return Result<CashFlowReport>(Reports::get_cash_flow(ctx.books(), company_param(req.target), p));
    });
}

HttpResponse audit_trail(ServerContext& ctx, const HttpRequest& req) {
    return json_or_error(Reports::get_audit_trail(ctx.books(), company_param(req.target), kAuditTrailLimit));
}

HttpResponse brs_report(ServerContext& ctx, const HttpRequest& req) {
    const int64_t ledger = id_param(req.target, "ledger_id=", kDefaultBankLedger);
    return json_or_error(ctx.books().get_brs_report(company_param(req.target), ledger));
}

// The tax period of the GST routes: "period=MMYYYY", else the engine's own
// choice (the month of the newest voucher).
static std::optional<std::string> gst_period(const HttpRequest& req) {
    auto raw = query_param(req.target, "period=");
    if (!raw) return std::nullopt;
    return decode_param(*raw);
}

// A return meant for upload never goes out built from a read that failed:
// the read's error is answered instead.
HttpResponse gstr1(ServerContext& ctx, const HttpRequest& req) {
    auto ret = GstEngine::generate_gstr1(ctx.books(), company_param(req.target), gst_period(req));
    if (!ret) return respond_error(ret.error());
    return respond_json_text(to_json(*ret));
}

HttpResponse gstr3b(ServerContext& ctx, const HttpRequest& req) {
    auto ret = GstEngine::generate_gstr3b(ctx.books(), company_param(req.target), gst_period(req));
    if (!ret) return respond_error(ret.error());
    return respond_json(*ret);
}

HttpResponse export_gst_json(ServerContext& ctx, const HttpRequest& req) {
    auto ret = GstEngine::generate_gstr1(ctx.books(), company_param(req.target), gst_period(req));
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
