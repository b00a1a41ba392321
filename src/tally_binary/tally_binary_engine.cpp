// The data-folder scan: find the three Tally files, pull their readable text
// and write what it names into the books.
#include "tally_binary/tally_binary_engine.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "db/database.h"
#include "db/record_checks.h"
#include "db/sqlite.h"
#include "models/date.h"
#include "models/group_role.h"
#include "models/money.h"

namespace zelvora {

namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

constexpr std::string_view kDefaultName = "Tally Imported Company";
constexpr std::string_view kDefaultState = "Delhi";
constexpr std::string_view kDefaultPincode = "110001";
constexpr std::string_view kDefaultParty = "Cash";
// The 18% in this name matches the 1.18 divisor in store_voucher; change them together.
constexpr std::string_view kSalesLedger = "Sales Account (18% GST)";

// Compared whole and case-sensitively, so "Delhi" is taken as a state while "New Delhi" or "delhi"
// is not.
constexpr std::array kStates = {
    "Andhra Pradesh"sv, "Arunachal Pradesh"sv, "Assam"sv,      "Bihar"sv,         "Chhattisgarh"sv,
    "Goa"sv,            "Gujarat"sv,           "Haryana"sv,    "Himachal Pradesh"sv, "Jharkhand"sv,
    "Karnataka"sv,      "Kerala"sv,            "Madhya Pradesh"sv, "Maharashtra"sv, "Manipur"sv,
    "Meghalaya"sv,      "Mizoram"sv,           "Nagaland"sv,   "Odisha"sv,        "Punjab"sv,
    "Rajasthan"sv,      "Sikkim"sv,            "Tamil Nadu"sv, "Telangana"sv,     "Tripura"sv,
    "Uttar Pradesh"sv,  "Uttarakhand"sv,       "West Bengal"sv, "Delhi"sv,        "Jammu and Kashmir"sv,
    "Ladakh"sv,
};

// Tally's own spellings of primary groups that our chart names otherwise;
// every seeded group name is recognised through the group roles.
constexpr std::array kTallyOnlyGroups = {"Suspense A/c"sv, "Profit & Loss A/c"sv};

// Matched anywhere in a name, so "Summary of Stock" is dropped as well as "Summary".
constexpr std::array kManagerExcluded = {"Summary"sv, "Report"sv, "Default"sv, "Voucher"sv};
// A ledger name containing one of these is created as a credit ledger, the others as debit
// ledgers.
constexpr std::array kCreditLedgerWords = {"Limited"sv, "Corporation"sv, "Industries"sv};
constexpr std::array kPartyWords = {"Limited"sv, "Store"sv, "Pvt"sv, "Retail"sv};
constexpr std::array kVoucherMarkers = {"INV"sv, "PUR"sv, "CORP"sv, "SLV-"sv};

// Case-sensitive substring test; use equals_any where a longer name holding the word must not
// match.
template <std::size_t N>
bool contains_any(std::string_view s, const std::array<std::string_view, N>& words) {
    for (std::string_view w : words) {
        if (s.find(w) != std::string_view::npos) return true;
    }
    return false;
}

template <std::size_t N>
bool equals_any(std::string_view s, const std::array<std::string_view, N>& words) {
    for (std::string_view w : words) {
        if (s == w) return true;
    }
    return false;
}

// Names in the manager file that are groups, never ledgers.
bool is_group_name(std::string_view s) {
    return role_of_seeded_name(s).has_value() || equals_any(s, kTallyOnlyGroups);
}

bool is_pincode(std::string_view s) {
    if (s.size() != 6) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Changes only A to Z and ignores the locale, so the bytes of non-ASCII file names stay as they
// are.
std::string ascii_lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

struct DataFiles {
    std::optional<std::string> company;
    std::optional<std::string> manager;
    std::optional<std::string> transactions;
    bool any() const { return company || manager || transactions; }
};

// Looks at the folder's own entries, not at subfolders. Names are compared in lower case, so
// "TRANMGR.900" is found. If two entries share a prefix, the one listed last wins, and directory
// order is not specified.
DataFiles find_data_files(const fs::path& folder) {
    DataFiles files;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    // A folder that cannot be listed gives an empty result, which the caller reports as having no
    // data files.
    if (ec) return files;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = ascii_lower(it->path().filename().string());
        // All three prefixes are exactly eight characters long, dot included, so a shorter name
        // cannot match.
        if (name.size() < 8) continue;
        const std::string full = it->path().string();
        if (name.starts_with("company.")) {
            files.company = full;
        } else if (name.starts_with("manager.")) {
            files.manager = full;
        } else if (name.starts_with("tranmgr.")) {
            files.transactions = full;
        }
    }
    return files;
}

// The strings of one data file, or nothing when it cannot be read (the file
// then counts as absent for its own pass).
std::optional<std::vector<std::string>> file_strings(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    auto bytes = tally_binary::read_regular_file(*path, TallyBinaryEngine::kFileReadLimit);
    if (!bytes.ok()) return std::nullopt;
    return TallyBinaryEngine::extract_utf16_strings(*bytes);
}

struct CompanyScan {
    std::optional<std::string> name;
    std::optional<std::string> state;
    std::optional<std::string> pincode;
    bool any() const { return name || state || pincode; }
};

// The company name is taken from the first string alone; if that is blank, no later string is
// tried. State and PIN code may stand anywhere, and the last match of each wins.
CompanyScan scan_company(const std::vector<std::string>& strings) {
    CompanyScan scan;
    if (!strings.empty()) {
        const std::string_view first = tally_binary::start_trim(strings.front());
        if (!first.empty()) scan.name = std::string(first);
    }
    for (const std::string& s : strings) {
        const std::string_view t = tally_binary::start_trim(s);
        if (equals_any(t, kStates)) {
            scan.state = std::string(t);
        } else if (is_pincode(t)) {
            scan.pincode = std::string(t);
        }
    }
    return scan;
}

// Writes only what the scan found, so a folder without a readable company
// file never renames the company or blanks its state and PIN code. Returns
// the values the summary reports: the scanned ones, and for the rest what
// the books hold.
CompanyScan apply_company(Database& db, int64_t company_id, CompanyScan scan) {
    // A name the books cannot hold (over-long text read from the file)
    // leaves the company's own.
    if (scan.name && !db_detail::check_name("name", *scan.name).ok()) scan.name.reset();
    CompanyScan reported = scan;
    db.with_connection([&](sqlite3* conn) {
        if (scan.any()) {
            auto update = sqlite::Statement::prepare(
                conn,
                "UPDATE companies SET name = COALESCE(?1, name), state = COALESCE(?2, state), "
                "pincode = COALESCE(?3, pincode) WHERE id = ?4");
            // A refused update (another company has the name) keeps the row.
            if (update.ok()) (void)update->bind_all(scan.name, scan.state, scan.pincode, company_id).run();
        }
        auto stored = sqlite::Statement::prepare(conn, "SELECT name, state, pincode FROM companies WHERE id = ?1");
        if (!stored.ok()) return;
        stored->bind_all(company_id);
        auto row = sqlite::query_optional<std::array<std::optional<std::string>, 3>>(
            *stored, [](sqlite::RowReader& r) {
                std::array<std::optional<std::string>, 3> v;
                r >> v[0] >> v[1] >> v[2];
                return v;
            });
        if (!row.ok() || !*row) return;
        const auto& values = **row;
        if (!reported.name && values[0]) reported.name = values[0];
        if (!reported.state && values[1]) reported.state = values[1];
        if (!reported.pincode && values[2]) reported.pincode = values[2];
    });
    if (!reported.name) reported.name = std::string(kDefaultName);
    if (!reported.state) reported.state = std::string(kDefaultState);
    if (!reported.pincode) reported.pincode = std::string(kDefaultPincode);
    return reported;
}

std::size_t import_ledgers(Database& db, int64_t company_id, const std::vector<std::string>& strings) {
    std::size_t count = 0;
    for (const std::string& s : strings) {
        const std::string_view t = tally_binary::full_trim(s);
        if (t.size() < 4 || is_group_name(t) || contains_any(t, kManagerExcluded)) continue;
        const bool is_debit = !contains_any(t, kCreditLedgerWords);
        if (db.get_or_create_ledger(company_id, std::string(t), is_debit).ok()) ++count;
    }
    return count;
}

VoucherEntry make_entry(int64_t ledger_id, std::string_view ledger_name, Money amount, bool is_debit,
                        const std::string& number) {
    VoucherEntry e;
    e.ledger_id = ledger_id;
    e.ledger_name = std::string(ledger_name);
    e.amount = amount.rupees();
    e.is_debit = is_debit;
    e.bill_ref_type = "New Ref";
    e.bill_ref_no = number;
    return e;
}

struct TransactionScan {
    std::string party{kDefaultParty};
    std::optional<std::string> date;  // none read yet: a voucher is not stored
    double amount = 0.0;
    bool has_amount = false;
};

// Stores one sales voucher with its GST split; true when it was stored. The
// ledgers it makes and the voucher go in one transaction, so a voucher the
// books refuse leaves no ledger behind.
bool store_voucher(Database& db, int64_t company_id, const TransactionScan& scan, std::string_view marker) {
    // No date read before the voucher's marker: no day stands in for it.
    if (!scan.date || !scan.has_amount) return false;
    const std::string number = "TLY-" + std::string(marker);
    // The amount includes 18% GST: the taxable value to the paisa, and the
    // tax split into halves that add up to the rest exactly.
    const Money amount = Money::from_rupees(scan.amount);
    const Money taxable = Money::from_paise(amount.paise() * 100 / 118 + ((amount.paise() * 100 % 118) * 2 >= 118));
    const auto [cgst, sgst] = (amount - taxable).halves();

    return db.with_connection([&](sqlite3* conn) {
        auto tx = sqlite::Transaction::begin(conn);
        if (!tx.ok()) return false;
        // A ledger that cannot be found or made leaves the voucher out:
        // booking it to whatever ledgers happen to hold low ids would post
        // to the wrong accounts (or another company's).
        auto party_id = db.get_or_create_ledger_held(company_id, scan.party, true);
        if (!party_id.ok()) return false;
        auto sales_id = db.get_or_create_ledger_held(company_id, std::string(kSalesLedger), false);
        if (!sales_id.ok()) return false;
        auto cgst_id = db.get_or_create_ledger_held(company_id, "CGST", false);
        if (!cgst_id.ok()) return false;
        auto sgst_id = db.get_or_create_ledger_held(company_id, "SGST", false);
        if (!sgst_id.ok()) return false;

        Voucher v;
        v.company_id = company_id;
        v.voucher_type = "Sales";
        v.voucher_number = number;
        v.date = *scan.date;
        v.party_ledger_id = *party_id;
        v.party_ledger_name = scan.party;
        v.narration = "Ingested directly from Tally binary database vault";
        v.place_of_supply = "07";
        v.is_invoice = true;
        v.total_amount = amount.rupees();
        v.entries.push_back(make_entry(*party_id, scan.party, amount, true, number));
        v.entries.push_back(make_entry(*sales_id, kSalesLedger, taxable, false, number));
        if (!cgst.is_zero()) v.entries.push_back(make_entry(*cgst_id, "CGST", cgst, false, number));
        if (!sgst.is_zero()) v.entries.push_back(make_entry(*sgst_id, "SGST", sgst, false, number));
        if (!Database::create_voucher_in_transaction(conn, v).ok()) return false;
        return tx->commit().ok();
    });
}

std::size_t import_vouchers(Database& db, int64_t company_id, const std::vector<std::string>& strings) {
    std::size_t count = 0;
    TransactionScan scan;
    for (const std::string& s : strings) {
        if (count >= TallyBinaryEngine::kVoucherCap) break;
        const std::string_view t = tally_binary::full_trim(s);

        std::string digits;
        digits.reserve(t.size());
        for (char c : t) {
            if (c != ',') digits.push_back(c);
        }
        if (auto value = tally_binary::parse_decimal(digits)) {
            if (*value > 0 && *value < 100000000.0) {
                scan.amount = *value;
                scan.has_amount = true;
            }
            continue;
        }
        if (contains_any(t, kPartyWords)) {
            scan.party = std::string(t);
        } else if (t.size() == 10 && t.find('-') != std::string_view::npos) {
            // Only a real calendar date becomes the voucher date; other
            // ten-character codes with a dash are neither dates nor markers.
            if (Date::parse_iso(t)) scan.date = std::string(t);
        } else if (contains_any(t, kVoucherMarkers) && t.size() >= 8 && t.size() <= 32) {
            if (store_voucher(db, company_id, scan, t)) ++count;
            scan.has_amount = false;
        }
    }
    return count;
}

}  // namespace

Result<JsonValue> TallyBinaryEngine::import_from_folder(Database& db, int64_t company_id, const std::string& path) {
    std::error_code ec;
    // The error_code form makes is_directory return false instead of throwing when the path cannot
    // be examined.
    if (path.empty() || !fs::is_directory(fs::path(path), ec)) {
        return fail("Specified path is not a directory: '" + path + "'");
    }
    const DataFiles files = find_data_files(fs::path(path));
    // One of the three files is enough to go on; the passes of the others are skipped.
    if (!files.any()) {
        return fail("No Tally data files (Company.*, Manager.*, TranMgr.*) found in directory");
    }

    CompanyScan scanned;
    if (auto strings = file_strings(files.company)) scanned = scan_company(*strings);
    // Called even when the scan is empty, because it also supplies the company values for the
    // summary.
    const CompanyScan reported = apply_company(db, company_id, scanned);

    std::size_t ledgers = 0;
    // Ledgers go in before vouchers, so a name listed in the manager file is created with the side
    // import_ledgers picks. Run the other way round, store_voucher would create its parties first,
    // as debit ledgers.
    if (auto strings = file_strings(files.manager)) ledgers = import_ledgers(db, company_id, *strings);
    std::size_t vouchers = 0;
    if (auto strings = file_strings(files.transactions)) vouchers = import_vouchers(db, company_id, *strings);

    // Success means the folder was usable; both counts may still be zero. Ledgers created along
    // the way by store_voucher are not part of ledgers_imported.
    JsonValue summary = JsonValue::object();
    summary["success"] = true;
    summary["company_name"] = *reported.name;
    summary["state"] = *reported.state;
    summary["pincode"] = *reported.pincode;
    summary["ledgers_imported"] = static_cast<uint64_t>(ledgers);
    summary["vouchers_imported"] = static_cast<uint64_t>(vouchers);
    summary["status"] = "Tally binary vault successfully parsed & imported";
    return summary;
}

}  // namespace zelvora
