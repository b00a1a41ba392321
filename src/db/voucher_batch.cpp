// Posting a voucher inside a transaction that the caller holds open, for the
// importers that write vouchers in batches.
#include "db/database.h"

namespace zelvora {

Result<int64_t> Database::create_voucher_in_transaction(sqlite3* conn, const Voucher& voucher) {
    if (auto st = check_new_voucher(voucher); !st.ok()) return st.take_error();
    // Outside a transaction each voucher would commit on its own, and a
    // caller's rollback could not take it back.
    if (sqlite3_get_autocommit(conn)) return fail("No open transaction to post the voucher in");
    return insert_voucher_rows(conn, voucher);
}

}  // namespace zelvora
