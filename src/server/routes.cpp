// The complete API table and the order in which a request is tested.
#include "server/routes.h"

#include <exception>
#include <string>

#include "server/access.h"
#include "server/params.h"
#include "server/respond.h"
#include "web/embedded.h"

namespace zelvora {

namespace {

using namespace handlers;
using M = MatchKind;

// Every row but the one for a single voucher takes its methods from these three lists. None of
// them holds HEAD, so a HEAD request finds no row that serves it.
const std::vector<std::string_view> kGet{"GET"};
const std::vector<std::string_view> kPost{"POST"};
const std::vector<std::string_view> kGetPost{"GET", "POST"};

// A row gives methods, paths, match kind and handler; the two fields after these default to false
// and BodyStore::Memory, which is why the restore row has to spell out false to reach
// BodyStore::File. The first row that fits wins, so a new row must stand before any Prefix row of
// the same method whose path begins its own. With GET /api/company first, a request for
// /api/company/stats would be answered by get_company.
std::vector<Route> build_table() {
    // Order matters only where paths overlap: the statistics before the
    // company record prefix, the day-book count before the day book.
    return {
        {kGet, {"/api/system/lan-info"}, M::Prefix, lan_info},
        {kPost, {"/api/app/quit"}, M::Exact, app_quit},
        {kGetPost, {"/api/companies"}, M::ExactOrSlash, companies},
        {kPost, {"/api/companies/split"}, M::ExactOrQuery, split_company},
        {kGet, {"/api/company/stats"}, M::Prefix, company_stats},
        {kGet, {"/api/company"}, M::Prefix, get_company},
        {kPost, {"/api/company"}, M::ExactOrSlash, update_company},
        {kPost, {"/api/company/reset-clean"}, M::Prefix, reset_clean_company},
        {kPost, {"/api/company/load-sample"}, M::Prefix, load_sample_data},
        {kPost, {"/api/company/rollover-year"}, M::Prefix, rollover_year},
        {kGet, {"/api/groups"}, M::Prefix, groups},
        {kGet, {"/api/units"}, M::Prefix, units},
        {kGetPost, {"/api/ledgers"}, M::Prefix, ledgers, true},
        {kGetPost, {"/api/items"}, M::Prefix, stock_items, true},
        {kGetPost, {"/api/godowns"}, M::Prefix, godowns, true},
        {kGetPost, {"/api/cost-centres"}, M::Prefix, cost_centres, true},
        {kGetPost, {"/api/vouchers"}, M::ExactOrQuery, vouchers, true},
        {kGet, {"/api/vouchers/next-number"}, M::ExactOrQuery, next_voucher_number},
        {{"GET", "PUT", "DELETE"}, {"/api/vouchers/"}, M::PathId, voucher_by_id},
        {kPost, {"/api/bank/reconcile-batch"}, M::ExactOrQuery, reconcile_batch},
        {kPost, {"/api/bank/reconcile"}, M::ExactOrQuery, reconcile_entry},
        {kGet, {"/api/backup/export"}, M::Prefix, backup_export},
        {kPost, {"/api/backup/restore"}, M::Prefix, backup_restore, false, BodyStore::File},
        {kGet, {"/api/reports/daybook/count"}, M::Prefix, daybook_count},
        {kGet, {"/api/reports/daybook"}, M::Prefix, daybook},
        {kGet, {"/api/reports/trial-balance"}, M::Prefix, trial_balance},
        {kGet, {"/api/reports/pnl", "/api/reports/profit-loss"}, M::Prefix, profit_loss},
        {kGet, {"/api/reports/balance-sheet"}, M::Prefix, balance_sheet},
        {kGet, {"/api/reports/stock-summary"}, M::Prefix, stock_summary},
        {kGet, {"/api/reports/outstandings"}, M::Prefix, outstandings},
        {kGet, {"/api/reports/dashboard"}, M::Prefix, dashboard},
        {kGet, {"/api/reports/ratio-analysis"}, M::Prefix, ratio_analysis},
        {kGet, {"/api/reports/ageing-analysis"}, M::Prefix, ageing_analysis},
        {kGet, {"/api/reports/cash-flow"}, M::Prefix, cash_flow},
        {kGet, {"/api/audit-trail"}, M::Prefix, audit_trail},
        {kGet, {"/api/reports/brs"}, M::Prefix, brs_report},
        {kGet, {"/api/balances"}, M::ExactOrQuery, current_balances},
        {kGet, {"/api/gst/gstr1", "/api/reports/gstr1"}, M::Prefix, gstr1},
        {kGet, {"/api/reports/gstr3b", "/api/gst/gstr3b"}, M::Prefix, gstr3b},
        {kGet, {"/api/export/gst-json"}, M::Prefix, export_gst_json},
        {kGet, {"/api/export/tally-xml"}, M::Prefix, export_tally_xml},
        {kPost, {"/api/import/tally-xml"}, M::Prefix, import_tally_xml},
        {kPost, {"/api/import/file-path"}, M::Prefix, import_file_path},
        {kPost, {"/api/import/tally-binary-folder"}, M::Prefix, import_tally_binary_folder},
        {kGet, {"/api/tally/port9000-status"}, M::Prefix, port9000_status},
        {kPost, {"/api/tally/test-push-9000"}, M::Prefix, test_push_9000},
        {kGet, {"/api/ai/rav/health"}, M::Prefix, decision_health},
        {kPost, {"/api/ai/rav/decide"}, M::Prefix, decision_decide},
        {kGet, {"/api/gst/eway-bill"}, M::Prefix, eway_bill},
        {kGet, {"/api/gst/periods"}, M::Prefix, gst_periods_list},
        {kGet, {"/api/gst/supplies"}, M::Prefix, voucher_supplies},
        {kGet, {"/api/gst/lines-to-fix"}, M::Prefix, gst_lines_to_fix},
        {kGet, {"/api/system/integrity-check"}, M::Prefix, integrity_check},
        {kGet, {"/api/system/diagnostics"}, M::Prefix, diagnostics},
        {kGet, {"/api/print/escpos"}, M::Prefix, print_escpos},
    };
}

bool serves(const Route& route, std::string_view method) {
    for (auto m : route.methods)
        if (m == method) return true;
    return false;
}

// One alias is enough, and all aliases of a row share its match kind: /api/reports/pnl and
// /api/reports/profit-loss?x=1 both reach profit_loss.
bool any_path_matches(const Route& route, std::string_view target) {
    for (auto p : route.paths)
        if (path_matches(route.match, p, target)) return true;
    return false;
}

// Gives the same answer for every target, known or not. dispatch_request runs the access check
// first, so a refused request gets its 403 and not these headers.
HttpResponse preflight() {
    HttpResponse res = respond_empty(200);
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_header("Access-Control-Allow-Methods", "GET, POST, DELETE, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Content-Type, Authorization");
    return res;
}

HttpResponse page() {
    HttpResponse res;
    res.set_header("Content-Type", "text/html; charset=utf-8");
    res.body = std::string(web::index_html());
    return res;
}

HttpResponse icon() {
    HttpResponse res;
    res.set_header("Content-Type", "image/png");
    // Caches may keep the icon for 86400 seconds, which is 24 x 3600 or one day; a changed icon
    // can take that long to show.
    res.set_header("Cache-Control", "public, max-age=86400");
    res.body = std::string(web::icon_png());
    return res;
}

}  // namespace

// The table is built on the first call, once even when several threads arrive together, and is
// never changed or freed while requests run. The Route pointers that route_request hands out rely
// on this.
const std::vector<Route>& route_table() {
    static const std::vector<Route> table = build_table();
    return table;
}

// For the path "/api/vouchers/" and the target "/api/vouchers/42?company_id=2" the rest is
// "42?company_id=2", the "?" is at 2, and "42" is parsed to 42.
std::optional<int64_t> path_id(std::string_view path, std::string_view target) {
    if (!target.starts_with(path)) return std::nullopt;
    std::string_view rest = target.substr(path.size());
    // Without a "?" find returns npos, and substr then takes the whole rest.
    return parse_int64(rest.substr(0, rest.find('?')));
}

bool path_matches(MatchKind kind, std::string_view path, std::string_view target) {
    switch (kind) {
        case MatchKind::Exact:
            return target == path;
        case MatchKind::Prefix:
            // Nothing is asked of what follows the path, so a query, a slash or further letters
            // all match. This is how most rows let their query string through.
            return target.starts_with(path);
        case MatchKind::ExactOrQuery:
            // The size test must come before the index, which would otherwise read past the end of
            // the target. "/api/balances" has 13 characters, so in "/api/balances?item_ids=12" the
            // character at 13 is the "?".
            return target == path || (target.starts_with(path) && target.size() > path.size() &&
                                      target[path.size()] == '?');
        case MatchKind::ExactOrSlash:
            // One extra character is allowed and it must be the slash: "/api/company/" matches,
            // while "/api/company//" and "/api/company?id=2" do not.
            return target == path || (target.size() == path.size() + 1 && target.starts_with(path) &&
                                      target.back() == '/');
        case MatchKind::PathId:
            // The same parser serves the handler, so a target routed by this kind has an id that
            // voucher_by_id can read again.
            return path_id(path, target).has_value();
    }
    return false;
}

// The fixed answers come before the table. The page and icon are compared with the whole target,
// so "/?x=1" is not the page and ends as NotFound.
RouteMatch route_request(std::string_view method, std::string_view target) {
    if (method == "OPTIONS") return {RouteKind::Preflight};
    if (target == "/" || target == "/index.html") return {RouteKind::Page};
    if (target == "/favicon.ico" || target == "/assets/icon.png") return {RouteKind::Icon};
    const auto& table = route_table();
    for (const Route& route : table)
        if (serves(route, method) && any_path_matches(route, target)) return {RouteKind::Api, &route};
    // This second pass runs only when no row serves the method, so a flagged row cannot hide a
    // later row that would answer. DELETE /api/ledgers ends here as MethodNotServed; DELETE
    // /api/groups, whose row has no flag, falls through to NotFound.
    for (const Route& route : table)
        if (route.other_methods_500 && any_path_matches(route, target)) return {RouteKind::MethodNotServed, &route};
    return {RouteKind::NotFound};
}

HttpResponse dispatch_request(ServerContext& ctx, const HttpRequest& request) {
    try {
        // Checked before routing, so the page, the icon and the preflight are refused as well as
        // the API.
        if (auto refusal = access_refusal(request.header("Host"), request.header("Origin"), ctx.host_name))
            return respond_error_status(403, *refusal);
        RouteMatch match = route_request(request.method, request.target);
        switch (match.kind) {
            case RouteKind::Preflight:
                return preflight();
            case RouteKind::Page:
                return page();
            case RouteKind::Icon:
                return icon();
            case RouteKind::Api:
                // The pointer is set for the kinds Api and MethodNotServed and is null for the
                // others, so it may be followed only under those two.
                return match.route->handler(ctx, request);
            case RouteKind::MethodNotServed:
                return respond_empty(500);
            case RouteKind::NotFound:
                return respond_empty(404);
        }
        return respond_empty(404);
    } catch (const std::exception& e) {
        return respond_error_status(500, std::string("Internal server error: ") + e.what());
    } catch (...) {
        // Reached by a thrown value that is not a std::exception and so has no what() to add to
        // the message.
        return respond_error_status(500, "Internal server error");
    }
}

}  // namespace zelvora
