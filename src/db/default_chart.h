/*
 * Supplies constant seed rows that refer to one another by text: a sub-group names its parent
 * group, a ledger its group, and a sample item its unit symbol. Code that turns those names into
 * ids therefore needs groups stored before sub-groups, both before ledgers, and units before
 * items. The compiler checks none of these references, so a renamed row must be changed wherever
 * it is named. The strings are literals and live as long as the program, so the pointers in the
 * rows need no owner.
 */
#pragma once
// The default chart of accounts, units and ledgers that every company gets,
// and the sample company seeded into an empty books file. Other parts of the
// system find these groups and ledgers by their exact names.
#include <cstdint>

namespace zelvora::default_chart {

struct GroupRow {
    const char* name;
    const char* nature;
};
// A group one level below a primary group. The nature repeats the parent's and is not derived from
// it, so the two must be kept equal: "Bank Accounts" is "Assets" because "Current Assets" is.
struct SubGroupRow {
    const char* name;
    const char* parent;
    const char* nature;
};
struct UnitRow {
    const char* symbol;
    const char* formal_name;
    const char* uqc;
    // 0 for units that are counted, such as "Box", and 2 for those that are measured, such as
    // "Kg".
    int32_t decimal_places;
};
struct LedgerRow {
    const char* name;
    const char* group;
    // Stored for each ledger because it does not follow from the group's nature: "CGST" is true
    // under a "Liabilities" group, and "Round Off" is false under an "Expenses" one.
    bool is_debit;
};
struct SampleLedgerRow {
    const char* name;
    const char* group;
    // An amount without a sign; is_debit gives the side. The debit rows 25000 + 150000 + 45000
    // come to 220000, the one credit opening, so a change to one figure needs a matching change on
    // the other side.
    double opening_balance;
    bool is_debit;
    const char* state;  // nullptr: NULL
    const char* state_code;
    const char* gstin;
    const char* address;
};
struct SampleItemRow {
    const char* name;
    const char* unit_symbol;
    const char* hsn_sac;
    const char* taxability;
    // A percentage, 18.0 for 18%, not a fraction.
    double gst_rate;
    double opening_qty;
    double opening_rate;
    // Written out rather than computed, so it must be kept equal to opening_qty times
    // opening_rate: 50 x 600 = 30000 and 100 x 150 = 15000, together the 45000 of the stock
    // ledger.
    double opening_val;
};
// The meaning of the second text depends on the table: a place for the godowns, an area of work
// for the cost centres.
struct NamePair {
    const char* first;
    const char* second;
};

// Six sub-groups hang under "Current Assets" alone, so renaming a row here can orphan several rows
// of kSubGroups.
inline constexpr GroupRow kPrimaryGroups[] = {
    {"Capital Account", "Liabilities"},
    {"Current Assets", "Assets"},
    {"Current Liabilities", "Liabilities"},
    {"Fixed Assets", "Assets"},
    {"Investments", "Assets"},
    {"Loans (Liability)", "Liabilities"},
    {"Direct Expenses", "Expenses"},
    {"Direct Incomes", "Income"},
    {"Indirect Expenses", "Expenses"},
    {"Indirect Incomes", "Income"},
    {"Purchase Accounts", "Expenses"},
    {"Sales Accounts", "Income"},
    {"Suspense Account", "Liabilities"},
    {"Branch / Divisions", "Liabilities"},
    {"Misc. Expenses (ASSET)", "Assets"},
};

// Each parent has to match a kPrimaryGroups name exactly. "Reserves & Surplus" is also the name
// under which a company split carries over past income and expense results.
inline constexpr SubGroupRow kSubGroups[] = {
    {"Bank Accounts", "Current Assets", "Assets"},
    {"Cash-in-Hand", "Current Assets", "Assets"},
    {"Deposits (Asset)", "Current Assets", "Assets"},
    {"Loans & Advances (Asset)", "Current Assets", "Assets"},
    {"Stock-in-Hand", "Current Assets", "Assets"},
    {"Sundry Debtors", "Current Assets", "Assets"},
    {"Duties & Taxes", "Current Liabilities", "Liabilities"},
    {"Provisions", "Current Liabilities", "Liabilities"},
    {"Sundry Creditors", "Current Liabilities", "Liabilities"},
    {"Bank OD A/c", "Loans (Liability)", "Liabilities"},
    {"Secured Loans", "Loans (Liability)", "Liabilities"},
    {"Unsecured Loans", "Loans (Liability)", "Liabilities"},
    {"Reserves & Surplus", "Capital Account", "Liabilities"},
};

// The symbol is the key that sample items use ("Box", "Pcs"); the third text is a separate code
// and can differ from it, as "KGS" does from "Kg".
inline constexpr UnitRow kUnits[] = {
    {"Nos", "Numbers", "NOS", 0}, {"Pcs", "Pieces", "PCS", 0}, {"Box", "Boxes", "BOX", 0},
    {"Kg", "Kilograms", "KGS", 2}, {"Mtr", "Meters", "MTR", 2}, {"Ltr", "Liters", "LTR", 2},
};

// The ledgers of a newly created company, all with a zero opening.
inline constexpr LedgerRow kCompanyLedgers[] = {
    {"Owner Capital A/c", "Capital Account", false},
    {"Cash", "Cash-in-Hand", true},
    {"Bank Account", "Bank Accounts", true},
    {"Profit & Loss A/c", "Capital Account", false},
    {"CGST", "Duties & Taxes", true},
    {"SGST", "Duties & Taxes", true},
    {"IGST", "Duties & Taxes", true},
    {"Sales Account (18% GST)", "Sales Accounts", false},
    {"Purchase Account (18% GST)", "Purchase Accounts", true},
    {"Round Off", "Indirect Expenses", false},
};

// The sample company, always company 1.
inline constexpr int64_t kSampleCompanyId = 1;
inline constexpr const char* kSampleName = "Varnel Trading Co.";
inline constexpr const char* kSampleFinancialYearFrom = "2026-04-01";
inline constexpr const char* kSampleBooksFrom = "2026-04-01";
inline constexpr const char* kSampleState = "Delhi";
// Text, not a number, so that the leading zero survives.
inline constexpr const char* kSampleStateCode = "07";
inline constexpr const char* kSamplePincode = "110006";
// Made up of the state code 07, the PAN below and three further characters, so these constants
// have to change together.
inline constexpr const char* kSampleGstin = "07AAACV1234F1Z8";
inline constexpr const char* kSamplePan = "AAACV1234F";
// The escape is the rupee sign.
inline constexpr const char* kSampleCurrency = "\u20b9";
inline constexpr const char* kSamplePhone = "+91 98765 43210";
inline constexpr const char* kSampleEmail = "billing@varneltrading.in";

// Debit openings (cash, bank, stock) equal the owner's capital: the sample
// books open balanced.
inline constexpr SampleLedgerRow kSampleLedgers[] = {
    {"Owner Capital A/c", "Capital Account", 220000.0, false, nullptr, nullptr, nullptr, nullptr},
    {"Cash", "Cash-in-Hand", 25000.0, true, nullptr, nullptr, nullptr, nullptr},
    {"State Bank of India", "Bank Accounts", 150000.0, true, nullptr, nullptr, nullptr, nullptr},
    {"Stock-in-Hand", "Stock-in-Hand", 45000.0, true, nullptr, nullptr, nullptr, nullptr},
    {"Profit & Loss A/c", "Capital Account", 0.0, false, nullptr, nullptr, nullptr, nullptr},
    {"CGST", "Duties & Taxes", 0.0, true, nullptr, nullptr, nullptr, nullptr},
    {"SGST", "Duties & Taxes", 0.0, true, nullptr, nullptr, nullptr, nullptr},
    {"IGST", "Duties & Taxes", 0.0, true, nullptr, nullptr, nullptr, nullptr},
    {"Sales Account (18% GST)", "Sales Accounts", 0.0, false, nullptr, nullptr, nullptr, nullptr},
    {"Purchase Account (18% GST)", "Purchase Accounts", 0.0, true, nullptr, nullptr, nullptr, nullptr},
    {"Round Off", "Indirect Expenses", 0.0, false, nullptr, nullptr, nullptr, nullptr},
    {"Dhanvek Stores Delhi", "Sundry Debtors", 0.0, true, "Delhi", "07", "07RIDAZ0000U1V5",
     "Shop 12, Chandni Chowk, Delhi - 110006"},
    {"Torvane India Limited", "Sundry Creditors", 0.0, false, "Rajasthan", "08", "08AAACT1234F1Z1",
     "Plot 14, Industrial Area, Jaipur, Rajasthan"},
    {"Brenvik Limited", "Sundry Creditors", 0.0, false, "Haryana", "06", "06AAACB5678B1Z3",
     "Plot 9, Industrial Estate, Faridabad, Haryana"},
    {"Solvane Company Limited", "Sundry Creditors", 0.0, false, "Karnataka", "29", "29AAACS9012K1Z9",
     "Plot 21, Industrial Suburb, Mysuru, Karnataka"},
};

// Opening values add up to the "Stock-in-Hand" ledger's opening.
inline constexpr SampleItemRow kSampleItems[] = {
    {"Basmati Rice Premium 10kg", "Box", "1006", "Taxable", 18.0, 50.0, 600.0, 30000.0},
    {"LED Tube Light 20W", "Pcs", "8539", "Taxable", 18.0, 100.0, 150.0, 15000.0},
};

inline constexpr NamePair kSampleGodowns[] = {
    {"Main Location", "Chandni Chowk Godown, Delhi"},
    {"Central Warehouse Delhi", "Okhla Industrial Area, Phase II, Delhi"},
    {"Mumbai Depot", "Bhiwandi Logistics Park, Mumbai"},
};

inline constexpr NamePair kSampleCostCentres[] = {
    {"Corporate HQ", "Management"},
    {"North Region Sales", "Sales & Marketing"},
    {"Warehouse Operations", "Logistics"},
};

}  // namespace zelvora::default_chart
