// Voucher posting, alteration, deletion and reads, with the audit trail.
#include <string>
#include <unordered_map>

#include "db/database.h"
#include "db/internal.h"
#include "db/record_checks.h"
#include "db/sqlite.h"
#include "models/money.h"

namespace zelvora {

namespace {

using sqlite::RowReader;
using sqlite::Statement;

// Looks at the voucher alone and needs no connection, so the public methods can call it before
// they take the mutex.
Status check_voucher(const Voucher& v, bool alteration) { return db_detail::check_voucher_record(v, alteration); }

// The match is exact, so "agst ref" or an empty text is stored as "New Ref". The result is a
// literal and needs no freeing.
const char* normalised_bill_ref_type(const std::string& t) {
    if (t == "Agst Ref") return "Agst Ref";
    if (t == "Advance") return "Advance";
    if (t == "On Account") return "On Account";
    return "New Ref";
}

// Opens no transaction of its own. A failure on the third line leaves the first two inserted, so
// the caller's transaction has to undo them.
Status insert_lines(sqlite3* db, int64_t voucher_id, const Voucher& v) {
    auto entry = sqlite::cached(db,
                                "INSERT INTO voucher_entries (voucher_id, ledger_id, amount, is_debit, "
                                "bill_ref_type, bill_ref_no, bank_date, cost_centre_id) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!entry.ok()) return entry.take_error();
    // Each pass starts with a reset because SQLite refuses new bindings on a statement that has
    // been stepped and not reset. The reset also clears the values of the line before.
    for (const auto& e : v.entries) {
        (*entry)->reset();
        (*entry)->bind_all(voucher_id, e.ledger_id, e.amount, e.is_debit, normalised_bill_ref_type(e.bill_ref_type),
                           e.bill_ref_no, e.bank_date, e.cost_centre_id);
        if (auto r = (*entry)->run(); !r.ok()) return r;
    }
    // A voucher without item lines stops here and never prepares the second INSERT.
    if (v.inventory.empty()) return {};
    auto line = sqlite::cached(db,
                               "INSERT INTO inventory_entries (voucher_id, stock_item_id, quantity, rate, amount, "
                               "discount_pct, godown_id, batch_no, mfg_date, expiry_date) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    if (!line.ok()) return line.take_error();
    for (const auto& i : v.inventory) {
        (*line)->reset();
        (*line)->bind_all(voucher_id, i.stock_item_id, i.quantity, i.rate, i.amount, i.discount_pct, i.godown_id,
                          i.batch_no, i.mfg_date, i.expiry_date);
        if (auto r = (*line)->run(); !r.ok()) return r;
    }
    return {};
}

// Written in the same transaction as the change it records: a change whose
// audit row cannot be written is not made, so the trail never misses one.
Status write_audit(sqlite3* db, int64_t company_id, const char* action, int64_t voucher_id,
                 const std::string& voucher_type, const std::string& voucher_number, double amount,
                 const std::string& details) {
    // The details text and the amount are copied into the row as values, so the audit entry keeps
    // reading the same after the voucher is altered or deleted. The user column is the fixed text
    // 'Admin'.
    auto st = sqlite::cached(db,
                             "INSERT INTO audit_trail (company_id, action, voucher_id, voucher_type, "
                             "voucher_number, amount, user, details) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'Admin', ?7)");
    if (!st.ok()) return fail("Could not write the audit trail: " + st.error());
    (*st)->bind_all(company_id, action, voucher_id, voucher_type, voucher_number, amount, details);
    if (auto r = (*st)->run(); !r.ok()) return fail("Could not write the audit trail: " + r.error());
    return {};
}

// "Cash Dr 2360.00, Sales Cr 2000.00, ..." of a voucher's stored lines, for
// an alteration's audit text; "" when they cannot be read.
std::string entries_text(sqlite3* db, int64_t voucher_id) {
    // The LEFT JOIN keeps a line whose ledger row is gone: with ledger_id 12 it reads "Ledger #12"
    // instead of dropping out of the text.
    auto st = Statement::prepare(db,
                                 "SELECT COALESCE(l.name, 'Ledger #' || e.ledger_id), e.is_debit, e.amount "
                                 "FROM voucher_entries e LEFT JOIN ledgers l ON l.id = e.ledger_id "
                                 "WHERE e.voucher_id = ?1 ORDER BY e.id");
    if (!st.ok()) return "";
    st->bind_all(voucher_id);
    std::string out;
    // The rows are wanted only for their side effect on `out`; the returned 0 merely gives
    // query_all something to collect. The callback appends even when a column failed to read,
    // since the reader is checked after it returns.
    auto rows = sqlite::query_all<int>(*st, [&](RowReader& r) {
        std::string name;
        bool debit = false;
        Money amount;
        r >> name >> debit >> amount;
        if (!out.empty()) out += ", ";
        out += name + (debit ? " Dr " : " Cr ") + amount.to_string();
        return 0;
    });
    // Drops text built from a partial read. A voucher with no lines also gives "", so the caller
    // cannot tell the two apart, and an alteration goes ahead in either case.
    return rows.ok() ? out : "";
}

// --- Reads ---------------------------------------------------------------

#define ZELVORA_HEAD_SELECT                                                                                   \
    "SELECT v.id, v.company_id, v.voucher_type, v.voucher_number, v.date, v.party_ledger_id, l.name, "        \
    "v.narration, v.place_of_supply, v.is_invoice, v.total_amount "                                           \
    "FROM vouchers v LEFT JOIN ledgers l ON v.party_ledger_id = l.id "

// The line's own columns come first, in the record's field order, so that
// a column-type error names the same index as a read of the line alone; the
// voucher id that sorts the batch into its vouchers comes last.
#define ZELVORA_ENTRY_SELECT                                                                                  \
    "SELECT ve.id, ve.ledger_id, l.name, ve.amount, ve.is_debit, ve.bill_ref_type, "                          \
    "ve.bill_ref_no, ve.bank_date, ve.cost_centre_id, cc.name, ve.voucher_id "                                \
    "FROM voucher_entries ve JOIN ledgers l ON ve.ledger_id = l.id "                                          \
    "LEFT JOIN cost_centres cc ON ve.cost_centre_id = cc.id "

// The name, hsn_sac and gst_rate come from the stock item as it is now, not from the voucher line,
// so a changed item shows on older vouchers too. The column order must match read_item, which
// reads by position.
#define ZELVORA_ITEM_SELECT                                                                                   \
    "SELECT ie.id, ie.stock_item_id, s.name, s.hsn_sac, ie.quantity, ie.rate, ie.amount, "                    \
    "ie.discount_pct, s.gst_rate, ie.godown_id, g.name, ie.batch_no, ie.mfg_date, ie.expiry_date, ie.voucher_id " \
    "FROM inventory_entries ie JOIN stock_items s ON ie.stock_item_id = s.id "                                \
    "LEFT JOIN godowns g ON ie.godown_id = g.id "

// The newest vouchers of a company, as the head list orders them.
#define ZELVORA_NEWEST_IDS \
    "(SELECT id FROM vouchers WHERE company_id = ?1 ORDER BY date DESC, id DESC LIMIT ?2)"

// Reads the eleven columns of ZELVORA_HEAD_SELECT by position, so the two must change together.
// After a failed column the later fields keep their defaults; query_all then discards the record
// and returns the error.
Voucher read_head(RowReader& r) {
    Voucher v;
    // Read through a plain integer so that a NULL id is a type error and not an unset id, which
    // attach_lines would dereference.
    int64_t id = 0;
    r >> id >> v.company_id >> v.voucher_type >> v.voucher_number >> v.date >> v.party_ledger_id >>
        v.party_ledger_name >> v.narration >> v.place_of_supply >> v.is_invoice >> v.total_amount;
    v.id = id;
    return v;
}

// The voucher id stands beside the entry because attach_lines needs it to find the owner, after
// which only the entry is moved into the voucher.
struct EntryRow {
    int64_t voucher_id = 0;
    VoucherEntry entry;
};
struct ItemRow {
    int64_t voucher_id = 0;
    InventoryEntry item;
};

// Follows ZELVORA_ENTRY_SELECT column by column, from the line's id at index 0 to the voucher id
// at index 10.
EntryRow read_entry(RowReader& r) {
    EntryRow row;
    auto& e = row.entry;
    int64_t id = 0;
    r >> id >> e.ledger_id >> e.ledger_name >> e.amount >> e.is_debit >> e.bill_ref_type >> e.bill_ref_no >>
        e.bank_date >> e.cost_centre_id >> e.cost_centre_name >> row.voucher_id;
    e.id = id;
    return row;
}

// Follows ZELVORA_ITEM_SELECT in the same way, with the voucher id at index 14. A column added to
// the SELECT before that point shifts every later read.
ItemRow read_item(RowReader& r) {
    ItemRow row;
    auto& i = row.item;
    int64_t id = 0;
    r >> id >> i.stock_item_id >> i.item_name >> i.hsn_sac >> i.quantity >> i.rate >> i.amount >> i.discount_pct >>
        i.gst_rate >> i.godown_id >> i.godown_name >> i.batch_no >> i.mfg_date >> i.expiry_date >> row.voucher_id;
    i.id = id;
    return row;
}

// Reads the lines of `entries_sql` and `items_sql` (bound with `params`)
// into the vouchers by id; lines come in the order they were written.
template <class... Ts>
Status attach_lines(sqlite3* db, std::vector<Voucher>& vouchers, const char* entries_sql, const char* items_sql,
                    const Ts&... params) {
    // The map points at elements of `vouchers`, so the vector must not grow or be reordered until
    // both reads are done. Every voucher in it needs its id set.
    std::unordered_map<int64_t, Voucher*> by_id;
    by_id.reserve(vouchers.size());
    for (auto& v : vouchers) by_id.emplace(*v.id, &v);

    auto entries = Statement::prepare(db, entries_sql);
    if (!entries.ok()) return entries.take_error();
    entries->bind_all(params...);
    auto entry_rows = sqlite::query_all<EntryRow>(*entries, read_entry);
    if (!entry_rows.ok()) return entry_rows.take_error();
    // Rows are appended in the order they arrive, so the ORDER BY of the caller's SQL decides the
    // order of lines within a voucher. A row whose voucher is not among the heads is passed over.
    for (auto& row : *entry_rows)
        if (auto it = by_id.find(row.voucher_id); it != by_id.end()) it->second->entries.push_back(std::move(row.entry));

    auto items = Statement::prepare(db, items_sql);
    if (!items.ok()) return items.take_error();
    // The same values are bound again, so both SQL texts must number their parameters alike, as
    // with ?1 for the company and ?2 for the limit.
    items->bind_all(params...);
    auto item_rows = sqlite::query_all<ItemRow>(*items, read_item);
    if (!item_rows.ok()) return item_rows.take_error();
    for (auto& row : *item_rows)
        if (auto it = by_id.find(row.voucher_id); it != by_id.end()) it->second->inventory.push_back(std::move(row.item));
    return {};
}

}  // namespace

// The head list and then all their lines in two batched reads (rather than
// two queries per voucher), inside one read transaction so that the three
// statements see the same state of the file.
Result<std::vector<Voucher>> Database::get_vouchers_on(sqlite3* conn, int64_t company_id, int64_t limit) {
    // SQLite does not nest BEGIN, so `conn` must have no transaction open. The transaction is
    // never committed: its destructor rolls it back, which costs nothing after reads. Being
    // declared first it is destroyed last, once the statements are finalized.
    auto tx = sqlite::Transaction::begin(conn);
    if (!tx.ok()) return tx.take_error();
    // The order and limit here must stay equal to those in ZELVORA_NEWEST_IDS. If they differed,
    // the line queries would pick other vouchers than the heads, and some heads would come back
    // without lines.
    auto st = Statement::prepare(conn, ZELVORA_HEAD_SELECT
                                 "WHERE v.company_id = ?1 ORDER BY v.date DESC, v.id DESC LIMIT ?2");
    if (!st.ok()) return st.take_error();
    st->bind_all(company_id, limit);
    auto heads = sqlite::query_all<Voucher>(*st, read_head);
    // Passes on an error as it is, and saves the two line queries when the company has no vouchers
    // or the limit is 0.
    if (!heads.ok() || heads->empty()) return heads;
    auto lines = attach_lines(conn, *heads,
                              ZELVORA_ENTRY_SELECT "WHERE ve.voucher_id IN " ZELVORA_NEWEST_IDS
                                                   " ORDER BY ve.voucher_id, ve.id",
                              ZELVORA_ITEM_SELECT "WHERE ie.voucher_id IN " ZELVORA_NEWEST_IDS
                                                  " ORDER BY ie.voucher_id, ie.id",
                              company_id, limit);
    if (!lines.ok()) return lines.take_error();
    return heads;
}

// Takes the first date and leaves out the last. From "2024-04-01" to "2024-05-01", a voucher of
// "2024-04-30" is in and one of "2024-05-01" is out, so adjoining ranges share no voucher. The
// comparison is on text and relies on dates written year first.
#define ZELVORA_IDS_BETWEEN "(SELECT id FROM vouchers WHERE company_id = ?1 AND date >= ?2 AND date < ?3)"

Result<std::vector<Voucher>> Database::get_vouchers_between_on(sqlite3* conn, int64_t company_id, const std::string& from,
                                                                   const std::string& to) {
    auto tx = sqlite::Transaction::begin(conn);
    if (!tx.ok()) return tx.take_error();
    // This date condition repeats the one in ZELVORA_IDS_BETWEEN and has to change with it. There
    // is no limit, so the whole range is held in memory; a `from` at or after `to` gives an empty
    // list.
    auto st = Statement::prepare(conn, ZELVORA_HEAD_SELECT
                                 "WHERE v.company_id = ?1 AND v.date >= ?2 AND v.date < ?3 "
                                 "ORDER BY v.date DESC, v.id DESC");
    if (!st.ok()) return st.take_error();
    st->bind_all(company_id, from, to);
    auto heads = sqlite::query_all<Voucher>(*st, read_head);
    if (!heads.ok() || heads->empty()) return heads;
    auto lines = attach_lines(conn, *heads,
                              ZELVORA_ENTRY_SELECT "WHERE ve.voucher_id IN " ZELVORA_IDS_BETWEEN
                                                   " ORDER BY ve.voucher_id, ve.id",
                              ZELVORA_ITEM_SELECT "WHERE ie.voucher_id IN " ZELVORA_IDS_BETWEEN
                                                  " ORDER BY ie.voucher_id, ie.id",
                              company_id, from, to);
    if (!lines.ok()) return lines.take_error();
    return heads;
}

Result<std::optional<Voucher>> Database::get_voucher_by_id_on(sqlite3* conn, int64_t voucher_id) {
    auto tx = sqlite::Transaction::begin(conn);
    if (!tx.ok()) return tx.take_error();
    auto st = Statement::prepare(conn, ZELVORA_HEAD_SELECT "WHERE v.id = ?1");
    if (!st.ok()) return st.take_error();
    st->bind_all(voucher_id);
    // Read as a list of at most one voucher, because attach_lines works on a vector.
    auto heads = sqlite::query_all<Voucher>(*st, read_head);
    if (!heads.ok()) return heads.take_error();
    // An unknown id is a successful answer without a value, which callers can tell from a failed
    // read.
    if (heads->empty()) return std::optional<Voucher>{};
    auto lines = attach_lines(conn, *heads, ZELVORA_ENTRY_SELECT "WHERE ve.voucher_id = ?1 ORDER BY ve.id",
                              ZELVORA_ITEM_SELECT "WHERE ie.voucher_id = ?1 ORDER BY ie.id", voucher_id);
    if (!lines.ok()) return lines.take_error();
    return std::optional<Voucher>(std::move(heads->front()));
}

// --- Writes --------------------------------------------------------------

Result<int64_t> Database::create_voucher(const Voucher& voucher) {
    if (auto st = check_voucher(voucher, false); !st.ok()) return st.take_error();
    // Taken after the check, so a voucher that fails it never waits for the connection. The lock
    // must last through the whole write: the new id is read back from the connection, and another
    // insert on it in between would change that id.
    std::lock_guard<std::mutex> lock(mutex_);
    return create_voucher_locked(voucher);
}

Result<bool> Database::update_voucher(const Voucher& voucher) {
    // Passing true makes a missing id an error here; update_voucher_locked dereferences the id
    // without testing it.
    if (auto st = check_voucher(voucher, true); !st.ok()) return st.take_error();
    std::lock_guard<std::mutex> lock(mutex_);
    return update_voucher_locked(voucher);
}

Result<int64_t> Database::create_voucher_locked(const Voucher& v) {
    auto tx = sqlite::Transaction::begin(conn_);
    if (!tx.ok()) return tx.take_error();
    auto id = insert_voucher_rows(conn_, v);
    // Returning without a commit lets the destructor of `tx` roll back whatever
    // insert_voucher_rows had written by then.
    if (!id.ok()) return id;
    if (auto r = tx->commit(); !r.ok()) return r.take_error();
    return id;
}

// Gives create_voucher_in_transaction the same check as create_voucher, since check_voucher is
// visible in this file only.
Status Database::check_new_voucher(const Voucher& v) { return check_voucher(v, false); }

Result<int64_t> Database::insert_voucher_rows(sqlite3* conn, const Voucher& record) {
    // Shared by create_voucher_locked and create_voucher_in_transaction, and must run inside a
    // transaction held by the caller. An error can leave the head, some lines or a new Round Off
    // ledger written, so the caller has to roll back.
    if (auto s = db_detail::check_voucher_in_open_year(conn, record.company_id, record.date); !s.ok())
        return s.take_error();
    auto books = db_detail::voucher_for_books(conn, record, record.company_id);
    if (!books.ok()) return books.take_error();
    // From here on the adjusted copy counts, not `record`. With debits of 100.00 and credits of
    // 99.97 it holds an extra Round Off credit of 0.03, so the stored lines balance and the audit
    // text counts that line as well.
    const Voucher& v = *books;
    int64_t id = 0;
    {
        auto head = sqlite::cached(conn,
                                   "INSERT INTO vouchers (company_id, voucher_type, voucher_number, date, "
                                   "party_ledger_id, narration, place_of_supply, is_invoice, total_amount) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        if (!head.ok()) return head.take_error();
        (*head)->bind_all(v.company_id, v.voucher_type, v.voucher_number, v.date, v.party_ledger_id, v.narration,
                          v.place_of_supply, v.is_invoice, v.total_amount);
        if (auto r = (*head)->run(); !r.ok()) return r.take_error();
        // Read straight after the INSERT, because the line and audit inserts below each replace
        // the connection's last row id.
        id = sqlite3_last_insert_rowid(conn);
    }
    if (auto r = insert_lines(conn, id, v); !r.ok()) return r.take_error();
    if (auto r = write_audit(conn, v.company_id, "CREATE", id, v.voucher_type, v.voucher_number, v.total_amount,
                             "Voucher created with " + std::to_string(v.entries.size()) + " entries");
        !r.ok())
        return r.take_error();
    return id;
}

Result<bool> Database::update_voucher_locked(const Voucher& record) {
    const int64_t id = *record.id;
    auto tx = sqlite::Transaction::begin(conn_);
    if (!tx.ok()) return tx.take_error();

    // The stored voucher: its company stays (and goes into the audit row),
    // its old date and total go into the audit text.
    struct Stored {
        int64_t company_id = 0;
        std::string date;
        double total = 0.0;
    };
    auto read = Statement::prepare(conn_, "SELECT company_id, date, total_amount FROM vouchers WHERE id = ?1");
    if (!read.ok()) return read.take_error();
    read->bind_all(id);
    auto stored = sqlite::query_optional<Stored>(*read, [](RowReader& r) {
        Stored s;
        r >> s.company_id >> s.date >> s.total;
        return s;
    });
    if (!stored.ok()) return stored.take_error();
    if (!*stored) return false;  // no such voucher: nothing is written
    // The company is the stored one. The company_id in `record` plays no part in an alteration,
    // neither here nor in the ownership checks of voucher_for_books.
    if (auto s = db_detail::check_voucher_in_open_year(conn_, (*stored)->company_id, record.date); !s.ok())
        return s.take_error();
    auto books = db_detail::voucher_for_books(conn_, record, (*stored)->company_id);
    if (!books.ok()) return books.take_error();
    const Voucher& v = *books;

    auto head = Statement::prepare(conn_,
                                   "UPDATE vouchers SET voucher_type = ?1, voucher_number = ?2, date = ?3, "
                                   "party_ledger_id = ?4, narration = ?5, place_of_supply = ?6, is_invoice = ?7, "
                                   "total_amount = ?8 WHERE id = ?9");
    if (!head.ok()) return head.take_error();
    head->bind_all(v.voucher_type, v.voucher_number, v.date, v.party_ledger_id, v.narration, v.place_of_supply,
                   v.is_invoice, v.total_amount, id);
    if (auto r = head->run(); !r.ok()) return r.take_error();
    // Has to be read before the deletes below, which remove the lines it describes.
    const std::string lines_before = entries_text(conn_, id);
    // Lines are replaced as a whole, not matched one by one. Ids carried by the entries of
    // `record` are not written back; the new rows get theirs from the inserts.
    for (const char* sql : {"DELETE FROM voucher_entries WHERE voucher_id = ?1",
                            "DELETE FROM inventory_entries WHERE voucher_id = ?1"}) {
        auto del = Statement::prepare(conn_, sql);
        if (!del.ok()) return del.take_error();
        del->bind_all(id);
        if (auto r = del->run(); !r.ok()) return r.take_error();
    }
    if (auto r = insert_lines(conn_, id, v); !r.ok()) return r.take_error();

    const Stored& old = **stored;
    // The second entries_text call runs after insert_lines and so lists the new lines, a Round Off
    // line included. For a sale raised from 100.00 to 120.00 the end reads "Ledgers: Cash Dr
    // 100.00, Sales Cr 100.00 -> Cash Dr 120.00, Sales Cr 120.00". "Entries" is the new count
    // only.
    if (auto r = write_audit(conn_, old.company_id, "ALTER", id, v.voucher_type, v.voucher_number, v.total_amount,
                             "Voucher #" + v.voucher_number + " altered. Date: " + old.date + " -> " + v.date +
                                 ". Amount: \u20b9" + Money::from_rupees(old.total).to_string() + " -> \u20b9" +
                                 Money::from_rupees(v.total_amount).to_string() +
                                 ". Entries: " + std::to_string(v.entries.size()) + ". Ledgers: " + lines_before +
                                 " -> " + entries_text(conn_, id));
        !r.ok())
        return r.take_error();
    if (auto r = tx->commit(); !r.ok()) return r.take_error();
    return true;
}

// The delete and its audit row go together in one transaction, the audit
// row written only once the delete has removed the voucher.
Result<bool> Database::delete_voucher_locked(int64_t voucher_id) {
    auto tx = sqlite::Transaction::begin(conn_);
    if (!tx.ok()) return tx.take_error();
    struct Stored {
        int64_t company_id = 0;
        std::string type, number, date;
        double total = 0.0;
    };
    // Read before the delete, since the audit row needs the type, number, date and total of a
    // voucher that is gone by then. The reader below takes total before date, as the SELECT lists
    // them.
    auto read = Statement::prepare(
        conn_, "SELECT company_id, voucher_type, voucher_number, total_amount, date FROM vouchers WHERE id = ?1");
    if (!read.ok()) return read.take_error();
    read->bind_all(voucher_id);
    auto stored = sqlite::query_optional<Stored>(*read, [](RowReader& r) {
        Stored s;
        r >> s.company_id >> s.type >> s.number >> s.total >> s.date;
        return s;
    });
    if (!stored.ok()) return stored.take_error();
    if (!*stored) return false;

    auto del = Statement::prepare(conn_, "DELETE FROM vouchers WHERE id = ?1");
    if (!del.ok()) return del.take_error();
    del->bind_all(voucher_id);
    if (auto r = del->run(); !r.ok()) return r.take_error();
    // sqlite3_changes reports on the latest write only, so it must be asked before write_audit
    // inserts its row. At 0 no voucher was removed, and leaving here keeps a deletion that did not
    // happen out of the trail.
    if (sqlite3_changes(conn_) == 0) return false;

    const Stored& s = **stored;
    if (auto r = write_audit(conn_, s.company_id, "DELETE", voucher_id, s.type, s.number, s.total,
                             "Voucher deleted from system. Date: " + s.date);
        !r.ok())
        return r.take_error();
    // True is returned only after the commit has succeeded. If it fails, the voucher and its audit
    // trail are both as they were before.
    if (auto r = tx->commit(); !r.ok()) return r.take_error();
    return true;
}

}  // namespace zelvora
