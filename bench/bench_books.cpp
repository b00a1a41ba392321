// Posting speed of the books database: generated balanced vouchers posted
// through Database::create_voucher (one transaction per voucher), against
// the same rows written with raw prepared statements in one transaction
// and with one transaction per voucher.
//
// On a disk every committed transaction waits for its sync, so posting one
// voucher at a time is bound by the disk, not by this code. The overhead
// comparison therefore runs in a memory-backed folder (/dev/shm), where a
// sync costs nothing; the disk-bound figure is measured separately in the
// temp folder, against raw statements with one transaction per voucher.
// SQLite's synchronous setting is left at its default throughout.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "db/database.h"

namespace {

using zelvora::Database;
using zelvora::InventoryEntry;
using zelvora::Voucher;
using zelvora::VoucherEntry;

// Owns a fresh folder for as long as the object lives, so no iteration sees files of an earlier
// one. Declare it before the database opened inside it: locals are destroyed in reverse order, so
// the database handle goes before the folder.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const std::filesystem::path& base) {
        // mkdtemp replaces the X's in place and so needs a writable buffer. The base folder must
        // already exist, or the process aborts.
        std::string templ = (base / "zelvora-bench-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        path = templ;
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path, ec);
    }
};

// Balanced vouchers of the sample company: 2 to 4 ledger lines, a third of
// them with one or two item lines.
std::vector<Voucher> generate(int n) {
    // The fixed seed makes runs of the same build post the same rows, which keeps their rates
    // comparable.
    std::mt19937_64 rng(20260401);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char* types[] = {"Sales", "Purchase", "Receipt", "Payment", "Journal"};
    std::vector<Voucher> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        Voucher v;
        v.company_id = 1;
        v.voucher_type = types[i % 5];
        v.voucher_number = "B-" + std::to_string(i);
        char date[16];
        // Days stop at 28 so that the date exists in whichever month is drawn. The text, such as
        // 2026-04-07, takes 10 characters plus the terminator.
        std::snprintf(date, sizeof date, "2026-%02d-%02d", pick(4, 12), pick(1, 28));
        v.date = date;
        v.party_ledger_id = 12 + pick(0, 3);
        v.narration = "Generated voucher " + std::to_string(i);
        // Drawn in hundredths and divided, so amounts run from 1.00 to 5000.00 with at most two
        // decimals.
        const double amount = pick(100, 500000) / 100.0;
        v.total_amount = amount;
        const int lines = pick(2, 4);
        VoucherEntry head;
        head.ledger_id = *v.party_ledger_id;
        head.amount = amount;
        head.is_debit = true;
        v.entries.push_back(head);
        double left = amount;
        for (int k = 1; k < lines; ++k) {
            VoucherEntry e;
            e.ledger_id = pick(2, 11);
            // Each credit line but the last takes half of what is left, cut to whole hundredths:
            // left * 50 is that half counted in hundredths. The last takes the remainder, which is
            // what balances the voucher against its single debit. For 100.01 over 4 lines the
            // credits are 50.00, 25.00 and 25.01; with 2 lines the one credit takes everything.
            e.amount = k + 1 == lines ? left : static_cast<double>(static_cast<long>(left * 50)) / 100.0;
            left -= e.amount;
            e.is_debit = false;
            v.entries.push_back(e);
        }
        // i = 0 counts too, so 10000 vouchers hold 3334 with items. Item amounts come from
        // quantity and rate alone, 4 units giving 600, and take no part in the ledger balance.
        if (i % 3 == 0) {
            for (int k = pick(1, 2); k > 0; --k) {
                InventoryEntry line;
                line.stock_item_id = pick(1, 2);
                line.quantity = pick(1, 20);
                line.rate = 150;
                line.amount = line.quantity * line.rate;
                // Set on every item line because raw_insert dereferences it without a check, as it
                // does party_ledger_id and narration.
                line.godown_id = pick(1, 3);
                v.inventory.push_back(line);
            }
        }
        out.push_back(std::move(v));
    }
    return out;
}

// Builds a list on the first request for its size and hands out the cached one afterwards, so
// cases with equal n post identical rows. std::map does not move its elements, so a returned
// reference stays valid when another size is added. Callers fetch the list before starting their
// clock, which keeps generation out of the figures.
const std::vector<Voucher>& vouchers(int n) {
    static std::map<int, std::vector<Voucher>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) it = cache.emplace(n, generate(n)).first;
    return it->second;
}

// Filled by record() while the benchmarks run and read by main() afterwards; a case that runs
// again replaces its earlier rate.
std::map<std::string, double> g_rates;  // vouchers per second, by case

enum Where { kMemory = 0, kDisk = 1 };

std::filesystem::path base_folder(int64_t where) {
    if (where == kMemory && std::filesystem::is_directory("/dev/shm")) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// Gives names such as create_voucher/10000/memory. The lookups in main() spell these strings out,
// so a change of format or case name has to be made there too.
std::string key(const std::string& name, int n, int64_t where) {
    return name + "/" + std::to_string(n) + (where == kMemory ? "/memory" : "/disk");
}

void record(benchmark::State& state, const std::string& name, int n, double seconds) {
    const double rate = n / seconds;
    g_rates[key(name, n, state.range(1))] = rate;
    state.counters["vouchers_per_s"] = rate;
}

void BM_CreateVoucher(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto& list = vouchers(n);
    for (auto _ : state) {
        TempFolder dir(base_folder(state.range(1)));
        // Opening the books comes before the clock starts and the folder is removed after it is
        // read, so neither enters the reported time.
        auto db = Database::open((dir.path / "books.sqlite").string());
        if (!db.ok()) {
            state.SkipWithError(db.error().c_str());
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        for (const auto& v : list) {
            auto id = (*db)->create_voucher(v);
            if (!id.ok()) {
                state.SkipWithError(id.error().c_str());
                return;
            }
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        record(state, "create_voucher", n, took.count());
    }
}

// The same rows through raw prepared statements (head, lines, audit row),
// in one transaction or one per voucher.
void raw_insert(sqlite3* c, const std::vector<Voucher>& list, bool one_transaction) {
    // Statements are prepared once per call and reused for all vouchers. One that does not fit the
    // schema aborts the run instead of yielding a figure.
    auto prep = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(c, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
        return st;
    };
    sqlite3_stmt* head = prep(
        "INSERT INTO vouchers (company_id, voucher_type, voucher_number, date, party_ledger_id, narration, "
        "place_of_supply, is_invoice, total_amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    sqlite3_stmt* entry = prep(
        "INSERT INTO voucher_entries (voucher_id, ledger_id, amount, is_debit, bill_ref_type, bill_ref_no, "
        "bank_date, cost_centre_id) VALUES (?1, ?2, ?3, ?4, 'New Ref', NULL, NULL, NULL)");
    sqlite3_stmt* item = prep(
        "INSERT INTO inventory_entries (voucher_id, stock_item_id, quantity, rate, amount, discount_pct, "
        "godown_id, batch_no, mfg_date, expiry_date) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL, NULL, NULL)");
    sqlite3_stmt* audit = prep(
        "INSERT INTO audit_trail (company_id, action, voucher_id, voucher_type, voucher_number, amount, user, "
        "details) VALUES (?1, 'CREATE', ?2, ?3, ?4, ?5, 'Admin', ?6)");
    // Each insert must finish with SQLITE_DONE. The reset is needed before the statement accepts
    // new bindings; it does not clear the old ones, so the loops below bind every parameter again.
    auto run = [](sqlite3_stmt* st) {
        if (sqlite3_step(st) != SQLITE_DONE) std::abort();
        sqlite3_reset(st);
    };
    // With one transaction, BEGIN and COMMIT surround the loop and 10000 vouchers cost one commit;
    // otherwise each voucher has its own pair inside the loop and they cost 10000.
    if (one_transaction) sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& v : list) {
        if (!one_transaction) sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(head, 1, v.company_id);
        // SQLITE_STATIC tells SQLite not to copy the text. That works because the strings belong
        // to the list, which outlives the step.
        sqlite3_bind_text(head, 2, v.voucher_type.data(), static_cast<int>(v.voucher_type.size()), SQLITE_STATIC);
        sqlite3_bind_text(head, 3, v.voucher_number.data(), static_cast<int>(v.voucher_number.size()), SQLITE_STATIC);
        sqlite3_bind_text(head, 4, v.date.data(), static_cast<int>(v.date.size()), SQLITE_STATIC);
        sqlite3_bind_int64(head, 5, *v.party_ledger_id);
        sqlite3_bind_text(head, 6, v.narration->data(), static_cast<int>(v.narration->size()), SQLITE_STATIC);
        sqlite3_bind_null(head, 7);
        sqlite3_bind_int64(head, 8, v.is_invoice);
        sqlite3_bind_double(head, 9, v.total_amount);
        run(head);
        // Has to be read right after the head insert, because the entry, item and audit inserts on
        // this connection can replace the last rowid. The saved id links those rows to their
        // voucher.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(c);
        for (const auto& e : v.entries) {
            sqlite3_bind_int64(entry, 1, id);
            sqlite3_bind_int64(entry, 2, e.ledger_id);
            sqlite3_bind_double(entry, 3, e.amount);
            sqlite3_bind_int64(entry, 4, e.is_debit);
            run(entry);
        }
        for (const auto& i : v.inventory) {
            sqlite3_bind_int64(item, 1, id);
            sqlite3_bind_int64(item, 2, i.stock_item_id);
            sqlite3_bind_double(item, 3, i.quantity);
            sqlite3_bind_double(item, 4, i.rate);
            sqlite3_bind_double(item, 5, i.amount);
            sqlite3_bind_double(item, 6, i.discount_pct);
            sqlite3_bind_int64(item, 7, *i.godown_id);
            run(item);
        }
        // Local to this pass of the loop and bound without a copy, so the audit statement has to
        // run before it goes out of scope. The next pass binds a new text before stepping again.
        const std::string details = "Voucher created with " + std::to_string(v.entries.size()) + " entries";
        sqlite3_bind_int64(audit, 1, v.company_id);
        sqlite3_bind_int64(audit, 2, id);
        sqlite3_bind_text(audit, 3, v.voucher_type.data(), static_cast<int>(v.voucher_type.size()), SQLITE_STATIC);
        sqlite3_bind_text(audit, 4, v.voucher_number.data(), static_cast<int>(v.voucher_number.size()), SQLITE_STATIC);
        sqlite3_bind_double(audit, 5, v.total_amount);
        sqlite3_bind_text(audit, 6, details.data(), static_cast<int>(details.size()), SQLITE_STATIC);
        run(audit);
        if (!one_transaction) sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (one_transaction) sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    for (auto* st : {head, entry, item, audit}) sqlite3_finalize(st);
}

// Shared body of the two raw cases. raw_insert creates no tables, so the books are opened through
// Database::open first, just as for create_voucher.
void raw_case(benchmark::State& state, bool one_transaction) {
    const int n = static_cast<int>(state.range(0));
    const auto& list = vouchers(n);
    for (auto _ : state) {
        TempFolder dir(base_folder(state.range(1)));
        auto db = Database::open((dir.path / "books.sqlite").string());
        if (!db.ok()) {
            state.SkipWithError(db.error().c_str());
            return;
        }
        double seconds = 0;
        (*db)->with_connection([&](sqlite3* c) {
            // Started inside the callback, so reaching the connection is not counted; preparing
            // and finalizing the four statements is.
            const auto start = std::chrono::steady_clock::now();
            raw_insert(c, list, one_transaction);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        state.SetIterationTime(seconds);
        record(state, one_transaction ? "raw_one_transaction" : "raw_transaction_per_voucher", n, seconds);
    }
}

void BM_RawOneTransaction(benchmark::State& state) { raw_case(state, true); }
void BM_RawTransactionPerVoucher(benchmark::State& state) { raw_case(state, false); }

// One iteration already posts n vouchers, so it is not repeated. Manual time makes the library
// report the value from SetIterationTime; its own clock would include opening and deleting the
// books.
BENCHMARK(BM_CreateVoucher)
    ->Args({10000, kMemory})
    ->Args({100000, kMemory})
    ->Args({5000, kDisk})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOneTransaction)
    ->Args({10000, kMemory})
    ->Args({100000, kMemory})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTransactionPerVoucher)
    ->Args({10000, kMemory})
    ->Args({5000, kDisk})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nVouchers per second (second figure: memory-backed folder or disk):\n");
    for (const auto& [name, rate] : g_rates) std::printf("  %-44s %10.0f\n", name.c_str(), rate);
    auto ratio = [](const std::string& a, const std::string& b, const char* label) {
        // A filter on the command line can leave cases out, so a ratio with either side missing is
        // skipped. A printed 0.800 means the first case reaches 80 percent of the second one's
        // rate.
        auto x = g_rates.find(a), y = g_rates.find(b);
        if (x != g_rates.end() && y != g_rates.end())
            std::printf("  %-62s %.3f\n", label, x->second / y->second);
    };
    std::printf("Ratios:\n");
    ratio("create_voucher/10000/memory", "raw_one_transaction/10000/memory",
          "create_voucher / raw one transaction, 10000 vouchers");
    ratio("create_voucher/100000/memory", "raw_one_transaction/100000/memory",
          "create_voucher / raw one transaction, 100000 vouchers");
    ratio("create_voucher/10000/memory", "raw_transaction_per_voucher/10000/memory",
          "create_voucher / raw transaction per voucher, 10000 vouchers");
    ratio("create_voucher/5000/disk", "raw_transaction_per_voucher/5000/disk",
          "create_voucher / raw transaction per voucher, on disk, 5000");
    return 0;
}
