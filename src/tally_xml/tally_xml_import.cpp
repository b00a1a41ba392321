// Import of a Tally XML document into one company's books: ledger masters,
// stock-item masters, then vouchers.
//
// Writes go in batches: one transaction per batch, and for vouchers one
// savepoint each, so a refused voucher rolls back alone while the batch pays
// one disk sync instead of one per voucher. A master or voucher is counted
// only once the transaction that holds it has committed.
//
// Masters named by vouchers are looked up (or made) under the same hold of
// the lock as the batch that posts them, inside the voucher's savepoint, so
// a voucher the books refuse takes the masters it made with it. An id found by name is only good
// while the books are the same books: each hold first checks that nothing
// replaced them (a restore, a reset, a rollover) since the import began, and
// the import stops, saying so, when something did.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/database.h"
#include "db/internal.h"
#include "db/record_checks.h"
#include "db/sqlite.h"
#include "models/group_role.h"
#include "models/money.h"
#include "tally_xml/tally_xml_engine.h"

namespace zelvora {

namespace {

using tally_xml::parse_before_slash;
using tally_xml::parse_decimal;
using tally_xml::parse_first_word;
using tally_xml::parse_plain;
using tally_xml::trim_white_space;

constexpr std::size_t kMasterBatch = 500;
constexpr std::size_t kVoucherBatch = 500;

bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The key under which the books find a master: SQLite's LOWER folds ASCII only.
std::string lookup_key(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return key;
}

struct LedgerMaster {
    std::string name;
    std::optional<std::string> parent;  // none: filed with the debtors
    double opening = 0.0;  // absolute
    bool is_debit = true;
    std::optional<std::string> gstin;
    std::optional<std::string> state;
};

struct StockItemMaster {
    std::string name;
    std::string unit;
    double quantity = 0.0;
    double rate = 0.0;
    double value = 0.0;
    double gst_rate = 18.0;
    std::string hsn;
};

// Quantity at a rate, to the paisa: what a line or an opening without a
// value of its own is worth. A rate beyond the books stays as it is, for the
// books' check to refuse.
double value_of(double quantity, double rate) {
    if (auto r = Money::exact_from_rupees(rate); r && std::isfinite(quantity) && std::fabs(quantity) < 1e13)
        return r->times(quantity).rupees();
    return quantity * rate;
}

std::optional<LedgerMaster> read_ledger(std::string_view el) {
    auto name = extract_tag(el, "NAME");
    if (!name) return std::nullopt;
    LedgerMaster m;
    m.name = std::move(*name);
    m.parent = extract_tag(el, "PARENT");
    const double opening = parse_plain(extract_tag(el, "OPENINGBALANCE"), "0").value_or(0.0);
    if (auto flag = extract_tag(el, "ISDEEMEDPOSITIVE")) {
        m.is_debit = equals_nocase(*flag, "yes");
    } else {
        // Tally's sign convention: a debit balance is written negative.
        m.is_debit = opening <= 0.0;
    }
    m.opening = std::fabs(opening);
    m.gstin = extract_tag(el, "PARTYGSTIN");
    if (!m.gstin) m.gstin = extract_tag(el, "GSTIN");
    m.state = extract_tag(el, "STATENAME");
    return m;
}

std::optional<StockItemMaster> read_stock_item(std::string_view el) {
    auto name = extract_tag(el, "NAME");
    if (!name) return std::nullopt;
    StockItemMaster m;
    m.name = std::move(*name);
    m.unit = extract_tag(el, "BASEUNITS").value_or("PCS");
    m.quantity = std::fabs(parse_first_word(extract_tag(el, "OPENINGBALANCE"), "0").value_or(0.0));
    m.rate = std::fabs(parse_before_slash(extract_tag(el, "OPENINGRATE"), "0").value_or(0.0));
    m.value = std::fabs(parse_plain(extract_tag(el, "OPENINGVALUE"), "0").value_or(value_of(m.quantity, m.rate)));
    if (auto gst = extract_tag(el, "GSTRATE")) {
        m.gst_rate = parse_decimal(trim_white_space(*gst)).value_or(18.0);
    }
    m.hsn = extract_tag(el, "HSNCODE").value_or("9999");
    return m;
}

// While a batch is written, savepoint journals are kept in memory: each
// voucher's savepoint otherwise spills its page images into a temporary
// file, which costs more than the rows themselves. This touches neither the
// durability of the books (the commit still syncs the log) nor any stored
// table; the connection's own setting comes back when the batch is done.
class MemoryTempStore {
public:
    explicit MemoryTempStore(sqlite3* conn) : conn_(conn) {
        auto current = sqlite::query_int64(conn_, "PRAGMA temp_store");
        if (current.ok() && *current != 2 && sqlite::exec(conn_, "PRAGMA temp_store = MEMORY").ok()) {
            restore_ = *current;
        }
    }
    ~MemoryTempStore() {
        if (!restore_) return;
        // The setting can only change outside a transaction.
        if (!sqlite3_get_autocommit(conn_)) (void)sqlite::exec(conn_, "ROLLBACK");
        static constexpr const char* kRestore[] = {"PRAGMA temp_store = DEFAULT", "PRAGMA temp_store = FILE"};
        (void)sqlite::exec(conn_, kRestore[*restore_ == 1 ? 1 : 0]);
    }
    MemoryTempStore(const MemoryTempStore&) = delete;
    MemoryTempStore& operator=(const MemoryTempStore&) = delete;

private:
    sqlite3* conn_;
    std::optional<int64_t> restore_;
};

// The open transaction of one batch; begun again when SQLite ends it itself
// (after an I/O error, say), so the rest of the batch can still go in.
class BatchTransaction {
public:
    explicit BatchTransaction(sqlite3* conn) : conn_(conn) {}
    Status begin() {
        tx_.reset();
        auto tx = sqlite::Transaction::begin(conn_);
        if (!tx.ok()) return tx.take_error();
        tx_.emplace(std::move(*tx));
        return {};
    }
    // True when SQLite rolled the transaction back on its own.
    bool lost() const { return sqlite3_get_autocommit(conn_) != 0; }
    Status commit() { return tx_->commit(); }

private:
    sqlite3* conn_;
    std::optional<sqlite::Transaction> tx_;
};

class Import {
public:
    Import(Database& db, int64_t company_id) : db_(db), company_id_(company_id) {}

    void ledgers(const std::vector<std::string_view>& elements);
    void stock_items(const std::vector<std::string_view>& elements);
    void vouchers(const std::vector<std::string_view>& elements);

    std::size_t masters() const { return masters_; }
    std::size_t created() const { return created_; }
    const std::optional<std::string>& last_failure() const { return last_failure_; }
    // The books were replaced part way: nothing more was written.
    bool books_replaced() const { return replaced_; }

private:
    // A voucher read from the document, ready to post, or passed over with
    // the failure met while reading it (a date that is not one).
    struct Pending {
        Voucher voucher;  // masters named, not yet looked up
        bool numbered = true;
        bool postable = true;  // false: passed over, kept only for its failure
        std::optional<std::string> failure;
    };

    Pending read_voucher(std::string_view el);
    // Inside a hold of the lock: true while these are the books the import
    // began on.
    bool same_books();
    // Looks up (or makes) the masters the voucher names, inside its
    // savepoint; the failure when a name does not resolve.
    std::optional<std::string> resolve(Pending& p);
    // The ids looked up since the voucher's savepoint began are forgotten
    // when it is rolled back (the masters it made went with it); all of them
    // when the batch's transaction is lost.
    void forget_voucher_ids();
    void forget_all_ids();
    Result<int64_t> ledger_id(const std::string& name, bool is_debit);
    Result<int64_t> stock_item_id(const std::string& name, double rate);
    void post(std::vector<Pending>& batch);

    template <class Master, class WriteOne>
    void write_masters(const std::vector<Master>& masters, const char* what, WriteOne&& write_one);

    Database& db_;
    int64_t company_id_;
    std::size_t masters_ = 0;
    std::size_t created_ = 0;
    std::size_t next_number_ = 1;
    std::optional<std::string> last_failure_;
    std::optional<std::uint64_t> generation_;  // of the books, at the first hold
    bool replaced_ = false;
    // Good only while the books' generation is `generation_`.
    std::unordered_map<std::string, int64_t> ledger_ids_;
    std::unordered_map<std::string, int64_t> item_ids_;
    std::vector<std::string> voucher_ledger_keys_, voucher_item_keys_;
};

void Import::forget_voucher_ids() {
    for (const auto& k : voucher_ledger_keys_) ledger_ids_.erase(k);
    for (const auto& k : voucher_item_keys_) item_ids_.erase(k);
    voucher_ledger_keys_.clear();
    voucher_item_keys_.clear();
}

void Import::forget_all_ids() {
    ledger_ids_.clear();
    item_ids_.clear();
    voucher_ledger_keys_.clear();
    voucher_item_keys_.clear();
}

bool Import::same_books() {
    if (replaced_) return false;
    const std::uint64_t now = db_.generation();
    if (!generation_) generation_ = now;
    if (*generation_ == now) return true;
    replaced_ = true;
    return false;
}

// Runs write_one(conn, master) for each master, a batch per transaction.
// write_one returns the failure text of a master that was not written.
template <class Master, class WriteOne>
void Import::write_masters(const std::vector<Master>& masters, const char* what, WriteOne&& write_one) {
    for (std::size_t first = 0; first < masters.size() && !replaced_; first += kMasterBatch) {
        const std::size_t last = std::min(masters.size(), first + kMasterBatch);
        db_.with_connection([&](sqlite3* conn) {
            if (!same_books()) return;
            MemoryTempStore memory_journals(conn);
            BatchTransaction tx(conn);
            if (Status b = tx.begin(); !b.ok()) {
                last_failure_ = b.error();
                return;
            }
            std::size_t written = 0;
            for (std::size_t i = first; i < last; ++i) {
                Status s = write_one(conn, masters[i]);
                if (s.ok()) {
                    ++written;
                    continue;
                }
                last_failure_ = std::string("Failed to import ") + what + " '" + masters[i].name + "': " + s.error();
                if (tx.lost()) {
                    // What this batch wrote so far went with the transaction.
                    written = 0;
                    if (Status b = tx.begin(); !b.ok()) {
                        last_failure_ = b.error();
                        return;
                    }
                }
            }
            if (Status c = tx.commit(); !c.ok()) {
                last_failure_ = c.error();
                return;
            }
            masters_ += written;
        });
    }
}

void Import::ledgers(const std::vector<std::string_view>& elements) {
    std::vector<LedgerMaster> masters;
    for (std::string_view el : elements) {
        if (auto m = read_ledger(el)) masters.push_back(std::move(*m));
    }
    write_masters(masters, "ledger", [this](sqlite3* conn, const LedgerMaster& m) -> Status {
        if (auto refused = db_detail::check_name("NAME", m.name); !refused.ok()) return refused;
        auto opening = db_detail::check_amount("OPENINGBALANCE", m.opening);
        if (!opening.ok()) return opening.take_error();
        // A ledger without a parent is a party owed to us; an unknown or
        // unreadable group files it where the books file any master whose
        // group is missing (group 1 for company 1).
        Result<int64_t> group = fail("no group");
        if (m.parent) {
            group = sqlite::query_int64(
                conn, "SELECT id FROM account_groups WHERE company_id = ?1 AND LOWER(name) = LOWER(?2)",
                company_id_, *m.parent);
        } else if (auto debtors = db_detail::group_with_role(conn, company_id_, GroupRole::SundryDebtors);
                   debtors.ok() && *debtors) {
            group = **debtors;
        }
        if (!group.ok()) group = db_detail::fallback_group_id(conn, company_id_);
        const int64_t group_id = group.ok() ? *group : 1;
        auto existing = sqlite::query_int64(
            conn, "SELECT id FROM ledgers WHERE company_id = ?1 AND LOWER(name) = LOWER(?2)", company_id_,
            m.name);
        if (existing.ok()) {
            auto st = sqlite::Statement::prepare(
                conn,
                "UPDATE ledgers SET group_id = ?1, opening_balance = ?2, is_debit = ?3, "
                "gstin = COALESCE(?4, gstin), state = COALESCE(?5, state) WHERE id = ?6");
            if (!st.ok()) return st.take_error();
            st->bind_all(group_id, *opening, m.is_debit, m.gstin, m.state, *existing);
            return st->run();
        }
        auto st = sqlite::Statement::prepare(
            conn,
            "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit, gstin, state, "
            "registration_type) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'Regular')");
        if (!st.ok()) return st.take_error();
        st->bind_all(company_id_, m.name, group_id, *opening, m.is_debit, m.gstin, m.state);
        return st->run();
    });
}

void Import::stock_items(const std::vector<std::string_view>& elements) {
    std::vector<StockItemMaster> masters;
    for (std::string_view el : elements) {
        if (auto m = read_stock_item(el)) masters.push_back(std::move(*m));
    }
    write_masters(masters, "stock item", [this](sqlite3* conn, const StockItemMaster& m) -> Status {
        if (auto refused = db_detail::check_name("NAME", m.name); !refused.ok()) return refused;
        if (auto refused = db_detail::check_figure("OPENINGBALANCE", m.quantity); !refused.ok()) return refused;
        auto rate = db_detail::check_amount("OPENINGRATE", m.rate);
        if (!rate.ok()) return rate.take_error();
        auto value = db_detail::check_amount("OPENINGVALUE", m.value);
        if (!value.ok()) return value.take_error();
        if (auto refused = db_detail::check_figure("GSTRATE", m.gst_rate); !refused.ok()) return refused;
        static constexpr const char* kUnitLookup =
            "SELECT id FROM units WHERE company_id = ?1 AND LOWER(symbol) = LOWER(?2)";
        auto unit = sqlite::query_int64(conn, kUnitLookup, company_id_, m.unit);
        if (!unit.ok()) {
            // Create the unit when missing, then look it up again: the row id
            // of the last insert belongs to some other row when the insert was
            // ignored, so it must never be taken here.
            if (auto ins = sqlite::Statement::prepare(
                    conn,
                    "INSERT OR IGNORE INTO units (company_id, symbol, formal_name, decimal_places) "
                    "VALUES (?1, ?2, ?2, 2)");
                ins.ok()) {
                ins->bind_all(company_id_, m.unit);
                (void)ins->run();
            }
            unit = sqlite::query_int64(conn, kUnitLookup, company_id_, m.unit);
        }
        if (!unit.ok()) unit = db_detail::fallback_unit_id(conn, company_id_);
        const int64_t unit_id = unit.ok() ? *unit : 1;
        auto existing = sqlite::query_int64(
            conn, "SELECT id FROM stock_items WHERE company_id = ?1 AND LOWER(name) = LOWER(?2)", company_id_,
            m.name);
        if (existing.ok()) {
            auto st = sqlite::Statement::prepare(
                conn,
                "UPDATE stock_items SET unit_id = ?1, opening_qty = ?2, opening_rate = ?3, opening_val = ?4, "
                "gst_rate = ?5, hsn_sac = ?6 WHERE id = ?7");
            if (!st.ok()) return st.take_error();
            st->bind_all(unit_id, m.quantity, *rate, *value, m.gst_rate, m.hsn, *existing);
            return st->run();
        }
        auto st = sqlite::Statement::prepare(
            conn,
            "INSERT INTO stock_items (company_id, name, unit_id, hsn_sac, taxability, gst_rate, opening_qty, "
            "opening_rate, opening_val) VALUES (?1, ?2, ?3, ?4, 'Taxable', ?5, ?6, ?7, ?8)");
        if (!st.ok()) return st.take_error();
        st->bind_all(company_id_, m.name, unit_id, m.hsn, m.gst_rate, m.quantity, *rate, *value);
        return st->run();
    });
}

Result<int64_t> Import::ledger_id(const std::string& name, bool is_debit) {
    std::string key = lookup_key(name);
    if (auto it = ledger_ids_.find(key); it != ledger_ids_.end()) return it->second;
    auto id = db_.get_or_create_ledger_held(company_id_, name, is_debit);
    if (id.ok()) {
        voucher_ledger_keys_.push_back(key);
        ledger_ids_.emplace(std::move(key), *id);
    }
    return id;
}

Result<int64_t> Import::stock_item_id(const std::string& name, double rate) {
    std::string key = lookup_key(name);
    if (auto it = item_ids_.find(key); it != item_ids_.end()) return it->second;
    auto id = db_.get_or_create_stock_item_held(company_id_, name, rate);
    if (id.ok()) {
        voucher_item_keys_.push_back(key);
        item_ids_.emplace(std::move(key), *id);
    }
    return id;
}

// How a failure names the voucher it is about.
std::string describe(const Voucher& v) {
    return "'" + v.voucher_type + (v.voucher_number.empty() ? std::string() : " " + v.voucher_number) + "'";
}

Import::Pending Import::read_voucher(std::string_view el) {
    Pending p;
    Voucher& v = p.voucher;
    v.company_id = company_id_;
    if (auto t = extract_tag(el, "VOUCHERTYPENAME")) {
        v.voucher_type = std::move(*t);
    } else {
        v.voucher_type = extract_tag(el, "VCHTYPE").value_or("Journal");
    }
    if (auto n = extract_tag(el, "VOUCHERNUMBER")) {
        v.voucher_number = std::move(*n);
    } else {
        p.numbered = false;  // numbered when posted, so the number is free then
    }
    // A voucher without a readable date is refused: no day stands in for it.
    const auto date_text = extract_tag(el, "DATE");
    const auto date = date_text ? tally_xml::convert_date(*date_text) : std::nullopt;
    if (date) {
        v.date = *date;
    } else {
        p.postable = false;
        p.failure = date_text ? "Voucher " + describe(v) + ": DATE '" + *date_text + "' is not a real date"
                              : "Voucher " + describe(v) + ": DATE is missing";
        return p;
    }

    v.party_ledger_name = extract_tag(el, "PARTYLEDGERNAME");
    v.narration = extract_tag(el, "NARRATION");

    const std::string_view entry_kind = tally_xml::contains_nocase(el, "<allledgerentries.list")
                                            ? "allledgerentries.list"
                                            : "ledgerentries.list";
    for (std::string_view text : tally_xml::scan_list_entries(el, entry_kind)) {
        auto name = extract_tag(text, "LEDGERNAME");
        if (!name) continue;
        const double amount = parse_plain(extract_tag(text, "AMOUNT"), "0").value_or(0.0);
        bool is_debit = amount < 0.0;
        if (auto flag = extract_tag(text, "ISDEEMEDPOSITIVE")) {
            if (equals_nocase(*flag, "no")) is_debit = false;
            if (equals_nocase(*flag, "yes")) is_debit = true;
        }
        VoucherEntry e;
        e.ledger_name = std::move(*name);
        e.amount = std::fabs(amount);
        e.is_debit = is_debit;
        e.bill_ref_type = extract_tag(text, "BILLTYPE").value_or("On Account");
        e.bill_ref_no = extract_tag(text, "NAME");
        v.entries.push_back(std::move(e));
    }
    if (v.entries.empty()) {
        p.postable = false;
        return p;
    }

    const std::string_view item_kind = tally_xml::contains_nocase(el, "<allinventoryentries.list")
                                           ? "allinventoryentries.list"
                                           : "inventoryentries.list";
    for (std::string_view text : tally_xml::scan_list_entries(el, item_kind)) {
        auto name = extract_tag(text, "STOCKITEMNAME");
        if (!name) continue;
        auto qty_field = extract_tag(text, "ACTUALQTY");
        if (!qty_field) qty_field = extract_tag(text, "BILLEDQTY");
        const double quantity = std::fabs(parse_first_word(qty_field, "1").value_or(1.0));
        const double rate = std::fabs(parse_before_slash(extract_tag(text, "RATE"), "0").value_or(0.0));
        const double amount =
            std::fabs(parse_plain(extract_tag(text, "AMOUNT"), "0").value_or(value_of(quantity, rate)));
        InventoryEntry line;
        line.item_name = std::move(*name);
        line.quantity = quantity;
        line.rate = rate;
        line.amount = amount;
        line.discount_pct = 0.0;
        line.gst_rate = 18.0;
        v.inventory.push_back(std::move(line));
    }
    return p;
}

// Looks up (or makes) the masters that the voucher names. A name that does
// not resolve refuses the whole voucher: posting it without that line would
// book something other than the document says.
std::optional<std::string> Import::resolve(Pending& p) {
    Voucher& v = p.voucher;
    if (v.party_ledger_name) {
        auto id = ledger_id(*v.party_ledger_name, true);
        if (!id.ok()) return "Failed to resolve party ledger '" + *v.party_ledger_name + "': " + id.error();
        v.party_ledger_id = *id;
    }
    Money debit_total;
    for (VoucherEntry& e : v.entries) {
        auto id = ledger_id(*e.ledger_name, e.is_debit);
        if (!id.ok()) return "Failed to resolve ledger '" + *e.ledger_name + "': " + id.error();
        e.ledger_id = *id;
        // The voucher's value is what its debit side carries (a purchase's
        // goods and its tax together), not its largest single leg.
        if (e.is_debit) debit_total += Money::from_rupees(e.amount);
    }
    for (InventoryEntry& line : v.inventory) {
        auto id = stock_item_id(*line.item_name, line.rate);
        if (!id.ok()) return "Failed to resolve stock item '" + *line.item_name + "': " + id.error();
        line.stock_item_id = *id;
    }
    v.total_amount = debit_total.is_zero() ? v.entries.front().amount : debit_total.rupees();
    v.is_invoice = !v.inventory.empty();
    return std::nullopt;
}

// Looks up the batch's masters and posts it under one hold of the lock, in
// one transaction, each voucher inside its own savepoint together with the
// masters it makes, so a refused voucher leaves nothing behind.
void Import::post(std::vector<Pending>& batch) {
    std::vector<std::optional<std::string>> failures(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) failures[i] = batch[i].failure;

    static constexpr const char* kNumberTaken =
        "SELECT 1 FROM vouchers WHERE company_id = ?1 AND voucher_type = ?2 AND voucher_number = ?3";
    db_.with_connection([&](sqlite3* conn) {
        if (!same_books()) return;
        // Nothing of the batch went in: every voucher of it carries the cause.
        auto fail_all = [&](const std::string& message) {
            forget_all_ids();
            for (std::size_t i = 0; i < batch.size(); ++i)
                if (batch[i].postable) failures[i] = message;
        };
        MemoryTempStore memory_journals(conn);
        BatchTransaction tx(conn);
        if (Status b = tx.begin(); !b.ok()) return fail_all(b.error());

        std::size_t stored = 0;
        std::size_t next_number = next_number_;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (!batch[i].postable) continue;
            Voucher& v = batch[i].voucher;
            std::size_t number = 0;
            if (!batch[i].numbered) {
                // "IMP-" numbers go on from what this call has stored, and
                // skip any that the company already uses for the type, so a
                // second document without numbers does not clash with the first.
                number = std::max(next_number, created_ + stored + 1);
                for (;; ++number) {
                    v.voucher_number = "IMP-" + std::to_string(number);
                    auto taken = sqlite::query_int64(conn, kNumberTaken, company_id_, v.voucher_type,
                                                     v.voucher_number);
                    if (!taken.ok()) break;  // no row: the number is free
                }
            }
            if (Status sp = sqlite::exec(conn, "SAVEPOINT tally_voucher"); !sp.ok()) {
                return fail_all(sp.error());  // the open transaction is rolled back
            }
            voucher_ledger_keys_.clear();
            voucher_item_keys_.clear();
            const auto refusal = resolve(batch[i]);
            auto id = refusal ? Result<int64_t>(fail(*refusal)) : Database::create_voucher_in_transaction(conn, v);
            if (id.ok()) {
                (void)sqlite::exec(conn, "RELEASE tally_voucher");
                ++stored;
                if (!batch[i].numbered) next_number = number + 1;
                continue;
            }
            failures[i] = id.error();
            if (!batch[i].numbered) next_number = number;  // left to the next voucher
            if (tx.lost()) {
                // The batch's earlier vouchers, and every master made for
                // them, went with the transaction.
                forget_all_ids();
                for (std::size_t k = 0; k < i; ++k) {
                    if (batch[k].postable && !failures[k]) failures[k] = id.error();
                }
                stored = 0;
                if (Status b = tx.begin(); !b.ok()) return fail_all(b.error());
                continue;
            }
            forget_voucher_ids();
            (void)sqlite::exec(conn, "ROLLBACK TO tally_voucher");
            (void)sqlite::exec(conn, "RELEASE tally_voucher");
        }
        if (Status c = tx.commit(); !c.ok()) return fail_all(c.error());
        created_ += stored;
        next_number_ = next_number;
    });

    for (auto& f : failures) {
        if (f) last_failure_ = std::move(f);
    }
}

void Import::vouchers(const std::vector<std::string_view>& elements) {
    std::vector<Pending> batch;
    batch.reserve(kVoucherBatch);
    for (std::string_view el : elements) {
        if (replaced_) return;
        Pending p = read_voucher(el);
        // A voucher passed over for want of entries still leaves the failure
        // met while reading it, in document order.
        if (p.postable || p.failure) batch.push_back(std::move(p));
        if (batch.size() == kVoucherBatch) {
            post(batch);
            batch.clear();
        }
    }
    if (!batch.empty() && !replaced_) post(batch);
}

}  // namespace

Result<std::size_t> TallyXmlEngine::import_tally_xml(Database& db, int64_t company_id, std::string_view xml) {
    const std::string_view doc = tally_xml::prepare_document(xml);
    Import run(db, company_id);
    run.ledgers(tally_xml::scan_elements(doc, "ledger").elements);
    run.stock_items(tally_xml::scan_elements(doc, "stockitem").elements);
    const auto vouchers = tally_xml::scan_elements(doc, "voucher");
    run.vouchers(vouchers.elements);

    if (run.books_replaced()) {
        return fail("The books were replaced (by a restore, a reset or a year-end rollover) while this document "
                    "was being imported. The import stopped: " +
                    std::to_string(run.created()) + " voucher(s) and " + std::to_string(run.masters()) +
                    " master(s) had been posted, into the books that were replaced; nothing was written into "
                    "the books now open. Import the document again if it is still wanted.");
    }
    if (run.created() > 0) return run.created() + run.masters();
    if (run.masters() > 0) return run.masters();
    // Nothing at all went in: say why, and never claim an import.
    if (run.last_failure()) return fail(*run.last_failure());
    if (vouchers.start_markers == 0) {
        return fail(
            "No <VOUCHER>, <LEDGER>, or <STOCKITEM> elements found in XML payload. Please verify that this "
            "is a valid XML file.");
    }
    return fail("All vouchers in XML were rejected (duplicate numbers or constraint violation)");
}

}  // namespace zelvora
