// Reports, bank reconciliation and the GST returns: each route reads one
// report of the company named by company_id (default 1) and sends its JSON
// form, or the read's error. A query value that is not of its form (a date,
// a number, a tax period) is refused with the parameter's name.
#include <exception>
#include <optional>
#include <string>

#include "db/database.h"
#include "gst/gst_engine.h"
#include "reports/reports.h"
#include "server/company_scope.h"
#include "server/handlers.h"
#include "server/params.h"
#include "server/respond.h"

namespace zelvora::handlers {

namespace {

// Handlers here keep no state between requests: they pull their parameters out of the request
// target, make one read through Reports, GstEngine or the database, and wrap the outcome. Where a
// period is accepted, period_param runs first, so a malformed date is answered before the books
// are read. Reads that can fail come back as a Result and mostly pass through json_or_error, while
// the GST routes unwrap theirs by hand because their reply takes another form. ctx.books() throws
// when no database is open, which is why no handler tests for one.
constexpr int64_t kDayBookDefaultLimit = 100;
constexpr int64_t kAuditTrailLimit = 100;
// Ledger id that brs_report falls back on when the request names no ledger_id.
constexpr int64_t kDefaultBankLedger = 3;

// Works for whatever report type respond_json accepts. The error branch must come first, since
// *result may only be read once the Result is known to hold a value.
template <class T>
HttpResponse json_or_error(const Result<T>& result) {
    if (!result) return respond_error(result.error());
    return respond_json(*result);
}

// The optional `from` and `to` dates of a report; absent or empty values
// leave that end to the report.
Result<ReportPeriod> period_param(const QueryParams& query) {
    ReportPeriod period;
    auto from = query.date("from");
    if (!from) return from.take_error();
    auto to = query.date("to");
    if (!to) return to.take_error();
    if (*from && *to && **from > **to) return fail("The period's from date is after its to date");
    period.from = *from;
    period.to = *to;
    return period;
}

// The request's company and its period (a report's dates, a GST month),
// or the reply that refuses them.
template <class Period>
struct Ask {
    int64_t company = kDefaultCompany;
    Period period;
    std::optional<HttpResponse> refusal;
};

template <class Period>
Ask<Period> ask_of(const QueryParams& query, Result<Period> (*read_period)(const QueryParams&)) {
    Ask<Period> ask;
    auto company = named_company(query);
    if (company.refusal) {
        ask.refusal = std::move(company.refusal);
        return ask;
    }
    ask.company = company.id;
    auto period = read_period(query);
    if (!period) ask.refusal = respond_error(period.error());
    else ask.period = std::move(*period);
    return ask;
}

Ask<ReportPeriod> report_ask(const QueryParams& query) { return ask_of(query, period_param); }

// The company of a report that takes no other parameter.
template <class Report>
HttpResponse company_report(ServerContext& ctx, const HttpRequest& req, Report report) {
    auto company = named_company(QueryParams(req.target));
    if (company.refusal) return *company.refusal;
    return json_or_error(report(ctx.books(), company.id));
}

// The tax period of the GST routes: "period=MMYYYY", else the engine's own
// choice (the month of the newest voucher).
Result<std::optional<std::string>> gst_period(const QueryParams& query) {
    auto text = query.raw("period");
    if (!text) return std::optional<std::string>();
    if (!parse_gst_period(*text)) return fail("period must be a month written MMYYYY");
    return std::optional<std::string>(*text);
}

Ask<std::optional<std::string>> gst_ask(const HttpRequest& req) { return ask_of(QueryParams(req.target), gst_period); }

// A report of the request's company and period.
template <class Run>
HttpResponse period_report(const HttpRequest& req, Run&& run) {
    auto ask = report_ask(QueryParams(req.target));
    if (ask.refusal) return *ask.refusal;
    return json_or_error(run(ask.company, ask.period));
}

}  // namespace

HttpResponse daybook_count(ServerContext& ctx, const HttpRequest& req) {
    auto ask = report_ask(QueryParams(req.target));
    if (ask.refusal) return *ask.refusal;
    auto count = Reports::get_day_book_count(ctx.books(), ask.company, ask.period, std::nullopt);
    if (!count) return respond_error(count.error());
    JsonValue out = JsonValue::object();
    out["total"] = *count;
    return respond_json(out);
}

HttpResponse daybook(ServerContext& ctx, const HttpRequest& req) {
    const QueryParams query(req.target);
    auto ask = report_ask(query);
    if (ask.refusal) return *ask.refusal;
    auto limit = query.integer("limit");
    if (!limit) return respond_error(limit.error());
    auto offset = query.integer("offset");
    if (!offset) return respond_error(offset.error());
    auto day = query.date("date");
    if (!day) return respond_error(day.error());
    std::optional<std::string> date;
    if (*day) date = (*day)->iso();
    return json_or_error(Reports::get_day_book(ctx.books(), ask.company, ask.period, date,
                                               limit->value_or(kDayBookDefaultLimit), offset->value_or(0)));
}

HttpResponse trial_balance(ServerContext& ctx, const HttpRequest& req) {
    return period_report(req, [&](int64_t company, const ReportPeriod& p) {
        return Reports::get_trial_balance(ctx.books(), company, p);
    });
}

HttpResponse profit_loss(ServerContext& ctx, const HttpRequest& req) {
    return period_report(req, [&](int64_t company, const ReportPeriod& p) { return Reports::get_pnl(ctx.books(), company, p); });
}

HttpResponse balance_sheet(ServerContext& ctx, const HttpRequest& req) {
    return period_report(req, [&](int64_t company, const ReportPeriod& p) {
        return Reports::get_balance_sheet(ctx.books(), company, p);
    });
}

HttpResponse stock_summary(ServerContext& ctx, const HttpRequest& req) {
    return period_report(req, [&](int64_t company, const ReportPeriod& p) {
        return Reports::get_stock_summary(ctx.books(), company, p);
    });
}

HttpResponse outstandings(ServerContext& ctx, const HttpRequest& req) {
    return period_report(req, [&](int64_t company, const ReportPeriod& p) {
        return Reports::get_outstandings(ctx.books(), company, p);
    });
}

HttpResponse dashboard(ServerContext& ctx, const HttpRequest& req) {
    auto ask = report_ask(QueryParams(req.target));
    if (ask.refusal) return *ask.refusal;
    auto digest = Reports::get_dashboard(ctx.books(), ask.company, ask.period, ctx.today());
    // The year's dashboard never fails: what cannot be read shows as zeros.
    if (!digest && ask.period.empty()) return respond_json(DashboardReport{});
    return json_or_error(digest);
}

HttpResponse ratio_analysis(ServerContext& ctx, const HttpRequest& req) {
    return period_report(req, [&](int64_t company, const ReportPeriod& p) {
        return Reports::get_ratio_analysis(ctx.books(), company, p);
    });
}

HttpResponse ageing_analysis(ServerContext& ctx, const HttpRequest& req) {
    // Ages count to `as_of` when given, else to today.
    auto as_of = QueryParams(req.target).date("as_of");
    if (!as_of) return respond_error(as_of.error());
    const Date day = as_of->value_or(ctx.today());
    return period_report(req, [&](int64_t company, const ReportPeriod& p) {
        return Reports::get_ageing_analysis(ctx.books(), company, day, p);
    });
}

HttpResponse cash_flow(ServerContext& ctx, const HttpRequest& req) {
    return period_report(req, [&](int64_t company, const ReportPeriod& p) {
        return Result<CashFlowReport>(Reports::get_cash_flow(ctx.books(), company, p));
    });
}

HttpResponse audit_trail(ServerContext& ctx, const HttpRequest& req) {
    return company_report(ctx, req, [](Database& db, int64_t company) {
        return Reports::get_audit_trail(db, company, kAuditTrailLimit);
    });
}

HttpResponse brs_report(ServerContext& ctx, const HttpRequest& req) {
    const QueryParams query(req.target);
    auto company = named_company(query);
    if (company.refusal) return *company.refusal;
    auto ledger = query.id("ledger_id");
    if (!ledger) return respond_error(ledger.error());
    return json_or_error(ctx.books().get_brs_report(company.id, ledger->value_or(kDefaultBankLedger)));
}

// A return meant for upload never goes out built from a read that failed:
// the read's error is answered instead.
HttpResponse gstr1(ServerContext& ctx, const HttpRequest& req) {
    auto ask = gst_ask(req);
    if (ask.refusal) return *ask.refusal;
    auto ret = GstEngine::generate_gstr1(ctx.books(), ask.company, ask.period);
    if (!ret) return respond_error(ret.error());
    return respond_json(*ret);
}

HttpResponse gstr3b(ServerContext& ctx, const HttpRequest& req) {
    auto ask = gst_ask(req);
    if (ask.refusal) return *ask.refusal;
    auto ret = GstEngine::generate_gstr3b(ctx.books(), ask.company, ask.period);
    if (!ret) return respond_error(ret.error());
    return respond_json(*ret);
}

// The file a user uploads to the GST portal: a download that cannot be
// written is a 500 error, never an empty file.
HttpResponse export_gst_json(ServerContext& ctx, const HttpRequest& req) {
    auto ask = gst_ask(req);
    if (ask.refusal) return *ask.refusal;
    auto ret = GstEngine::generate_gstr1(ctx.books(), ask.company, ask.period);
    if (!ret) return respond_error(ret.error());
    HttpResponse res;
    try {
        res.body = to_json_pretty(*ret);
    } catch (const std::exception& e) {
        return respond_unwritable(e.what());
    } catch (...) {
        return respond_unwritable("unknown failure");
    }
    res.set_header("Content-Type", "application/json");
    res.set_header("Content-Disposition", "attachment; filename=\"GSTR1_Export.json\"");
    return res;
}

}  // namespace zelvora::handlers
