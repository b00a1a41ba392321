// Tally XML import speed against the raw posting rate of the books, measured
// in the same run on the same disk, plus the scanner on large documents.
//
// The import writes a batch of vouchers per transaction (a savepoint each),
// so it should come close to, or beat, posting the same vouchers one
// create_voucher call (and one disk sync) at a time. The goal is at least
// half the raw rate.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "tally_xml/tally_xml_engine.h"
#include "tally_xml/tally_xml_scan.h"

namespace {

using namespace zelvora;

constexpr int kDocumentVouchers = 10000;

// Both rates hold the last iteration that succeeded. They stay 0 when their benchmark was filtered
// out or failed at once, which main checks before it divides.
double g_import_rate = 0.0;
double g_raw_rate = 0.0;

// Owns one folder per process, named by process id so that runs side by side do not share files.
class BenchFolder {
public:
    BenchFolder() {
        dir_ = std::filesystem::temp_directory_path() / ("zelvora-bench-tally-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Fresh books in a new file.
    std::shared_ptr<Database> fresh_books() {
        // The counter gives every call a new file name, so no iteration meets vouchers left by an
        // earlier one. The files pile up until the folder is destroyed.
        const auto path = dir_ / ("books-" + std::to_string(++n_) + ".sqlite");
        auto opened = Database::open(path.string());
        if (!opened.ok()) {
            std::fprintf(stderr, "open failed: %s\n", opened.error().c_str());
            std::abort();
        }
        return *opened;
    }

private:
    std::filesystem::path dir_;
    int n_ = 0;
};

// Built on first use and destroyed at normal exit, after the benchmarks have let go of their
// databases.
BenchFolder& folder() {
    static BenchFolder f;
    return f;
}

struct Leg {
    std::string ledger;
    double amount;  // signed the Tally way: debit negative
};

// The common source of both benchmarks: document() writes it out as XML, and BM_RawCreateVoucher
// turns it into Voucher objects. Comparing the two rates means something only while both start
// from this same plan.
struct PlannedVoucher {
    std::string type;
    std::string number;
    std::string date;
    std::string party;
    std::vector<Leg> legs;
    bool has_item = false;
    std::string item;
};

// Sales, purchases and receipts with three legs each; every fourth sale and
// purchase also carries an item line.
std::vector<PlannedVoucher> plan(int count) {
    std::vector<PlannedVoucher> out;
    out.reserve(count);
    for (int i = 1; i <= count; ++i) {
        PlannedVoucher v;
        v.number = "B-" + std::to_string(i);
        // Within the sample company's current year, which starts 2026-04-01.
        char date[16];
        // Months run from 04 to 12 and days from 01 to 28, so each date exists whatever the month.
        // Voucher 10 gets month 4 + 1 and day 1 + 10, that is 20260511.
        std::snprintf(date, sizeof date, "2026%02d%02d", 4 + (i % 9), 1 + (i % 28));
        v.date = date;
        v.party = "Party " + std::to_string(i % 50);
        // The legs of each type add up to zero, debits being negative: -1180 + 1000 + 180 for a
        // sale, -500 + 400 + 100 for a receipt. Keep that balance when changing an amount.
        switch (i % 3) {
            case 0:
                v.type = "Sales";
                v.legs = {{v.party, -1180}, {"Sales Account (18% GST)", 1000}, {"IGST", 180}};
                break;
            case 1:
                v.type = "Purchase";
                v.legs = {{"Purchase Account (18% GST)", -1000}, {"IGST", -180}, {v.party, 1180}};
                break;
            default:
                v.type = "Receipt";
                v.legs = {{"Cash", -500}, {v.party, 400}, {"Discount Allowed", 100}};
        }
        // Among the first twelve vouchers only 4 (a purchase) and 12 (a sale) get an item line; 8
        // is a multiple of four too, but it is a receipt.
        v.has_item = v.type != "Receipt" && i % 4 == 0;
        v.item = "Item " + std::to_string(i % 20);
        out.push_back(std::move(v));
    }
    return out;
}

// Values go into the XML as they are, without escaping. That works because no name made by plan()
// holds an ampersand, an angle bracket or a quote; a new name with one of these would need
// escaping here.
std::string document(const std::vector<PlannedVoucher>& vouchers) {
    std::string xml =
        "<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>"
        "<REQUESTDATA>\n";
    for (const PlannedVoucher& v : vouchers) {
        xml += "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\"><VOUCHER VCHTYPE=\"" + v.type + "\" ACTION=\"Create\">\n";
        xml += "<DATE>" + v.date + "</DATE><VOUCHERTYPENAME>" + v.type + "</VOUCHERTYPENAME>";
        xml += "<VOUCHERNUMBER>" + v.number + "</VOUCHERNUMBER><PARTYLEDGERNAME>" + v.party +
               "</PARTYLEDGERNAME><NARRATION>Generated</NARRATION>\n";
        for (const Leg& l : v.legs) {
            char amount[32];
            std::snprintf(amount, sizeof amount, "%.2f", l.amount);
            // The flag and the sign must agree: a debit is written as Yes with a negative amount,
            // such as -1180.00.
            xml += "<ALLLEDGERENTRIES.LIST><LEDGERNAME>" + l.ledger + "</LEDGERNAME><ISDEEMEDPOSITIVE>" +
                   (l.amount < 0 ? "Yes" : "No") + "</ISDEEMEDPOSITIVE><AMOUNT>" + amount +
                   "</AMOUNT></ALLLEDGERENTRIES.LIST>\n";
        }
        if (v.has_item) {
            // Quantity, rate and amount belong together: 2 Nos at 500.00 make the 1000.00 that the
            // sales or purchase leg carries.
            xml += "<ALLINVENTORYENTRIES.LIST><STOCKITEMNAME>" + v.item +
                   "</STOCKITEMNAME><RATE>500.00/Nos</RATE><AMOUNT>1000.00</AMOUNT><ACTUALQTY>2 Nos</ACTUALQTY>"
                   "</ALLINVENTORYENTRIES.LIST>\n";
        }
        xml += "</VOUCHER></TALLYMESSAGE>\n";
    }
    xml += "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>\n";
    return xml;
}

void BM_ImportDocument(benchmark::State& state) {
    // Built once, outside the loop, so that making the text costs the import nothing.
    const std::string xml = document(plan(kDocumentVouchers));
    for (auto _ : state) {
        auto db = folder().fresh_books();
        // The clock starts after the new books are open, so creating the file and its tables is
        // left out.
        const auto t0 = std::chrono::steady_clock::now();
        auto count = TallyXmlEngine::import_tally_xml(*db, 1, xml);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // A short count also ends the benchmark; an import that skipped vouchers would otherwise
        // look faster than it is.
        if (!count.ok() || *count != static_cast<std::size_t>(kDocumentVouchers)) {
            state.SkipWithError(count.ok() ? "wrong count" : count.error().c_str());
            return;
        }
        state.SetIterationTime(seconds);
        g_import_rate = kDocumentVouchers / seconds;
    }
    state.counters["vouchers_per_s"] = g_import_rate;
    state.counters["document_MB"] = static_cast<double>(xml.size()) / (1 << 20);
}
// UseManualTime makes the library report what SetIterationTime was given. The iteration count is
// fixed because every pass imports the full document into a new file.
BENCHMARK(BM_ImportDocument)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The same vouchers, already resolved to ledger and item ids, posted one
// create_voucher call each: the rate the books give any single poster.
void BM_RawCreateVoucher(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // The default run posts 2000 vouchers against the import's 10000; both results are per second,
    // which is what lets main compare them.
    const auto planned = plan(count);
    for (auto _ : state) {
        auto db = folder().fresh_books();
        std::vector<Voucher> vouchers;
        vouchers.reserve(planned.size());
        for (const PlannedVoucher& p : planned) {
            Voucher v;
            v.company_id = 1;
            v.voucher_type = p.type;
            v.voucher_number = p.number;
            // plan() writes dates the XML way, without dashes: 20260511 becomes 2026-05-11.
            v.date = p.date.substr(0, 4) + "-" + p.date.substr(4, 2) + "-" + p.date.substr(6, 2);
            // Ledgers and items are looked up or created here, before the clock starts, so the
            // measured loop holds nothing but create_voucher calls.
            v.party_ledger_id = *db->get_or_create_ledger(1, p.party, true);
            v.narration = "Generated";
            for (const Leg& l : p.legs) {
                VoucherEntry e;
                e.ledger_id = *db->get_or_create_ledger(1, l.ledger, l.amount < 0);
                // The books keep a positive amount and a separate debit flag, so the sign is taken
                // apart: -1180 becomes 1180 with is_debit true.
                e.amount = l.amount < 0 ? -l.amount : l.amount;
                e.is_debit = l.amount < 0;
                e.bill_ref_type = "On Account";
                v.entries.push_back(e);
            }
            v.total_amount = 1180;
            if (p.has_item) {
                InventoryEntry item;
                item.stock_item_id = *db->get_or_create_stock_item(1, p.item, 500);
                item.quantity = 2;
                item.rate = 500;
                item.amount = 1000;
                v.inventory.push_back(item);
                v.is_invoice = true;
            }
            vouchers.push_back(std::move(v));
        }
        const auto t0 = std::chrono::steady_clock::now();
        for (const Voucher& v : vouchers) {
            auto id = db->create_voucher(v);
            if (!id.ok()) {
                state.SkipWithError(id.error().c_str());
                return;
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        g_raw_rate = count / seconds;
    }
    state.counters["vouchers_per_s"] = g_raw_rate;
}
BENCHMARK(BM_RawCreateVoucher)->Arg(2000)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The scanner on documents full of traps: start tags that never close,
// self-closing look-alikes, and fields without end tags. Time per byte must
// stay flat as the document grows.
std::string trap_document(std::size_t bytes) {
    // In every unit VOUCHER, NAME and ALLLEDGERENTRIES.LIST open and never close, LEDGER closes
    // itself, and VOUCHERTYPENAME only begins like VOUCHER. A scanner that searched to the end of
    // the text for each missing end tag would need time growing with the square of the size.
    const std::string unit =
        "<VOUCHER><NAME x=\"1\">open<LEDGER/><VOUCHERTYPENAME>x</VOUCHERTYPENAME>"
        "<ALLLEDGERENTRIES.LIST><LEDGERNAME>a</LEDGERNAME>\n";
    std::string doc;
    // Whole units are added until the size is reached, so the text can run over by almost one
    // unit.
    doc.reserve(bytes + unit.size());
    while (doc.size() < bytes) doc += unit;
    return doc;
}

void BM_ScanTrapDocument(benchmark::State& state) {
    // The argument is in units of 2^20 bytes.
    const std::string doc = trap_document(static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        auto vouchers = tally_xml::scan_elements(doc, "voucher");
        auto ledgers = tally_xml::scan_elements(doc, "ledger");
        auto name = extract_tag(doc, "NAME");
        auto entries = tally_xml::scan_list_entries(doc, "allledgerentries.list");
        benchmark::DoNotOptimize(vouchers);
        benchmark::DoNotOptimize(ledgers);
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
// Read the two sizes together: with linear scanning the bytes per second stay about equal, while
// quadratic scanning would make the larger one four times slower per byte.
BENCHMARK(BM_ScanTrapDocument)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);

// A well-formed 20 MB document of vouchers, read (not written) field by field.
void BM_ScanVoucherFields(benchmark::State& state) {
    std::string xml = document(plan(kDocumentVouchers));
    // The length of one document is kept because xml grows in the loop below. Each pass copies the
    // first unit bytes again, and the last copy is cut so that the text ends at exactly 20 * 2^20
    // bytes.
    const std::size_t unit = xml.size();
    while (xml.size() < (std::size_t{20} << 20)) xml.append(xml.data(), std::min(unit, (std::size_t{20} << 20) - xml.size()));
    for (auto _ : state) {
        std::size_t fields = 0;
        // The elements are views into xml, which must not change while they are in use. Binding
        // the loop to a member of the returned object keeps that object alive until the loop ends.
        for (std::string_view v : tally_xml::scan_elements(xml, "voucher").elements) {
            // has_value() adds 1 or 0, so the total depends on every lookup and the work cannot be
            // dropped.
            fields += extract_tag(v, "VOUCHERNUMBER").has_value();
            fields += tally_xml::scan_list_entries(v, "allledgerentries.list").size();
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_ScanVoucherFields)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio needs both benchmarks, so nothing is printed when a filter ran only one of them.
    // For example, 6000 against 8000 vouchers per second gives 0.75.
    if (g_import_rate > 0 && g_raw_rate > 0) {
        std::printf("Tally import: %.0f vouchers/s; raw create_voucher: %.0f vouchers/s; ratio %.2f (goal >= 0.50)\n",
                    g_import_rate, g_raw_rate, g_import_rate / g_raw_rate);
    }
    return 0;
}
