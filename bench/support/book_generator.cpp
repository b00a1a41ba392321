/*
 * Fills company 1 of an open database with made-up ledgers, stock items and vouchers, writing rows
 * directly with prepared SQL. One transaction covers it all: the masters go in first and leave
 * their ids in lists, then each voucher draws from those lists, builds balanced legs in memory and
 * is written as a head, its entries, its item lines and an audit row. Parties remember their
 * newest unpaid bill, so later receipts and payments can refer to it. The choices come from one
 * seeded random sequence, so the same shape and count give the same books with the same standard
 * library.
 */
#include "support/book_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "db/sqlite.h"
#include "models/money.h"

namespace zelvora::bench {

namespace {

using sqlite::Statement;

// open_bill and open_amount go together: voucher_rows sets both after a Sales or Purchase,
// replacing an older bill, and settle empties open_bill once a voucher has referred to it. The
// amount means nothing while open_bill is empty.
struct Party {
    Party(int64_t id_, bool local_, std::string state_) : id(id_), local(local_), state(std::move(state_)) {}
    int64_t id;
    bool local;  // same state as the company: CGST and SGST, else IGST
    std::string state;
    std::string open_bill;  // the newest bill not yet paid, if any
    double open_amount = 0;
};

// The rate is in rupees and the gst in percent. trade() derives both selling and buying prices
// from this one rate.
struct Item {
    int64_t id;
    double rate;
    double gst;
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
std::string date_of(int64_t days) {
    // Moves day 0 to 1 March of year 0, so that a leap day falls at the very end of a counted
    // year. Day 0 becomes 719468, which is era 4, year 369 of the era and day 306 of that year: 1
    // January of 1970 once the year is moved up below.
    days += 719468;
    // 146097 is the number of days in 400 Gregorian years. Integer division rounds towards zero,
    // so negative days are shifted first to make it round down.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    if (m <= 2) ++y;
    // Room for three long long values of any size with their dashes and the final zero, though a
    // usual date needs 11 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m),
                  static_cast<long long>(d));
    return text;
}

// The inverse of date_of, with the same March-based years: 1970-01-01 is day 306 of year 1969 and
// comes back as 0. The date is not checked, so pass a real one.
int64_t days_of(int y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Serves a single run: masters() appends to the id lists and nothing clears them. The connection
// is borrowed and must outlive the object.
class Generator {
public:
    Generator(sqlite3* db, const BookShape& shape) : db_(db), shape_(shape), rng_(shape.seed) {}

    Result<GeneratedBooks> run(int vouchers) {
        if (auto s = voucher_rows(vouchers); !s.ok()) return s.take_error();
        GeneratedBooks out;
        // The totals are read back from the tables after the commit, so they also include rows
        // that company 1 held before the run.
        out.vouchers = count("SELECT COUNT(*) FROM vouchers WHERE company_id = 1");
        out.entries = count("SELECT COUNT(*) FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                            "WHERE v.company_id = 1");
        out.inventory_lines = count("SELECT COUNT(*) FROM inventory_entries i JOIN vouchers v ON v.id = i.voucher_id "
                                    "WHERE v.company_id = 1");
        out.ledgers = count("SELECT COUNT(*) FROM ledgers WHERE company_id = 1");
        out.stock_items = count("SELECT COUNT(*) FROM stock_items WHERE company_id = 1");
        return out;
    }

private:
    // A count that fails is reported as -1; by then the books are committed, so it does not fail
    // the run.
    int64_t count(const char* sql) {
        auto n = sqlite::query_int64(db_, sql);
        return n.ok() ? *n : -1;
    }

    Result<int64_t> group(const std::string& name) {
        return sqlite::query_int64(db_, "SELECT id FROM account_groups WHERE company_id = 1 AND name = ?1", name);
    }

    // Copies the nature from the parent row. The parent must exist: when the SELECT finds no row,
    // nothing is inserted, and the id returned below would not belong to a new group.
    Result<int64_t> sub_group(const std::string& name, int64_t parent) {
        auto st = Statement::prepare(db_,
            "INSERT INTO account_groups (company_id, name, parent_id, nature, is_primary) "
            "SELECT 1, ?1, id, nature, 0 FROM account_groups WHERE id = ?2");
        if (!st.ok()) return st.take_error();
        st->bind_all(name, parent);
        if (auto r = st->run(); !r.ok()) return r.take_error();
        return sqlite3_last_insert_rowid(db_);
    }

    // Both ends are included, so uniform(0, 99) has 100 outcomes. Each call moves the shared
    // sequence on; adding or removing a draw changes everything generated after it.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    double chance() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
    // The list must not be empty, as the range would then be 0 to -1. It returns a reference, not
    // a copy, so that what settle and voucher_rows change in a Party is kept.
    template <class T>
    T& pick(std::vector<T>& v) {
        return v[static_cast<size_t>(uniform(0, static_cast<int>(v.size()) - 1))];
    }

    // Adds groups, ledgers and items, and fills the lists that pick() draws from. It needs the
    // seeded groups to be there already and must run before any voucher is built.
    Status masters() {
        struct G {
            const char* name;
            int64_t id = 0;
        };
        // The position counts: the ids are taken out by index below, so a name inserted in the
        // middle would shift those after it.
        std::array<G, 13> seeded{{{"Sundry Debtors"}, {"Sundry Creditors"}, {"Sales Accounts"},
                                  {"Purchase Accounts"}, {"Direct Expenses"}, {"Indirect Expenses"},
                                  {"Indirect Incomes"}, {"Bank Accounts"}, {"Fixed Assets"},
                                  {"Unsecured Loans"}, {"Duties & Taxes"}, {"Capital Account"}, {"Cash-in-Hand"}}};
        for (auto& g : seeded) {
            auto id = group(g.name);
            if (!id.ok()) return fail(std::string("no group ") + g.name + ": " + id.error());
            g.id = *id;
        }
        auto debtors = seeded[0].id, creditors = seeded[1].id, sales = seeded[2].id, purchases = seeded[3].id;
        auto direct = seeded[4].id, indirect = seeded[5].id, incomes = seeded[6].id, banks = seeded[7].id;
        auto fixed = seeded[8].id, loans = seeded[9].id;
        // User groups below seeded ones, two levels deep for customers.
        auto retail = sub_group("Retail Debtors", debtors);
        // Checked on its own because the next line uses *retail as a parent; the other four
        // results can wait and be checked together.
        if (!retail.ok()) return retail.take_error();
        auto key_accounts = sub_group("Key Accounts", *retail);
        auto exports = sub_group("Export Sales", sales);
        auto branch_banks = sub_group("Branch Banks", banks);
        auto office = sub_group("Office Expenses", indirect);
        for (auto* r : {&key_accounts, &exports, &branch_banks, &office})
            if (!r->ok()) return r->take_error();

        auto ledger = Statement::prepare(db_,
            "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit, state, state_code, gstin, "
            "registration_type, credit_period_days) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        if (!ledger.ok()) return ledger.take_error();
        static const std::array<std::pair<const char*, const char*>, 6> states{
            {{"Delhi", "07"}, {"Haryana", "06"}, {"Rajasthan", "08"}, {"Maharashtra", "27"},
             {"Karnataka", "29"}, {"Uttar Pradesh", "09"}}};
        // With exactly 20 ledgers the slots go 0, 5, 10 up to 95. That makes 9 customers, 5
        // suppliers, 1 sales, 1 purchase, 3 expense and 1 income ledger, but no bank, asset or
        // loan.
        const int n = std::max(shape_.ledgers, 20);
        // The slot is the position in percent. With 2000 ledgers, i = 899 gives 44, the last
        // customer, and i = 900 gives 45, the first supplier.
        for (int i = 0; i < n; ++i) {
            // 45% customers, 25% suppliers, then sales, purchase, expense,
            // income, bank, fixed-asset and loan ledgers.
            int slot = i * 100 / n;
            int64_t group_id;
            std::string prefix;
            bool party = false, is_debit = true;
            double opening = 0;
            if (slot < 45) {
                // Half the customers sit directly under the debtors group, a quarter in the first
                // sub-group and a quarter one level deeper, so reports have to add up nested
                // groups.
                group_id = i % 4 == 0 ? *key_accounts : i % 4 == 1 ? *retail : debtors;
                prefix = "Customer";
                party = true;
                // Amounts are drawn as whole paise and divided by 100, here 0.00 to 50,000.00, so
                // they have at most two decimals. Two out of three customers open at zero.
                opening = i % 3 == 0 ? uniform(0, 5000000) / 100.0 : 0;
            } else if (slot < 70) {
                group_id = creditors;
                prefix = "Supplier";
                party = true;
                is_debit = false;
                opening = i % 3 == 0 ? uniform(0, 5000000) / 100.0 : 0;
            } else if (slot < 73) {
                group_id = i % 2 ? *exports : sales;
                prefix = "Sales";
                is_debit = false;
            } else if (slot < 76) {
                group_id = purchases;
                prefix = "Purchases";
            } else if (slot < 82) {
                group_id = direct;
                prefix = "Direct Expense";
            } else if (slot < 94) {
                group_id = i % 2 ? *office : indirect;
                prefix = "Expense";
            } else if (slot < 96) {
                group_id = incomes;
                prefix = "Income";
                is_debit = false;
            } else if (slot < 98) {
                group_id = i % 2 ? *branch_banks : banks;
                prefix = "Bank";
                opening = uniform(100000, 10000000) / 100.0;
            } else if (slot < 99) {
                group_id = fixed;
                prefix = "Asset";
                opening = uniform(1000000, 50000000) / 100.0;
            } else {
                group_id = loans;
                prefix = "Loan";
                is_debit = false;
                opening = uniform(1000000, 50000000) / 100.0;
            }
            char name[64];
            // The number is the position among all the ledgers, not within a prefix, so no two
            // generated names are equal.
            std::snprintf(name, sizeof name, "%s %05d", prefix.c_str(), i);
            std::optional<std::string> state, code, gstin;
            std::string registration = "Regular";
            size_t s = 0;
            if (party) {
                // Three parties in five get index 0; the rest draw one of the other five states.
                // Index 0 counts as the company's own state, because s == 0 is what sets
                // Party::local below.
                s = i % 5 < 3 ? 0 : static_cast<size_t>(uniform(1, static_cast<int>(states.size()) - 1));
                state = states[s].first;
                code = states[s].second;
                // Seven in ten parties are registered. Party 12, in Delhi, gets 07AABCG0012K1Z2:
                // it has the 15 characters of a GSTIN, but the last one is simply i % 10.
                if (i % 10 < 7) {
                    char g[32];
                    std::snprintf(g, sizeof g, "%sAABCG%04dK1Z%d", states[s].second, i % 10000, i % 10);
                    gstin = g;
                } else {
                    registration = "Unregistered";
                }
            }
            ledger->reset();
            // The arguments go to ?1 to ?9 in this order, so a new column has to be added in both
            // places.
            ledger->bind_all(std::string(name), group_id, opening, is_debit, state, code, gstin, registration,
                             party ? 30 : 0);
            if (auto r = ledger->run(); !r.ok()) return r.take_error();
            // Must be read before the next insert on this connection replaces it.
            int64_t id = sqlite3_last_insert_rowid(db_);
            // The prefix decides the list, so these texts must match the ones set above. Asset and
            // Loan ledgers go in no list, so pick() never draws them.
            if (prefix == "Customer") customers_.emplace_back(id, s == 0, states[s].first);
            else if (prefix == "Supplier") suppliers_.emplace_back(id, s == 0, states[s].first);
            else if (prefix == "Sales") sales_.push_back(id);
            else if (prefix == "Purchases") purchases_.push_back(id);
            else if (prefix == "Bank") banks_.push_back(id);
            else if (prefix == "Direct Expense" || prefix == "Expense") expenses_.push_back(id);
            else if (prefix == "Income") incomes_.push_back(id);
        }
        // The sample's own ledgers take part too.
        sales_.push_back(9);
        purchases_.push_back(10);
        // Ledgers 9, 10 and 3 are fixed ids that must exist before the run. In a small book, such
        // as one with 20 ledgers, this is the only entry in banks_.
        banks_.push_back(3);

        auto item = Statement::prepare(db_,
            "INSERT INTO stock_items (company_id, name, unit_id, hsn_sac, taxability, gst_rate, opening_qty, "
            "opening_rate, opening_val) VALUES (1, ?1, ?2, ?3, 'Taxable', ?4, ?5, ?6, ?7)");
        if (!item.ok()) return item.take_error();
        // Items go round six unit ids counted from the lowest one, so company 1 needs six units
        // with ids in a row.
        auto units = sqlite::query_int64(db_, "SELECT MIN(id) FROM units WHERE company_id = 1");
        if (!units.ok()) return units.take_error();
        static const double rates[] = {5, 12, 18, 28};
        for (int i = 0; i < std::max(shape_.stock_items, 1); ++i) {
            char name[48], hsn[16];
            std::snprintf(name, sizeof name, "Item %05d", i);
            // Yields four digits, 1000 to 9999: item 243 gets 9991, and item 244 wraps round to
            // 1028.
            std::snprintf(hsn, sizeof hsn, "%04d", 1000 + (i * 37) % 9000);
            // Every fourth item starts without stock. The tax rate uses the same i % 4, so those
            // are the items at 5 percent.
            double qty = i % 4 ? uniform(0, 200) : 0;
            double rate = uniform(1000, 200000) / 100.0;
            double gst = rates[i % 4];
            item->reset();
            // The opening value is rounded to paise through Money, as the product of two doubles
            // can be off by a tiny fraction.
            item->bind_all(std::string(name), *units + i % 6, std::string(hsn), gst, qty, rate, Money::from_rupees(qty * rate).rupees());
            if (auto r = item->run(); !r.ok()) return r.take_error();
            items_.push_back({sqlite3_last_insert_rowid(db_), rate, gst});
        }
        return {};
    }

    // A leg made without a reference type is stored as "New Ref" with no reference number.
    // ref_type is a bare pointer, so give it a string literal or other text that outlives the leg.
    struct Leg {
        Leg(int64_t ledger_, double amount_, bool debit_, const char* ref_type_ = "New Ref",
            std::optional<std::string> ref_ = std::nullopt)
            : ledger(ledger_), amount(amount_), debit(debit_), ref_type(ref_type_), ref(std::move(ref_)) {}
        int64_t ledger;
        double amount;
        bool debit;
        const char* ref_type;
        std::optional<std::string> ref;
    };
    struct Line {
        int64_t item;
        double qty, rate, amount;
    };

    // Item lines, one sales or purchase leg per line and the tax legs.
    void trade(Party& party, bool outward, std::vector<Leg>& legs, std::vector<Line>& lines) {
        // Each leg is positive with a debit flag. Outward trade debits the party and credits the
        // rest; inward trade is the reverse. One line of 2 at 500.00 with 18 percent tax for a
        // local party gives 1000.00, 90.00 and 90.00 against 1180.00.
        int n = uniform(1, 3);
        double total = 0, tax = 0;
        for (int i = 0; i < n; ++i) {
            Item& it = pick(items_);
            double qty = uniform(1, 20);
            // Goods sell at 25 percent above the item's rate and are bought at 5 percent below it:
            // an item at 100.00 sells for 125.00 and costs 95.00.
            double rate = Money::from_rupees(it.rate * (outward ? 1.25 : 0.95)).rupees();
            double amount = Money::from_rupees(qty * rate).rupees();
            lines.push_back({it.id, qty, rate, amount});
            legs.push_back({outward ? pick(sales_) : pick(purchases_), amount, !outward});
            total += amount;
            // Tax is rounded line by line before it is added up, so the sum is already in whole
            // paise.
            tax += Money::from_rupees(amount * it.gst / 100.0).rupees();
        }
        if (party.local) {
            // The second tax leg takes what the first leaves, so the two always add up to the tax.
            // A tax of 10.01 splits into 5.00 and 5.01 in one order or the other. Ledgers 6, 7 and
            // 8 are fixed ids that must exist.
            double half = Money::from_rupees(tax / 2).rupees();
            legs.push_back({6, half, !outward});
            legs.push_back({7, Money::from_rupees(tax - half).rupees(), !outward});
        } else {
            legs.push_back({8, Money::from_rupees(tax).rupees(), !outward});
        }
        // Has to stay the last leg: voucher_rows reads legs.back() as the amount of the new bill.
        // It equals the sum of all the other legs, which balances the voucher.
        legs.push_back({party.id, Money::from_rupees(total + tax).rupees(), outward});
    }

    // Settles a party's open bill by reference, or pays on account.
    void settle(Party& party, bool receipt, std::vector<Leg>& legs) {
        // About three in ten use ledger 2, a fixed id, and the others a ledger from banks_.
        int64_t bank = chance() < 0.3 ? 2 : pick(banks_);
        double amount;
        Leg party_leg{party.id, 0, !receipt};
        // A party with an open bill refers to it seven times in ten, and then pays it in full four
        // times in five, otherwise half. No chance is drawn when there is no bill.
        if (!party.open_bill.empty() && chance() < 0.7) {
            amount = chance() < 0.8 ? party.open_amount : Money::from_rupees(party.open_amount * 0.5).rupees();
            party_leg.ref_type = "Agst Ref";
            party_leg.ref = party.open_bill;
            // Cleared after a half payment too. Of a bill of 1180.00 paid with 590.00, the rest
            // stays open for good, because no later voucher will name that bill.
            party.open_bill.clear();
        } else {
            amount = uniform(10000, 5000000) / 100.0;
            party_leg.ref_type = "On Account";
        }
        party_leg.amount = amount;
        legs.push_back(party_leg);
        // Same amount on the opposite side, which balances the voucher: a receipt debits the bank
        // and credits the party.
        legs.push_back({bank, amount, receipt});
    }

    // Writes masters and vouchers in one transaction, so SQLite syncs to disk once and not per
    // row. Every error path returns before the commit.
    Status voucher_rows(int vouchers) {
        auto tx = sqlite::Transaction::begin(db_);
        if (!tx.ok()) return tx.take_error();
        if (auto s = masters(); !s.ok()) return s;
        auto head = Statement::prepare(db_,
            "INSERT INTO vouchers (company_id, voucher_type, voucher_number, date, party_ledger_id, narration, "
            "place_of_supply, is_invoice, total_amount) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        auto entry = Statement::prepare(db_,
            "INSERT INTO voucher_entries (voucher_id, ledger_id, amount, is_debit, bill_ref_type, bill_ref_no) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        auto line = Statement::prepare(db_,
            "INSERT INTO inventory_entries (voucher_id, stock_item_id, quantity, rate, amount, discount_pct) "
            "VALUES (?1, ?2, ?3, ?4, ?5, 0.0)");
        // The vouchers are inserted directly, so their audit rows have to be written here as well.
        auto audit = Statement::prepare(db_,
            "INSERT INTO audit_trail (company_id, action, voucher_id, voucher_type, voucher_number, amount, details) "
            "VALUES (1, 'CREATE', ?1, ?2, ?3, ?4, 'Voucher created')");
        for (auto* st : {&head, &entry, &line, &audit})
            if (!st->ok()) return st->take_error();

        auto year_start = sqlite::query_int64(db_,
            "SELECT CAST(substr(financial_year_from, 1, 4) AS INTEGER) FROM companies WHERE id = 1");
        if (!year_start.ok()) return year_start.take_error();
        // The current year comes last. With a start in 2026 and three years, the books run from
        // 2024-04-01 up to but not including 2027-04-01, a span of 1095 days. The months are
        // fixed: each year is taken to begin on 1 April.
        const int64_t first_day = days_of(static_cast<int>(*year_start) - (shape_.years - 1), 4, 1);
        const int64_t span = days_of(static_cast<int>(*year_start) + 1, 4, 1) - first_day;

        // The weights must add up to 100, the number of rolls; a roll beyond their sum would fall
        // back to Sales.
        static const std::array<std::pair<const char*, int>, 12> mix{{
            {"Sales", 35}, {"Purchase", 20}, {"Receipt", 15}, {"Payment", 12}, {"Journal", 5}, {"Contra", 3},
            {"Credit Note", 2}, {"Debit Note", 2}, {"Sales Order", 2}, {"Purchase Order", 2},
            {"Delivery Note", 1}, {"Receipt Note", 1}}};
        for (int n = 0; n < vouchers; ++n) {
            // Each weight passed is taken off the roll. A roll of 60 goes past Sales (25 left) and
            // Purchase (5 left) and stops at Receipt, as 5 is below 15.
            int roll = uniform(0, 99);
            const char* type = mix[0].first;
            for (const auto& [t, weight] : mix) {
                if (roll < weight) {
                    type = t;
                    break;
                }
                roll -= weight;
            }
            const std::string t = type;
            // Mostly in date order, as books are kept, with a little jitter.
            int64_t day = first_day + std::min<int64_t>(span - 1, static_cast<int64_t>(n) * span / vouchers + uniform(0, 3));
            std::vector<Leg> legs;
            std::vector<Line> lines;
            std::optional<int64_t> party_id;
            std::optional<std::string> place;
            bool outward = t == "Sales" || t == "Debit Note" || t == "Sales Order" || t == "Delivery Note";
            bool inward = t == "Purchase" || t == "Credit Note" || t == "Purchase Order" || t == "Receipt Note";
            char number[32];
            // First and last letter of the type, then n: Sales gives Ss-0000001. Debit Note and
            // Delivery Note share the letters De, but n counts over all types, so no number is
            // used twice, and each type has gaps.
            std::snprintf(number, sizeof number, "%c%c-%07d", t[0], t[t.size() - 1], n);
            if (outward || inward) {
                Party& p = outward ? pick(customers_) : pick(suppliers_);
                trade(p, outward, legs, lines);
                party_id = p.id;
                place = p.state;
                // Orders and notes open no bill. A newer invoice replaces an unpaid older one,
                // which then stays outstanding.
                if (t == "Sales" || t == "Purchase") {
                    p.open_bill = number;
                    p.open_amount = legs.back().amount;
                }
            } else if (t == "Receipt" || (t == "Payment" && chance() < 0.7)) {
                Party& p = t == "Receipt" ? pick(customers_) : pick(suppliers_);
                settle(p, t == "Receipt", legs);
                party_id = p.id;
            } else if (t == "Payment") {
                // The payments not made to a supplier, about three in ten, go to an expense ledger
                // and leave party_id and place null.
                double amount = uniform(5000, 2000000) / 100.0;
                legs.push_back({pick(expenses_), amount, true});
                legs.push_back({chance() < 0.5 ? 2 : pick(banks_), amount, false});
            } else if (t == "Contra") {
                double amount = uniform(100000, 5000000) / 100.0;
                legs.push_back({pick(banks_), amount, true});
                legs.push_back({2, amount, false});
            } else {  // journal: an expense provided for, or income accrued
                double amount = uniform(5000, 1000000) / 100.0;
                if (chance() < 0.7) {
                    legs.push_back({pick(expenses_), amount, true});
                    legs.push_back({pick(suppliers_).id, amount, false, "On Account"});
                } else {
                    legs.push_back({pick(customers_).id, amount, true, "On Account"});
                    legs.push_back({pick(incomes_), amount, false});
                }
            }
            // The debits alone give the voucher's value, since the credits match them. Rounding
            // removes the drift left by adding doubles.
            double total = 0;
            for (const auto& l : legs) total += l.debit ? l.amount : 0;
            total = Money::from_rupees(total).rupees();

            head->reset();
            head->bind_all(t, std::string(number), date_of(day), party_id, std::optional<std::string>{}, place,
                           t == "Sales" || t == "Purchase", total);
            if (auto r = head->run(); !r.ok()) return r.take_error();
            // Taken before the entries go in, because each insert changes the last row id.
            const int64_t vid = sqlite3_last_insert_rowid(db_);
            for (const auto& l : legs) {
                // SQLite refuses new values on a statement that has been stepped and not reset, so
                // a reset comes before each bind.
                entry->reset();
                entry->bind_all(vid, l.ledger, l.amount, l.debit, std::string(l.ref_type), l.ref);
                if (auto r = entry->run(); !r.ok()) return r.take_error();
            }
            for (const auto& l : lines) {
                line->reset();
                line->bind_all(vid, l.item, l.qty, l.rate, l.amount);
                if (auto r = line->run(); !r.ok()) return r.take_error();
            }
            audit->reset();
            audit->bind_all(vid, t, std::string(number), total);
            if (auto r = audit->run(); !r.ok()) return r.take_error();
        }
        return tx->commit();
    }

    sqlite3* db_;
    BookShape shape_;
    // The only source of randomness, seeded once from the shape and shared by masters and
    // vouchers.
    std::mt19937 rng_;
    std::vector<Party> customers_, suppliers_;
    std::vector<int64_t> sales_, purchases_, banks_, expenses_, incomes_;
    std::vector<Item> items_;
};

}  // namespace

Result<GeneratedBooks> generate_books(Database& db, int vouchers, const BookShape& shape) {
    // The Generator lives only inside the callback, since the connection is lent to it just for
    // that call.
    return db.with_connection([&](sqlite3* c) { return Generator(c, shape).run(vouchers); });
}

// Builds a whole book or ends the program, so a constructed object has its data in place. The name
// is part of the folder, so two books alive in one process need different names.
GeneratedBook::GeneratedBook(const std::string& name, int vouchers, const BookShape& shape) {
    dir_ = std::filesystem::temp_directory_path() / ("zelvora-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    auto opened = Database::open((dir_ / "books.sqlite").string());
    if (!opened.ok()) {
        std::fprintf(stderr, "open failed: %s\n", opened.error().c_str());
        std::abort();
    }
    db_ = *opened;
    auto made = generate_books(*db_, vouchers, shape);
    if (!made.ok()) {
        std::fprintf(stderr, "book generation failed: %s\n", made.error().c_str());
        std::abort();
    }
}

GeneratedBook::~GeneratedBook() {
    // Let go of the database before its files are removed. The error_code form reports a failed
    // removal instead of throwing, as a destructor must not let an exception out.
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

}  // namespace zelvora::bench
