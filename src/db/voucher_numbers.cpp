// Proposed voucher numbers: the next sequence after the highest one stored
// for a company, type and prefix, so that a proposal never repeats a number
// the books hold (hand-typed ones included).
#include <cstdint>
#include <string>

#include "db/database.h"
#include "db/sqlite.h"

namespace zelvora {

namespace {

// Numbers are "{prefix}{digits}". The range on voucher_number keeps the read
// on the unique (company, type, number) index; only all-digit tails up to 18
// digits count, so "INV-2026-0007A" and a 30-digit tail are passed over (a
// proposal of at most 18 digits can never equal either).
constexpr const char* kMaxSequenceSql =
    "SELECT COALESCE(MAX(CAST(substr(voucher_number, length(?3) + 1) AS INTEGER)), 0) FROM vouchers "
    "WHERE company_id = ?1 AND voucher_type = ?2 AND voucher_number >= ?3 AND voucher_number < ?3 || x'ff' "
    "AND substr(voucher_number, 1, length(?3)) = ?3 "
    "AND length(voucher_number) > length(?3) AND length(voucher_number) <= length(?3) + 18 "
    "AND substr(voucher_number, length(?3) + 1) NOT GLOB '*[^0-9]*'";

}  // namespace

Result<int64_t> Database::next_voucher_sequence(int64_t company_id, const std::string& voucher_type,
                                                const std::string& prefix) {
    auto highest = with_read_connection(
        [&](sqlite3* conn) { return sqlite::query_int64(conn, kMaxSequenceSql, company_id, voucher_type, prefix); });
    if (!highest.ok()) return highest.take_error();
    if (*highest >= INT64_MAX - 1) return fail("No free voucher number is left after " + prefix);
    return *highest + 1;
}

Result<bool> Database::voucher_number_taken(int64_t company_id, const std::string& voucher_type,
                                            const std::string& voucher_number) {
    auto count = with_read_connection([&](sqlite3* conn) {
        return sqlite::query_int64(
            conn, "SELECT COUNT(*) FROM vouchers WHERE company_id = ?1 AND voucher_type = ?2 AND voucher_number = ?3",
            company_id, voucher_type, voucher_number);
    });
    if (!count.ok()) return count.take_error();
    return *count > 0;
}

}  // namespace zelvora
