// The machine and the program: LAN address, quit, integrity check,
// diagnostics and the demo receipt.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "db/database.h"
#include "db/sqlite.h"
#include "server/escpos_receipt.h"
#include "server/fallback_company.h"
#include "server/handlers.h"
#include "server/lan_addresses.h"
#include "server/loopback.h"
#include "server/respond.h"

namespace zelvora::handlers {

namespace {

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
        if (!ec) total += static_cast<int64_t>(size);
    }
    return total;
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
    out["lan_url"] = connected ? "http://" + local_ip + ":" + std::to_string(ctx.http_port) : std::string();
    out["local_ip"] = local_ip;
    out["port"] = ctx.http_port;
    return respond_json(out);
}

HttpResponse app_quit(ServerContext& ctx, const HttpRequest& req) {
    if (auto refusal = refuse_unless_loopback(req)) return *refusal;
    // The reply goes out while this thread waits; the process then ends
    // holding the connection lock, so no write of another thread is cut off
    // half-way.
    std::thread([db = ctx.db] {
        std::this_thread::sleep_for(kQuitDelay);
        if (db) db->with_connection([](sqlite3*) { std::_Exit(0); });
        std::_Exit(0);
    }).detach();
    JsonValue out = JsonValue::object();
    out["status"] = "quitting";
    return respond_json(out);
}

HttpResponse integrity_check(ServerContext& ctx, const HttpRequest&) {
    auto result = ctx.books().check_integrity();
    if (!result) return respond_error("Integrity check failed: " + result.error());
    // The ledger legs beside the other table counts, so no screen has to
    // make that figure up.
    JsonValue out = std::move(*result);
    if (auto entries = count_voucher_entries(ctx.books())) out["voucher_entries_count"] = *entries;
    return respond_json(out);
}

HttpResponse diagnostics(ServerContext& ctx, const HttpRequest&) {
    std::string company_name = "Corvane Precision Tools Pvt Ltd";
    JsonValue integrity = JsonValue::object();
    integrity["ledgers_count"] = 0;
    integrity["status"] = "ok";
    integrity["vouchers_count"] = 0;
    if (ctx.db) {
        if (auto company = ctx.db->get_company(1)) company_name = company->name;
        if (auto checked = ctx.db->check_integrity(); checked && checked->is_object()) integrity = std::move(*checked);
    }
    auto member = [&integrity](const char* key) {
        auto it = integrity.find(key);
        return it == integrity.end() ? JsonValue() : *it;
    };
    JsonValue out = JsonValue::object();
    out["active_company"] = company_name;
    out["app_name"] = "Zelvora Orvelle";
    out["database_engine"] = "SQLite 3.40+ Orvelle Local Storage";
    out["http_port"] = 9191;
    out["rav_ai_port"] = 9195;
    out["sqlite_integrity"] = member("status");
    out["status"] = "healthy";
    out["tally_xml_port"] = 9000;
    out["total_ledgers"] = member("ledgers_count");
    out["total_vouchers"] = member("vouchers_count");
    out["version"] = "2.4.0";
    out["wal_mode"] = "WAL";

    // What the system screens show beside the fixed texts: the file, its
    // size, the ledger legs and the address the page server really holds.
    out["database_file"] = nullptr;
    out["database_size_bytes"] = nullptr;
    out["voucher_entries_count"] = nullptr;
    out["audit_trail_count"] = member("audit_trail_count");
    if (ctx.db) {
        out["database_file"] = std::filesystem::path(ctx.db->path()).filename().string();
        out["database_size_bytes"] = database_size_bytes(ctx.db->path());
        if (auto entries = count_voucher_entries(*ctx.db)) out["voucher_entries_count"] = *entries;
    }
    out["served_host"] = ctx.http_host;
    out["served_port"] = ctx.http_bound_port != 0 ? ctx.http_bound_port : ctx.http_port;
    return respond_json(out);
}

HttpResponse print_escpos(ServerContext& ctx, const HttpRequest& req) {
    const bool narrow = req.target.find("width=58") != std::string::npos;
    Company company = fallback_company();
    if (ctx.db)
        if (auto own = ctx.db->get_company(1)) company = std::move(*own);
    HttpResponse res;
    res.set_header("Content-Type", "application/octet-stream");
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_header("Content-Disposition", "attachment; filename=\"receipt.bin\"");
    res.body = escpos_demo_receipt(company, narrow);
    return res;
}

}  // namespace zelvora::handlers
