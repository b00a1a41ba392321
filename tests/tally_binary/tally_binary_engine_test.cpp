/*
 * Tests the import of Tally binary data in two layers: first the text helpers on bytes built in
 * memory, then scans of a whole folder into a real books file. Data files are put together from
 * UTF-16 strings with noise between them and written to one temporary folder, while the database
 * lives in another. The scan tests compare the returned summary with what is read back from the
 * database, since the two may differ on purpose. Each of these tests starts from a new database in
 * which company 1 already exists.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "db/database.h"
#include "support/books_dump.h"
#include "support/temp_dir.h"
#include "tally_binary/tally_binary_engine.h"

namespace zelvora {
namespace {

using testing::TempDir;

// Text as TallyPrime stores it: each ASCII character followed by a zero byte.
std::string utf16(std::string_view text) {
    // The high byte is fixed at zero, so this is right for ASCII input only.
    std::string out;
    for (char c : text) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// Strings stored as UTF-16LE with binary noise between them, as a data file
// holds them.
std::string data_file(std::initializer_list<std::string_view> strings) {
    // The lead and each separator are four bytes long, so every string starts on an even offset.
    // No pair in them is a printable character followed by zero, so they end a run and add nothing
    // to it.
    std::string out = "\x07\x01\x02\x03";
    for (std::string_view s : strings) {
        out += utf16(s);
        out += "\x01\x01\xFE\x02";
    }
    return out;
}

void write_file(const std::string& path, const std::string& bytes) {
    // Binary mode keeps the bytes as they are. The stream closes on return, so the data is on file
    // before a scan opens it.
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(TallyBinaryText, ExtractsUtf16Runs) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> runs;
    };
    // The shortest run kept is four characters: "Cash" stays, "Tax" goes. 8-bit text yields
    // nothing, as no character in it is followed by a zero byte. The odd-offset row would be
    // missed by a reader that steps in twos from offset zero. In the non-ASCII row the low byte
    // 0x41 is an 'A', so looking at low bytes alone would join the text into "NameANext".
    const Case cases[] = {
        {"four characters are kept", utf16("Cash"), {"Cash"}},
        {"three are dropped", utf16("Tax"), {}},
        {"8-bit text is never taken", "Plain ASCII text here", {}},
        {"runs split by noise, in order", data_file({"Alpha Traders", "Tax", "Maharashtra"}),
         {"Alpha Traders", "Maharashtra"}},
        {"control characters end a run", utf16("Lotus") + utf16("\nRetail"), {"Lotus", "Retail"}},
        {"a run on odd offsets", "\x09" + utf16("Odd Start"), {"Odd Start"}},
        {"a unit without its high byte is not read", utf16("Word") + "X", {"Word"}},
        {"non-ASCII units end a run", utf16("Name") + std::string("\x41\x01", 2) + utf16("Next"),
         {"Name", "Next"}},
        {"empty input", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TallyBinaryEngine::extract_utf16_strings(c.bytes), c.runs);
    }
}

TEST(TallyBinaryText, TrimNumberAndDateRules) {
    // start_trim leaves the trailing space alone, while full_trim works on both ends. Text made of
    // nothing but marks comes out empty, which is how a caller can tell that no name is left.
    EXPECT_EQ(tally_binary::start_trim("##ABC Traders "), "ABC Traders ");
    EXPECT_EQ(tally_binary::full_trim("--  Sunrise Traders  "), "Sunrise Traders");
    EXPECT_EQ(tally_binary::full_trim("***"), "");

    // The whole text has to be a number: "12a" gives no value, not 12. An exponent needs digits on
    // both sides, so "1e5" is 100000 but "e5" and "1e" are refused. Hexadecimal and "inf", which
    // strtod would accept, are refused too.
    const std::pair<const char*, std::optional<double>> numbers[] = {
        {"18500.00", 18500.0}, {"-12.5", -12.5}, {"+3", 3.0},         {"1e5", 100000.0}, {".5", 0.5},
        {"12.", 12.0},         {"", std::nullopt}, {"12a", std::nullopt}, {"e5", std::nullopt},
        {"1e", std::nullopt},  {"0x10", std::nullopt}, {"inf", std::nullopt}, {"1 000", std::nullopt},
    };
    for (const auto& [text, value] : numbers) EXPECT_EQ(tally_binary::parse_decimal(text), value) << text;
}

TEST(TallyBinaryText, FileReadsAreBoundedAndRegularOnly) {
    TempDir dir;
    write_file(dir.file("big.bin"), std::string(1000, 'x'));
    auto part = tally_binary::read_regular_file(dir.file("big.bin"), 100);
    ASSERT_TRUE(part.ok()) << part.error();
    // The limit cuts the file short and is no error: of 1000 bytes the first 100 come back in a
    // good result.
    EXPECT_EQ(part->size(), 100u);

    // Opening a pipe for reading normally blocks until somebody opens it for writing, and nobody
    // does here. The call must find out what kind of file it has without waiting, or this test
    // never ends.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    auto pipe = tally_binary::read_regular_file(dir.file("pipe"), 100);
    ASSERT_FALSE(pipe.ok());
    EXPECT_NE(pipe.error().find("not a regular file"), std::string::npos);
    EXPECT_FALSE(tally_binary::read_regular_file(dir.file("missing"), 100).ok());
}

class TallyBinaryScan : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so the tests may use db_ without a
    // check. original_ is the row before any scan, against which tests see what was kept.
    void SetUp() override {
        auto opened = Database::open(books_.file("books.sqlite"));
        ASSERT_TRUE(opened.ok()) << opened.error();
        db_ = *opened;
        auto company = db_->get_company(1);
        ASSERT_TRUE(company.ok()) << company.error();
        original_ = *company;
    }

    JsonValue scan_ok() {
        auto result = TallyBinaryEngine::import_from_folder(*db_, 1, folder_.path().string());
        // ASSERT cannot be used in a function that returns a value. After a failed scan the caller
        // gets an empty JsonValue and its own checks go on.
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
        return result.ok() ? *result : JsonValue{};
    }
    Company company() { return *db_->get_company(1); }
    // Imported vouchers are stored with "TLY-" before the number found in the file, so callers
    // must pass the prefixed form.
    std::optional<Voucher> voucher(const std::string& number) {
        auto vouchers = db_->get_vouchers(1, -1);
        for (const Voucher& v : *vouchers) {
            if (v.voucher_number == number) return v;
        }
        return std::nullopt;
    }
    std::optional<Ledger> ledger(const std::string& name) {
        auto ledgers = db_->get_ledgers(1);
        for (const Ledger& l : *ledgers) {
            if (l.name == name) return l;
        }
        return std::nullopt;
    }
    std::size_t voucher_count() { return db_->get_vouchers(1, -1)->size(); }

    // Members are destroyed in reverse order: db_ lets go of the database before books_ removes
    // the folder it lies in. The scanned folder is a separate one, so the scan meets only files a
    // test wrote.
    TempDir books_;
    TempDir folder_;
    std::shared_ptr<Database> db_;
    Company original_;
};

TEST_F(TallyBinaryScan, RefusesPathsThatAreNoDataFolder) {
    write_file(folder_.file("plain.txt"), "x");
    const std::string file = folder_.file("plain.txt");
    const std::string missing = folder_.file("nowhere");
    // The empty path must be refused like the others and not be taken for the current folder; its
    // message ends in ''.
    for (const std::string& path : {file, missing, std::string()}) {
        auto result = TallyBinaryEngine::import_from_folder(*db_, 1, path);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "Specified path is not a directory: '" + path + "'");
    }
    // A folder of other files (and a name too short to match) holds no data.
    write_file(folder_.file("company"), data_file({"Some Name"}));
    auto empty = TallyBinaryEngine::import_from_folder(*db_, 1, folder_.path().string());
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "No Tally data files (Company.*, Manager.*, TranMgr.*) found in directory");
}

TEST_F(TallyBinaryScan, CompanyFileSetsNameStateAndPincode) {
    write_file(folder_.file("Company.900"),
               data_file({"##ABC Traders", "maharashtra", "Maharashtra", "400001", "12345", "400002"}));
    // The name loses its leading "##". The last six-digit string wins, so 400002 replaces 400001,
    // and the five-digit 12345 is passed over.
    const JsonValue summary = scan_ok();
    // Comparing the whole text also fixes the set of keys and their order, so a new key in the
    // summary fails here.
    EXPECT_EQ(dump_json(summary),
              R"({"company_name":"ABC Traders","ledgers_imported":0,"pincode":"400002","state":"Maharashtra",)"
              R"("status":"Tally binary vault successfully parsed & imported","success":true,"vouchers_imported":0})");
    const Company c = company();
    EXPECT_EQ(c.name, "ABC Traders");
    EXPECT_EQ(c.state, "Maharashtra");
    EXPECT_EQ(c.pincode, "400002");
    // The file holds no GSTIN. Writing the company back must carry over the fields the scan did
    // not find.
    EXPECT_EQ(c.gstin, original_.gstin);
}

TEST_F(TallyBinaryScan, WithoutCompanyDataTheCompanyKeepsItsDetails) {
    // Only a transaction file, and a company file with no readable text:
    // nothing names the company, so its name, state and PIN code stay.
    write_file(folder_.file("TranMgr.900"), data_file({"noise"}));
    // This text is 8-bit, so no runs come out of it although the file itself can be read.
    write_file(folder_.file("COMPANY.900"), "binary only \x01\x02\x03");
    const JsonValue summary = scan_ok();
    const Company c = company();
    EXPECT_EQ(c.name, original_.name);
    EXPECT_EQ(c.state, original_.state);
    EXPECT_EQ(c.pincode, original_.pincode);
    // The summary falls back to the stored details, so it names the company even when the files do
    // not.
    EXPECT_EQ(summary["company_name"], original_.name);
    EXPECT_EQ(summary["state"], original_.state);
    EXPECT_EQ(summary["pincode"], original_.pincode);
    EXPECT_EQ(summary["ledgers_imported"], 0);
    EXPECT_EQ(summary["vouchers_imported"], 0);
}

TEST_F(TallyBinaryScan, PartialCompanyDataOnlyReplacesWhatWasFound) {
    // "----" trims to nothing and cannot be a name, and "Kerala" is taken as the state without
    // becoming the name. The lower-case file name with another extension is still recognised.
    write_file(folder_.file("company.001"), data_file({"----", "Kerala"}));
    const JsonValue summary = scan_ok();
    const Company c = company();
    EXPECT_EQ(c.name, original_.name);
    EXPECT_EQ(c.state, "Kerala");
    EXPECT_EQ(c.pincode, original_.pincode);
    EXPECT_EQ(summary["company_name"], original_.name);
    EXPECT_EQ(summary["state"], "Kerala");
}

TEST_F(TallyBinaryScan, NameTakenByAnotherCompanyLeavesTheRowAlone) {
    Company other;
    other.name = "ABC Traders";
    other.financial_year_from = "2026-04-01";
    other.books_from = "2026-04-01";
    // The other company has to exist before the scan, so that renaming company 1 to "ABC Traders"
    // meets a name in use.
    ASSERT_TRUE(db_->create_company(other).ok());
    write_file(folder_.file("Company.900"), data_file({"ABC Traders", "Goa", "403001"}));
    const JsonValue summary = scan_ok();
    const Company c = company();
    EXPECT_EQ(c.name, original_.name);
    // Name, state and PIN code are changed together or not at all: the state and the PIN code were
    // free to change, yet they stay because the name was refused.
    EXPECT_EQ(c.state, original_.state);
    EXPECT_EQ(c.pincode, original_.pincode);
    // The summary tells what the file said, not what was stored, so here it differs from the row.
    EXPECT_EQ(summary["company_name"], "ABC Traders");
    EXPECT_EQ(summary["pincode"], "403001");
}

TEST_F(TallyBinaryScan, ManagerFileBecomesLedgers) {
    // Three of these seven strings become ledgers: Bharat Industries (after trimming), Sunrise
    // Traders and Apex Corporation. "--Abc" comes down to "Abc" and is left out, as are the group,
    // report and voucher-type words.
    write_file(folder_.file("Manager.900"),
               data_file({"Sundry Debtors", "Day Book Summary", "--Abc", "Default Voucher", "  Bharat Industries  ",
                          "Sunrise Traders", "Apex Corporation"}));
    const std::size_t before = db_->get_ledgers(1)->size();
    JsonValue summary = scan_ok();
    EXPECT_EQ(summary["ledgers_imported"], 3);
    EXPECT_EQ(db_->get_ledgers(1)->size(), before + 3);
    ASSERT_TRUE(ledger("Bharat Industries"));
    // The file gives bare names, so the side has to be inferred: Industries and Corporation come
    // out as credit, Traders as debit.
    EXPECT_FALSE(ledger("Bharat Industries")->is_debit);
    EXPECT_FALSE(ledger("Apex Corporation")->is_debit);
    EXPECT_TRUE(ledger("Sunrise Traders")->is_debit);
    EXPECT_FALSE(ledger("Abc"));
    EXPECT_FALSE(ledger("Day Book Summary"));

    // Found ledgers count like created ones; none is made twice.
    summary = scan_ok();
    EXPECT_EQ(summary["ledgers_imported"], 3);
    EXPECT_EQ(db_->get_ledgers(1)->size(), before + 3);
}

TEST_F(TallyBinaryScan, TransactionStringsBecomeSalesVouchers) {
    // Strings are read in order, and the latest party, date and amount are remembered until a
    // marker such as "INV-2026-0042" makes a voucher of them. That one gets Lotus Retail from
    // before the refused marker, and "18,500.00" is read as 18500. "INV-2026-0043" gets Metro
    // Store Pvt, 99.00 and the date 2026-11-02, because 2026-02-30 is not accepted in its place.
    write_file(folder_.file("TranMgr.900"),
               data_file({"Lotus Retail", "500.00", "INV-NODATE-01",             // no date read yet: refused
                          "2026-10-20", "18,500.00", "INV-2026-0042",             // a full voucher
                          "INV-001",                                              // too short for a marker
                          "SLV-000123",                                           // a code, not a date
                          "2026-11-02", "PUR-2026-0007",                          // no amount since the last one
                          "150000000", "-40", "Metro Store Pvt", "CORP-77-A12",  // out-of-range amounts only
                          "2026-02-30", "99.00", "INV-2026-0043",                 // not a real date: the last stands
                          "Nova Store", "2025-05-01", "250.00", "INV-2025-0001"}));  // a closed year: refused
    const JsonValue summary = scan_ok();
    EXPECT_EQ(summary["vouchers_imported"], 2);

    const auto first = voucher("TLY-INV-2026-0042");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->voucher_type, "Sales");
    EXPECT_EQ(first->date, "2026-10-20");
    EXPECT_EQ(first->party_ledger_name, "Lotus Retail");
    EXPECT_EQ(first->narration, "Ingested directly from Tally binary database vault");
    EXPECT_EQ(first->place_of_supply, "07");
    EXPECT_TRUE(first->is_invoice);
    EXPECT_DOUBLE_EQ(first->total_amount, 18500.0);
    // The taxable value to the paisa and the tax in two halves that add up
    // to the rest exactly: no round-off line.
    ASSERT_EQ(first->entries.size(), 4u);
    struct Leg {
        const char* ledger;
        double amount;
        bool is_debit;
    };
    // 18500 / 1.18 is 15677.966, rounded to 15677.97, which leaves 2822.03 of tax. Half of that is
    // 1411.015: CGST takes 1411.02 and SGST the remaining 1411.01. The three credits add up to
    // 18500.00 again.
    const Leg legs[] = {{"Lotus Retail", 18500.0, true},
                        {"Sales Account (18% GST)", 15677.97, false},
                        {"CGST", 1411.02, false},
                        {"SGST", 1411.01, false}};
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.ledger);
        // Legs are looked up by ledger name, so the order in which entries are stored is not part
        // of the check.
        auto it = std::find_if(first->entries.begin(), first->entries.end(),
                               [&](const VoucherEntry& e) { return e.ledger_name == leg.ledger; });
        // Must be an ASSERT: the lines below dereference the iterator, which is not allowed at
        // end().
        ASSERT_NE(it, first->entries.end());
        EXPECT_DOUBLE_EQ(it->amount, leg.amount);
        EXPECT_EQ(it->is_debit, leg.is_debit);
        EXPECT_EQ(it->bill_ref_type, "New Ref");
        EXPECT_EQ(it->bill_ref_no, "TLY-INV-2026-0042");
    }

    EXPECT_FALSE(voucher("TLY-INV-NODATE-01"));
    EXPECT_FALSE(voucher("TLY-INV-001"));
    EXPECT_FALSE(voucher("TLY-SLV-000123"));
    // The amount was used up by the first voucher; out-of-range amounts are
    // disregarded, and a voucher without an amount is not stored.
    EXPECT_FALSE(voucher("TLY-PUR-2026-0007"));
    EXPECT_FALSE(voucher("TLY-CORP-77-A12"));
    const auto last = voucher("TLY-INV-2026-0043");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->date, "2026-11-02");
    EXPECT_EQ(last->party_ledger_name, "Metro Store Pvt");
    // The refused voucher's party went with it.
    EXPECT_FALSE(voucher("TLY-INV-2025-0001"));
    EXPECT_FALSE(ledger("Nova Store"));

    // A second scan meets the same numbers and is refused voucher by voucher.
    EXPECT_EQ(scan_ok()["vouchers_imported"], 0);
}

// Vouchers the books cannot hold are left out, and so are the ledgers they
// would have made: the books file is exactly as it was.
TEST_F(TallyBinaryScan, VouchersTheBooksRefuseLeaveTheBooksUnchanged) {
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"no date at all", data_file({"Lotus Retail", "500.00", "INV-NODATE-01"})},
        {"a day February lacks", data_file({"Lotus Retail", "2026-02-30", "500.00", "INV-2026-0901"})},
        {"a day of no month", data_file({"Lotus Retail", "2026-13-01", "500.00", "INV-2026-0902"})},
        {"before the year", data_file({"Nova Store", "2026-03-31", "500.00", "INV-2026-0903"})},
        {"no amount", data_file({"Nova Store", "2026-06-01", "INV-2026-0904"})},
    };
    const std::string path = books_.file("books.sqlite");
    // Taken once, before the loop, so anything one case leaves behind also fails the cases after
    // it.
    const std::string before = testing::dump_books(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening the file for writing empties it first, so each round scans its own strings only.
        write_file(folder_.file("TranMgr.900"), c.file);
        EXPECT_EQ(scan_ok()["vouchers_imported"], 0);
        EXPECT_EQ(testing::dump_books(path), before);
    }
}

TEST_F(TallyBinaryScan, StopsAfterTwoHundredVouchers) {
    // Party and date stand once at the front and serve all the vouchers. The amount is repeated
    // for each one, because a voucher uses up the amount it takes.
    std::string bytes = data_file({"Lotus Retail", "2026-10-20"});
    for (int i = 0; i < 250; ++i) {
        bytes += utf16(std::to_string(100 + i) + ".00") + "\x01\x01";
        // Each number is different, as a repeated one would be refused and would not count towards
        // the limit.
        bytes += utf16("INV-BULK-" + std::to_string(1000 + i)) + "\x01\x01";
    }
    write_file(folder_.file("TranMgr.900"), bytes);
    const std::size_t before = voucher_count();
    EXPECT_EQ(scan_ok()["vouchers_imported"], 200);
    EXPECT_EQ(voucher_count(), before + 200);
    // Numbers run from 1000 to 1249. The first 200 end at 1199, so 1200 is the first one left out.
    EXPECT_TRUE(voucher("TLY-INV-BULK-1199"));
    EXPECT_FALSE(voucher("TLY-INV-BULK-1200"));
}

TEST_F(TallyBinaryScan, DataFileThatIsAPipeDoesNotHang) {
    // The pipe has the name of a ledger file, so the scan does pick it up. It has to be passed
    // over without waiting for a writer, and the company file beside it still read.
    ASSERT_EQ(::mkfifo(folder_.file("Manager.900").c_str(), 0600), 0);
    write_file(folder_.file("Company.900"), data_file({"Pipe Test Co"}));
    const JsonValue summary = scan_ok();
    EXPECT_EQ(summary["company_name"], "Pipe Test Co");
    EXPECT_EQ(summary["ledgers_imported"], 0);
}

}  // namespace
}  // namespace zelvora
