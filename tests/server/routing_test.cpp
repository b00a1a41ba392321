// Which handler, page, preflight or empty reply each method and raw target
// reaches. Targets are never decoded; methods are exact tokens.
#include <gtest/gtest.h>

#include "server/routes.h"

namespace zelvora {
namespace {

using handlers::Handler;

// One row of the routing table: a request line's method and target, and what route_request must
// make of them. The handler is compared only when kind is Api, so the other rows leave it out.
struct RouteCase {
    const char* method;
    const char* target;
    RouteKind kind;
    // The default lets a row stop after three values. An Api row that leaves the handler out is
    // still compared, against null, so each Api row has to name its own.
    Handler handler = nullptr;
};

// Short names that keep the table to one line per row. NotFound and Served500 differ in where the
// request failed: in the first no route takes it, in the second the path is known but the method
// is not served there.
constexpr auto Api = RouteKind::Api;
constexpr auto NotFound = RouteKind::NotFound;
constexpr auto Served500 = RouteKind::MethodNotServed;

// Rows that look alike pin down how overlaps resolve. GET /api/company/stats/extra goes to
// company_stats while GET /api/company/anything goes to get_company, so the longer prefix has to
// win. A query matters per route: POST /api/company?id=2 is not found, yet
// /api/company/load-sample?x is served. Voucher ids take a sign (-3, +7), but not trailing
// letters, nor twenty nines, which do not fit in 64 bits.
const RouteCase kCases[] = {
    // Preflight before everything, on any target.
    {"OPTIONS", "/nowhere", RouteKind::Preflight},
    {"OPTIONS", "/api/ledgers", RouteKind::Preflight},
    // The page and the icon: exact targets, any method.
    {"POST", "/", RouteKind::Page},
    {"DELETE", "/index.html", RouteKind::Page},
    {"TRACE", "/", RouteKind::Page},
    {"GET", "/?x=1", NotFound},
    {"GET", "/index.html?x=1", NotFound},
    {"GET", "/#top", NotFound},
    {"GET", "/%69ndex.html", NotFound},
    {"GET", "/favicon.ico", RouteKind::Icon},
    {"HEAD", "/assets/icon.png", RouteKind::Icon},
    {"GET", "/assets/icon.png?v=2", NotFound},
    // Overlapping company paths.
    {"GET", "/api/company/stats?id=2", Api, handlers::company_stats},
    {"GET", "/api/company/stats/extra", Api, handlers::company_stats},
    {"GET", "/api/company", Api, handlers::get_company},
    {"GET", "/api/company/anything", Api, handlers::get_company},
    {"GET", "/api/company/reset-clean", Api, handlers::get_company},
    {"POST", "/api/company", Api, handlers::update_company},
    {"POST", "/api/company/", Api, handlers::update_company},
    {"POST", "/api/company?id=2", NotFound},
    {"POST", "/api/company/reset-clean", Api, handlers::reset_clean_company},
    {"POST", "/api/company/load-sample?x", Api, handlers::load_sample_data},
    {"POST", "/api/company/rollover-year?id=3", Api, handlers::rollover_year},
    {"DELETE", "/api/company", NotFound},
    // Exact or slash.
    {"GET", "/api/companies", Api, handlers::companies},
    {"POST", "/api/companies/", Api, handlers::companies},
    {"GET", "/api/companies?x=1", NotFound},
    {"GET", "/api/companies//", NotFound},
    {"PUT", "/api/companies", NotFound},
    // Prefix masters, with their empty 500 for other methods.
    {"GET", "/api/groups?x", Api, handlers::groups},
    {"PUT", "/api/groups", NotFound},
    {"GET", "/api/units", Api, handlers::units},
    {"GET", "/api/ledgers", Api, handlers::ledgers},
    {"GET", "/api/ledgers#frag", Api, handlers::ledgers},
    {"GET", "/api/ledgers??a=1?b", Api, handlers::ledgers},
    {"PUT", "/api/ledgers", Served500},
    {"HEAD", "/api/ledgers", Served500},
    {"CONNECT", "/api/items", Served500},
    {"get", "/api/ledgers", Served500},
    {"BREW", "/api/godowns/1", Served500},
    {"DELETE", "/api/cost-centres", Served500},
    {"GET", "/api/l%65dgers", NotFound},
    {"GET", "/api/items", Api, handlers::stock_items},
    {"POST", "/api/godowns", Api, handlers::godowns},
    {"POST", "/api/cost-centres", Api, handlers::cost_centres},
    // Vouchers: exact or query, and by id.
    {"GET", "/api/vouchers", Api, handlers::vouchers},
    {"POST", "/api/vouchers?company_id=2", Api, handlers::vouchers},
    {"GET", "/api/vouchers?company_id=2?x=1", Api, handlers::vouchers},
    {"GET", "/api/vouchersX", NotFound},
    {"PATCH", "/api/vouchers", Served500},
    {"DELETE", "/api/vouchers?company_id=2", Served500},
    {"GET", "/api/vouchers/next-number?prefix=ZV", Api, handlers::next_voucher_number},
    {"POST", "/api/vouchers/next-number", NotFound},
    {"GET", "/api/vouchers/12", Api, handlers::voucher_by_id},
    {"GET", "/api/vouchers/12?x=1", Api, handlers::voucher_by_id},
    {"PUT", "/api/vouchers/-3", Api, handlers::voucher_by_id},
    {"DELETE", "/api/vouchers/+7", Api, handlers::voucher_by_id},
    {"GET", "/api/vouchers/12abc", NotFound},
    {"GET", "/api/vouchers/abc", NotFound},
    {"GET", "/api/vouchers/", NotFound},
    {"GET", "/api/vouchers/12/entries", NotFound},
    {"GET", "/api/vouchers/99999999999999999999", NotFound},
    {"POST", "/api/vouchers/12", NotFound},
    {"PATCH", "/api/vouchers/12", NotFound},
    // Bank reconciliation: exact or query.
    {"POST", "/api/bank/reconcile", Api, handlers::reconcile_entry},
    {"POST", "/api/bank/reconcile?x", Api, handlers::reconcile_entry},
    {"POST", "/api/bank/reconcile/", NotFound},
    {"POST", "/api/bank/reconcile-batch", Api, handlers::reconcile_batch},
    {"GET", "/api/bank/reconcile", NotFound},
    // Backup.
    {"GET", "/api/backup/export?company_id=2", Api, handlers::backup_export},
    {"POST", "/api/backup/restore", Api, handlers::backup_restore},
    {"GET", "/api/backup/restore", NotFound},
    // Reports and the other groups, with their overlaps and aliases.
    {"GET", "/api/reports/daybook/count?x", Api, handlers::daybook_count},
    {"GET", "/api/reports/daybook?limit=5", Api, handlers::daybook},
    {"GET", "/api/reports/pnl", Api, handlers::profit_loss},
    {"GET", "/api/reports/profit-loss", Api, handlers::profit_loss},
    {"GET", "/api/reports/gstr1", Api, handlers::gstr1},
    {"GET", "/api/gst/gstr3b", Api, handlers::gstr3b},
    {"HEAD", "/api/reports/dashboard", NotFound},
    {"POST", "/api/import/tally-xml", Api, handlers::import_tally_xml},
    {"GET", "/api/tally/port9000-status", Api, handlers::port9000_status},
    {"POST", "/api/ai/rav/decide", Api, handlers::decision_decide},
    {"GET", "/api/gst/eway-bill?voucher_id=1", Api, handlers::eway_bill},
    {"GET", "/api/system/lan-info", Api, handlers::lan_info},
    {"POST", "/api/app/quit", Api, handlers::app_quit},
    {"POST", "/api/app/quit/", NotFound},
    {"GET", "/api/print/escpos?width=58", Api, handlers::print_escpos},
    {"GET", "/api", NotFound},
    {"GET", "", NotFound},
};

// Calls route_request directly, with no server or socket, so a failure here lies in the matching
// and not in the transport.
TEST(Routing, MethodAndTargetTable) {
    for (const auto& c : kCases) {
        // The checks below are shared by all rows, so the trace is what tells which row failed.
        // One operand must be a std::string, since two char pointers cannot be added.
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        const RouteMatch match = route_request(c.method, c.target);
        EXPECT_EQ(match.kind, c.kind);
        if (c.kind == Api) {
            // A null route would crash the next line, so this check is fatal. It ends the whole
            // test, and the rows after the failing one are not tried; a wrong kind alone lets the
            // loop go on.
            ASSERT_NE(match.route, nullptr);
            // Aliases show up here: /api/reports/pnl and /api/reports/profit-loss are separate
            // rows that must yield the same handler.
            EXPECT_EQ(match.route->handler, c.handler);
        }
    }
}

// Walks the real route table instead of a list of samples, so a newly added route is covered
// without touching this test.
TEST(Routing, OnlyTheRestoreBodyGoesToDisk) {
    for (const Route& route : route_table()) {
        const bool restore = route.handler == handlers::backup_restore;
        // Comparing two booleans checks both directions: the restore route must use File, and a
        // route with another handler must not. The first path is read only to name the route on
        // failure.
        EXPECT_EQ(route.body == BodyStore::File, restore) << route.paths.front();
    }
}

}  // namespace
}  // namespace zelvora
