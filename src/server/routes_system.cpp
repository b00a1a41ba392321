// The machine and the program: LAN address, quit, integrity check,
// diagnostics and the demo receipt.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "db/database.h"
#include "db/request_scope.h"
#include "db/sqlite.h"
#include "server/company_scope.h"
#include "server/escpos_receipt.h"
#include "server/fallback_company.h"
#include "server/handlers.h"
#include "server/lan_addresses.h"
#include "server/loopback.h"
#include "server/params.h"
#include "server/respond.h"

namespace zelvora::handlers {

namespace {

// Answers HTTP requests about the machine and the running program, each handler building its whole
// reply from the shared context. Handlers that take a company from the query return
// named_company's refusal before doing anything else. integrity_check reaches the books through
// ctx.books(), which throws when no database is open, while diagnostics and print_escpos test
// ctx.db themselves and still reply without it. The helpers for the entry count and the journal
// mode serve both integrity_check and diagnostics, so the two report those figures alike.
constexpr std::chrono::milliseconds kQuitDelay{250};

Result<int64_t> count_voucher_entries(Database& db) {
    return db.with_connection(
        [](sqlite3* conn) { return sqlite::query_int64(conn, "SELECT count(*) FROM voucher_entries"); });
}

// The books file with its write-ahead log: what the data takes on disk.
int64_t database_size_bytes(const std::string& path) {
    int64_t total = 0;
    for (const std::string& file : {path, path + "-wal"}) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        // A file whose size cannot be read adds nothing, so a books file of 4096 bytes with no log
        // beside it gives 4096.
        if (!ec) total += static_cast<int64_t>(size);
    }
    return total;
}

// The journal mode as people write it: "WAL", "DELETE".
std::string journal_mode_name(std::string mode) {
    for (char& c : mode)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return mode;
}

}  // namespace

HttpResponse lan_info(ServerContext& ctx, const HttpRequest&) {
    const std::string local_ip = choose_local_ip(get_all_lan_ips());
    const bool connected = is_connected_ip(local_ip);
    JsonValue all = JsonValue::array();
    for (auto& ip : get_all_lan_ips()) all.push_back(std::move(ip));
    JsonValue out = JsonValue::object();
    out["all_ips"] = std::move(all);
    out["is_connected"] = connected;
    // Without a connected address the URL is an empty string, not a missing key, so the reply has
    // the same members either way.
    out["lan_url"] = connected ? "http://" + local_ip + ":" + std::to_string(ctx.http_port) : std::string();
    out["local_ip"] = local_ip;
    out["port"] = ctx.http_port;
    return respond_json(out);
}

HttpResponse app_quit(ServerContext& ctx, const HttpRequest& req) {
    // This check must stay ahead of the thread: once that is started, nothing here can call the
    // exit off.
    if (auto refusal = refuse_unless_loopback(req)) return *refusal;
    // The reply goes out while this thread waits; the process then ends
    // holding the connection lock, so no write of another thread is cut off
    // half-way.
    std::thread([db = ctx.db] {
        // The lambda holds its own shared_ptr, so the database outlives this handler's return. The
        // 250 ms are the time the reply has to get out.
        std::this_thread::sleep_for(kQuitDelay);
        // _Exit ends the process inside the callback, running no destructors or atexit handlers,
        // so the lock is still held at the end.
        if (db) db->with_connection([](sqlite3*) { std::_Exit(0); });
        // Reached when there is no database, or when with_connection comes back without having run
        // the callback.
        std::_Exit(0);
    }).detach();
    JsonValue out = JsonValue::object();
    out["status"] = "quitting";
    return respond_json(out);
}

// The check's object, with the file's real page size and journal mode.
HttpResponse integrity_check(ServerContext& ctx, const HttpRequest&) {
    auto result = ctx.books().check_integrity();
    if (!result) return respond_error("Integrity check failed: " + result.error());
    // The ledger legs beside the other table counts, so no screen has to
    // make that figure up.
    JsonValue out = std::move(*result);
    // A failed count only leaves its key out of the reply, whereas unreadable storage facts below
    // turn the whole reply into a 500.
    if (auto entries = count_voucher_entries(ctx.books())) out["voucher_entries_count"] = *entries;
    auto facts = storage_facts(ctx.books());
    if (!facts) return respond_error_status(500, "Integrity check failed: " + facts.error());
    out["page_size"] = facts->page_size;
    out["wal_mode"] = journal_mode_name(facts->journal_mode);
    return respond_json(out);
}

// What the program runs on, read from the books file itself; a check that
// fails shows as such, never as a healthy file.
HttpResponse diagnostics(ServerContext& ctx, const HttpRequest& req) {
    auto company_id = named_company(QueryParams(req.target));
    if (company_id.refusal) return *company_id.refusal;
    // The keys are filled in up front, so the early return below carries the same set as a full
    // reply. "unhealthy" and "unchecked" stand until a later step replaces them; "error" is added
    // only when there is something to tell.
    JsonValue out = JsonValue::object();
    out["active_company"] = nullptr;
    out["app_name"] = "Zelvora Orvelle";
    out["audit_trail_count"] = nullptr;
    out["database_engine"] = "SQLite";
    out["database_file"] = nullptr;
    out["database_size_bytes"] = nullptr;
    out["http_port"] = ctx.http_port;
    out["page_size"] = nullptr;
    out["rav_ai_port"] = ctx.decision_port;
    out["served_host"] = ctx.http_host;
    // A bound port of 0 means none has been recorded yet, and the configured one is shown: 0 with
    // http_port 9191 gives 9191.
    out["served_port"] = ctx.http_bound_port != 0 ? ctx.http_bound_port : ctx.http_port;
    out["sqlite_integrity"] = "unchecked";
    out["status"] = "unhealthy";
    out["tally_xml_port"] = ctx.tally_port;
    out["total_ledgers"] = nullptr;
    out["total_vouchers"] = nullptr;
    out["version"] = nullptr;
    out["voucher_entries_count"] = nullptr;
    out["wal_mode"] = nullptr;
    if (!ctx.db) {
        out["error"] = "the books database is not open";
        return respond_json(out);
    }
    Database& db = *ctx.db;
    // A company or entry count that cannot be read stays null and does not affect the status; only
    // entries in problems do.
    if (auto company = db.get_company(company_id.id)) out["active_company"] = company->name;
    out["database_file"] = std::filesystem::path(db.path()).filename().string();
    out["database_size_bytes"] = database_size_bytes(db.path());
    if (auto entries = count_voucher_entries(db)) out["voucher_entries_count"] = *entries;

    std::vector<std::string> problems;
    if (auto facts = storage_facts(db)) {
        out["database_engine"] = "SQLite " + facts->sqlite_version;
        out["page_size"] = facts->page_size;
        // This is SQLite's version, the same one that database_engine carries, not a version of
        // the program.
        out["version"] = facts->sqlite_version;
        out["wal_mode"] = journal_mode_name(facts->journal_mode);
    } else {
        problems.push_back(facts.error());
    }
    auto checked = db.check_integrity();
    if (checked && checked->is_object()) {
        // Looks a key up without adding it; an absent one becomes null. A null status differs from
        // "ok", so an answer without a status is reported as damage.
        auto member = [&checked](const char* key) {
            auto it = checked->find(key);
            return it == checked->end() ? JsonValue() : *it;
        };
        out["audit_trail_count"] = member("audit_trail_count");
        out["sqlite_integrity"] = member("status");
        out["total_ledgers"] = member("ledgers_count");
        out["total_vouchers"] = member("vouchers_count");
        if (out["sqlite_integrity"] != "ok") problems.push_back("the integrity check found damage");
    } else {
        out["sqlite_integrity"] = "check failed";
        // Here checked either holds something that is not an object or holds an error, and each
        // case gets its own text.
        problems.push_back(checked ? "the integrity check gave no answer" : checked.error());
    }
    if (problems.empty()) {
        out["status"] = "healthy";
    } else {
        std::string joined;
        // Two problems "a" and "b" become "a; b": the separator is skipped while joined is still
        // empty.
        for (const auto& p : problems) joined += (joined.empty() ? "" : "; ") + p;
        out["error"] = joined;
    }
    return respond_json(out);
}

HttpResponse print_escpos(ServerContext& ctx, const HttpRequest& req) {
    const QueryParams query(req.target);
    auto company_id = named_company(query);
    if (company_id.refusal) return *company_id.refusal;
    // Only the exact text "58" selects the narrow form; a missing or different width gives the
    // other one.
    const bool narrow = query.text("width") == "58";
    // The fallback is replaced only when the books are open and the company is found, so a receipt
    // comes out in either case.
    Company company = fallback_company(ctx.today());
    if (ctx.db)
        if (auto own = ctx.db->get_company(company_id.id)) company = std::move(*own);
    HttpResponse res;
    res.set_header("Content-Type", "application/octet-stream");
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_header("Content-Disposition", "attachment; filename=\"receipt.bin\"");
    res.body = escpos_demo_receipt(company, narrow, ctx.today());
    return res;
}

}  // namespace zelvora::handlers
