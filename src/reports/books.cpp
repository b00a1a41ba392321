/*
 * Reads one company's ledgers, stock items and group totals from SQLite for the reports. The group
 * tree is loaded before the ledgers, since each ledger gets its heading by climbing that tree; a
 * second query then adds the year's debits and credits to the ledgers already read. The later
 * functions leave the summing to SQL, over a set of group ids passed as a JSON array. A database
 * error ends a read and is returned, but an unreadable opening balance is only noted in the book.
 */
#include "reports/books.h"

#include <array>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "models/money.h"
#include "db/sqlite.h"

namespace zelvora::reports_detail {

namespace {

struct RecognisedName {
    std::string_view name;
    Heading heading;
};

// Shorthand for a heading with both flags off; the three table rows that set a flag spell the
// Heading out in full.
constexpr Heading head(Head h) { return Heading{h, false, false}; }

// The seeded (and a few conventional) group names, matched exactly.
const std::array<RecognisedName, 30> kRecognised{{
    {"Capital Account", head(Head::Capital)},
    {"Reserves & Surplus", head(Head::Capital)},
    {"Loans (Liability)", head(Head::Loans)},
    {"Secured Loans", head(Head::Loans)},
    {"Unsecured Loans", head(Head::Loans)},
    {"Bank OD A/c", Heading{Head::Loans, false, true}},
    {"Current Liabilities", head(Head::CurrentLiabilities)},
    {"Duties & Taxes", head(Head::CurrentLiabilities)},
    {"Provisions", head(Head::CurrentLiabilities)},
    {"Sundry Creditors", head(Head::CurrentLiabilities)},
    {"Fixed Assets", head(Head::FixedAssets)},
    {"Plant & Machinery", head(Head::FixedAssets)},
    {"Furniture & Fixtures", head(Head::FixedAssets)},
    {"Vehicles", head(Head::FixedAssets)},
    {"Investments", head(Head::Investments)},
    {"Current Assets", head(Head::CurrentAssets)},
    {"Deposits (Asset)", head(Head::CurrentAssets)},
    {"Loans & Advances (Asset)", head(Head::CurrentAssets)},
    {"Sundry Debtors", head(Head::CurrentAssets)},
    {"Cash-in-Hand", Heading{Head::CurrentAssets, true, false}},
    {"Bank Accounts", Heading{Head::CurrentAssets, true, false}},
    {"Branch / Suspense", head(Head::EitherSide)},
    {"Stock-in-Hand", head(Head::Stock)},
    {"Stock-in-hand", head(Head::Stock)},
    {"Sales Accounts", head(Head::Sales)},
    {"Purchase Accounts", head(Head::Purchases)},
    {"Direct Expenses", head(Head::DirectExpenses)},
    {"Direct Incomes", head(Head::DirectIncomes)},
    {"Indirect Expenses", head(Head::IndirectExpenses)},
    {"Indirect Incomes", head(Head::IndirectIncomes)},
}};

// The financial-year filter: on or after the company's year start, no
// upper bound; no company row lets no voucher pass.
#define FY_START "(SELECT financial_year_from FROM companies WHERE id = ?1)"

// These are macros so that they can be pasted into the SQL literals below. A credit note counts as
// goods coming in and a debit note as goods going out. No type is in both lists, so a line adds to
// one side at most, and a voucher type in neither list moves no stock.
#define INWARD_TYPES "'Purchase', 'Receipt Note', 'Credit Note', 'Rejections In', 'Material In'"
#define OUTWARD_TYPES "'Sales', 'Delivery Note', 'Debit Note', 'Rejections Out', 'Material Out'"

}  // namespace

// The comparison is exact and case-sensitive, which is why the table holds both "Stock-in-Hand"
// and "Stock-in-hand". Nothing is returned for other names, and heading_of takes that as a sign to
// look further up.
std::optional<Heading> recognise_group(std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (const auto& r : kRecognised)
        if (r.name == name) return r.heading;
    return std::nullopt;
}

// Groups may be added in any order, since a parent is looked up only when a heading is asked for.
// Adding an id again replaces the earlier node.
void GroupTree::add(int64_t id, std::string name, std::optional<int64_t> parent) {
    nodes_[id] = Node{std::move(name), parent};
}

// Climbs from the group towards the root, and the nearest recognised name wins. A group "North"
// under "Sundry Debtors" under "Current Assets" takes its heading from "Sundry Debtors". If no
// name on the way is recognised, the default Heading is returned.
Heading GroupTree::heading_of(int64_t group_id, std::string_view own_name) const {
    auto it = nodes_.find(group_id);
    // The ledger query joins groups by id alone while the tree holds a single company's groups, so
    // a ledger's group can be absent here; its own name is then all there is to go by.
    if (it == nodes_.end()) return recognise_group(own_name).value_or(Heading{});
    std::unordered_set<int64_t> seen;
    // Remembering the ids already visited ends the climb when parent links form a loop. A parent
    // that is not in the tree ends it too.
    while (it != nodes_.end() && seen.insert(it->first).second) {
        if (auto h = recognise_group(it->second.name)) return *h;
        if (!it->second.parent) break;
        it = nodes_.find(*it->second.parent);
    }
    return Heading{};
}

// Stops at the first row that cannot be read, so a tree that is returned holds all of the
// company's groups.
Result<GroupTree> read_group_tree(sqlite3* db, int64_t company_id) {
    auto q = sqlite::Statement::prepare(db, "SELECT id, name, parent_id FROM account_groups WHERE company_id = ?1");
    if (!q) return q.take_error();
    q->bind_all(company_id);
    GroupTree tree;
    for (;;) {
        auto more = q->step();
        if (!more) return more.take_error();
        if (!*more) break;
        int64_t id = 0;
        std::string name;
        std::optional<int64_t> parent;
        sqlite::RowReader r(*q);
        r >> id >> name >> parent;
        if (!r.ok()) return r.status().take_error();
        tree.add(id, std::move(name), parent);
    }
    return tree;
}

// Works in two passes. The first creates a LedgerBalance for each ledger with its opening and
// heading and adds up the opening totals by side; the second fills in the year's movement. The
// ledgers keep the query's order: group nature, group name, ledger name.
Result<LedgerBook> read_ledger_book(sqlite3* db, int64_t company_id) {
    LedgerBook book;
    auto groups = read_group_tree(db, company_id);
    if (!groups) return groups.take_error();
    book.groups = std::move(*groups);

    auto lq = sqlite::Statement::prepare(db,
        "SELECT l.id, l.name, g.name, l.group_id, l.opening_balance, l.is_debit "
        "FROM ledgers l JOIN account_groups g ON g.id = l.group_id "
        "WHERE l.company_id = ?1 ORDER BY g.nature, g.name, l.name");
    if (!lq) return lq.take_error();
    lq->bind_all(company_id);
    // Maps a ledger's id to its position in book.ledgers. A position stays valid while the vector
    // grows, where a pointer might not.
    std::unordered_map<int64_t, size_t> index;
    for (;;) {
        auto more = lq->step();
        if (!more) return more.take_error();
        if (!*more) break;
        LedgerBalance l;
        int64_t group_id = 0;
        sqlite::RowReader r(*lq);
        r >> l.id >> l.name >> l.group_name >> group_id;
        if (!r.ok()) return r.status().take_error();
        // Opening amount and side, each read for itself: a side that cannot
        // be read counts as credit, as a sum over "is_debit = 1" would.
        sqlite::RowReader amount(*lq, 4);
        amount >> l.opening;
        sqlite::RowReader side(*lq, 5);
        int64_t is_debit = 0;
        side >> is_debit;
        // An unreadable amount counts as zero, so the ledger still appears and the opening totals
        // stay usable.
        if (!amount.ok()) l.opening = 0.0;
        // Only the first problem is kept, and within a ledger the amount's comes before the
        // side's. The read goes on, so the caller has to look at this field to learn of it.
        if (!book.unreadable_opening) {
            if (!amount.ok()) book.unreadable_opening = amount.status().take_error();
            else if (!side.ok()) book.unreadable_opening = side.status().take_error();
        }
        l.opening_debit = side.ok() && is_debit != 0;
        l.heading = book.groups.heading_of(group_id, l.group_name);
        (l.opening_debit ? book.debit_openings : book.credit_openings) += l.opening;
        // The size before the push is the position the new ledger is about to take.
        index.emplace(l.id, book.ledgers.size());
        book.ledgers.push_back(std::move(l));
    }

    // TOTAL gives 0.0 where SUM would give null. A ledger without entries since the year's start
    // yields no row and keeps the year figures its LedgerBalance was created with.
    auto mq = sqlite::Statement::prepare(db,
        "SELECT e.ledger_id, "
        "TOTAL(CASE WHEN e.is_debit = 1 THEN e.amount ELSE 0.0 END), "
        "TOTAL(CASE WHEN e.is_debit = 0 THEN e.amount ELSE 0.0 END) "
        "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
        "WHERE v.company_id = ?1 AND v.date >= " FY_START " GROUP BY e.ledger_id");
    if (!mq) return mq.take_error();
    mq->bind_all(company_id);
    for (;;) {
        auto more = mq->step();
        if (!more) return more.take_error();
        if (!*more) break;
        int64_t ledger_id = 0;
        double debit = 0, credit = 0;
        sqlite::RowReader r(*mq);
        r >> ledger_id >> debit >> credit;
        if (!r.ok()) return r.status().take_error();
        auto it = index.find(ledger_id);
        // Entries can point to a ledger the first query did not return, such as one of another
        // company; they are left out.
        if (it == index.end()) continue;
        book.ledgers[it->second].year_debit = debit;
        book.ledgers[it->second].year_credit = credit;
    }
    return book;
}

// The outward quantity takes no part, so issuing stock does not change the rate.
double ItemValuation::rate() const {
    return weighted_average_rate(opening_qty, opening_rate, opening_val, inward_qty, inward_amount);
}

// Never below zero: 10 opening, 5 in and 4 out leave 11, while 18 out would give -3 and is
// reported as 0.
double ItemValuation::closing_qty() const {
    double q = opening_qty + inward_qty - outward_qty;
    return q > 0 ? q : 0.0;
}

// NOT INDEXED and CROSS JOIN are what hold SQLite to that plan, since it keeps cross-joined tables
// in the order written. The outer LEFT JOIN keeps items that did not move, and COALESCE turns
// their missing sums into zeros. A CASE without a match gives null, which TOTAL skips, so one pass
// can fill all three sums.
Result<std::vector<ItemValuation>> read_item_valuations(sqlite3* db, int64_t company_id) {
    // The year's lines are summed in one sequential pass over the item
    // lines, each voucher found by its key; walking the lines in item order
    // through the item index would cost a random read per line.
    auto q = sqlite::Statement::prepare(db,
        "SELECT s.name, COALESCE(s.hsn_sac, ''), u.symbol, s.opening_qty, s.opening_rate, s.opening_val, "
        "COALESCE(m.qi, 0.0), COALESCE(m.ai, 0.0), COALESCE(m.qo, 0.0) "
        "FROM stock_items s LEFT JOIN units u ON u.id = s.unit_id "
        "LEFT JOIN (SELECT ie.stock_item_id AS item_id, "
        "  TOTAL(CASE WHEN v.voucher_type IN (" INWARD_TYPES ") THEN ie.quantity END) AS qi, "
        "  TOTAL(CASE WHEN v.voucher_type IN (" INWARD_TYPES ") THEN ie.amount END) AS ai, "
        "  TOTAL(CASE WHEN v.voucher_type IN (" OUTWARD_TYPES ") THEN ie.quantity END) AS qo "
        "  FROM inventory_entries ie NOT INDEXED CROSS JOIN vouchers v ON v.id = ie.voucher_id "
        "  WHERE v.company_id = ?1 AND v.date >= " FY_START
        "  AND v.voucher_type IN (" INWARD_TYPES ", " OUTWARD_TYPES ") "
        "  GROUP BY ie.stock_item_id) m ON m.item_id = s.id "
        "WHERE s.company_id = ?1 ORDER BY s.name");
    if (!q) return q.take_error();
    q->bind_all(company_id);
    std::vector<ItemValuation> items;
    for (;;) {
        auto more = q->step();
        if (!more) return more.take_error();
        if (!*more) break;
        ItemValuation item;
        // The unit's symbol is required, so it is null only when the unit
        // row is missing.
        sqlite::RowReader r(*q);
        // The fields are read by position, so this order must follow the SELECT list exactly.
        r >> item.name >> item.hsn_sac >> item.unit >> item.opening_qty >> item.opening_rate >> item.opening_val >>
            item.inward_qty >> item.inward_amount >> item.outward_qty;
        if (!r.ok()) return r.status().take_error();
        items.push_back(std::move(item));
    }
    return items;
}

// Builds the JSON array that json_each unpacks in the queries below, so one bound parameter
// carries any number of ids. Ids 4 and 7 give "[4,7]"; no ids give "[]", which matches no group
// and makes the totals 0.
std::string id_list(const std::vector<int64_t>& ids) {
    std::string out = "[";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(ids[i]);
    }
    out += ']';
    return out;
}

namespace {

// The statement passed in must take the company as ?1 and the id list as ?2, and must select a
// single numeric column.
Result<double> single_number(sqlite3* db, const char* sql, int64_t company_id,
                             const std::string& ids) {
    auto q = sqlite::Statement::prepare(db, sql);
    if (!q) return q.take_error();
    q->bind_all(company_id, ids);
    return sqlite::query_one<double>(*q, [](sqlite::RowReader& r) {
        double v = 0;
        r >> v;
        return v;
    });
}

}  // namespace

// Adds openings and voucher entries with debits positive and credits negative: a debit opening of
// 100 with entries of 40 debit and 25 credit gives 115. There is no date filter, so entries from
// before the financial year count too, unlike in read_year_movement.
Result<double> read_ledger_group_total(sqlite3* db, int64_t company_id,
                                       const std::vector<int64_t>& group_ids) {
    return single_number(db,
        "SELECT "
        "(SELECT TOTAL(CASE WHEN l.is_debit = 1 THEN l.opening_balance ELSE -l.opening_balance END) "
        "   FROM ledgers l WHERE l.company_id = ?1 "
        "   AND l.group_id IN (SELECT value FROM json_each(?2))) + "
        "(SELECT TOTAL(CASE WHEN e.is_debit = 1 THEN e.amount ELSE -e.amount END) "
        "   FROM ledgers l CROSS JOIN voucher_entries e ON e.ledger_id = l.id "
        "   CROSS JOIN vouchers v ON v.id = e.voucher_id "
        "   WHERE l.company_id = ?1 AND v.company_id = ?1 "
        "   AND l.group_id IN (SELECT value FROM json_each(?2)))",
        company_id, id_list(group_ids));
}

// Nets the openings of all the groups' ledgers into one figure: 500 debit and 200 credit give 300,
// and a negative result means credit outweighs debit.
Result<double> read_signed_openings(sqlite3* db, int64_t company_id,
                                    const std::vector<int64_t>& group_ids) {
    return single_number(db,
        "SELECT TOTAL(CASE WHEN is_debit = 1 THEN opening_balance ELSE -opening_balance END) "
        "FROM ledgers WHERE company_id = ?1 AND group_id IN (SELECT value FROM json_each(?2))",
        company_id, id_list(group_ids));
}

// Keeps the two sides apart instead of netting them and counts only vouchers from the year's start
// on. The company is checked on both the ledger and the voucher, so an entry that links two
// companies is left out.
Result<Movement> read_year_movement(sqlite3* db, int64_t company_id,
                                    const std::vector<int64_t>& group_ids) {
    auto q = sqlite::Statement::prepare(db,
        "SELECT TOTAL(CASE WHEN e.is_debit = 1 THEN e.amount ELSE 0.0 END), "
        "TOTAL(CASE WHEN e.is_debit = 0 THEN e.amount ELSE 0.0 END) "
        "FROM ledgers l JOIN voucher_entries e ON e.ledger_id = l.id "
        "JOIN vouchers v ON v.id = e.voucher_id "
        "WHERE l.company_id = ?1 AND l.group_id IN (SELECT value FROM json_each(?2)) "
        "AND v.company_id = ?1 AND v.date >= " FY_START);
    if (!q) return q.take_error();
    q->bind_all(company_id, id_list(group_ids));
    return sqlite::query_one<Movement>(*q, [](sqlite::RowReader& r) {
        Movement m;
        r >> m.debit >> m.credit;
        return m;
    });
}

// Expects a value already rounded to two places. Rounding again, not truncating, absorbs binary
// error: 19.99 * 100 comes out just below 1999, and a plain cast would give 1998.
int64_t to_paise(double rounded) { return std::llround(rounded * 100.0); }

// Negative zero compares equal to 0.0, so this swaps it for plain zero and keeps a stray minus
// sign out of printed figures.
double money(double value) {
    double r = round2(value);
    return r == 0.0 ? 0.0 : r;
}

}  // namespace zelvora::reports_detail
