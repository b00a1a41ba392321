// The next free voucher number of a company under a numbering prefix such
// as "ZV/2026/": one more than the highest number stored under it, so a
// proposed number never collides with a stored one.
#include <string>

#include "db/database.h"
#include "db/sqlite.h"
#include "server/handlers.h"
#include "server/params.h"
#include "server/respond.h"

namespace zelvora::handlers {

namespace {

constexpr int64_t kDefaultCompany = 1;
constexpr std::size_t kDigits = 4;
constexpr std::size_t kMaxPrefixLength = 40;

}  // namespace

HttpResponse next_voucher_number(ServerContext& ctx, const HttpRequest& req) {
    const int64_t company_id = id_param(req.target, "company_id=", kDefaultCompany);
    const auto raw = query_param(req.target, "prefix=");
    const std::string prefix = raw ? decode_param(*raw) : std::string();
    if (prefix.empty() || prefix.size() > kMaxPrefixLength) return respond_error("A numbering prefix is required");

    // Only numbers that are the prefix followed by digits alone count.
    auto highest = ctx.books().with_connection([&](sqlite3* conn) {
        return sqlite::query_int64(conn,
                                   "SELECT COALESCE(MAX(CAST(substr(voucher_number, length(?2) + 1) AS INTEGER)), 0) "
                                   "FROM vouchers WHERE company_id = ?1 "
                                   "AND substr(voucher_number, 1, length(?2)) = ?2 "
                                   "AND length(voucher_number) > length(?2) "
                                   "AND substr(voucher_number, length(?2) + 1) NOT GLOB '*[^0-9]*'",
                                   company_id, prefix);
    });
    if (!highest) return respond_error(highest.error());

    std::string digits = std::to_string(*highest + 1);
    if (digits.size() < kDigits) digits.insert(0, kDigits - digits.size(), '0');
    JsonValue out = JsonValue::object();
    out["voucher_number"] = prefix + digits;
    return respond_json(out);
}

}  // namespace zelvora::handlers
