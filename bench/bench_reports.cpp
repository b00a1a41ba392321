// Reports over generated books of 10k and 100k vouchers (three financial
// years, about 4 entries per voucher, 2k extra ledgers and 2k stock items).
//
// The baseline of each book is the floor of every ledger report: one raw
// grouped read of the year's entries per ledger. Each report's time is
// shown with its ratio to that baseline, measured in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "reports/reports.h"
#include "support/book_generator.h"

namespace {

using namespace zelvora;

// One generated book per size, made on first use and kept for the run.
class Books {
public:
    // A static local: built by the first benchmark that needs a book and destroyed at normal exit,
    // which is when the generated files are deleted.
    static Books& get() {
        static Books books;
        return books;
    }
    // Later calls with the same size get the same database back, so anything run against it should
    // only read; a write would change what the following benchmarks measure.
    Database& book(int vouchers) {
        auto it = dbs_.find(vouchers);
        if (it != dbs_.end()) return *it->second;
        std::string path = (dir_ / ("books-" + std::to_string(vouchers) + ".sqlite")).string();
        auto opened = Database::open(path);
        if (!opened.ok()) {
            std::fprintf(stderr, "open failed: %s\n", opened.error().c_str());
            // abort() runs no destructors, so after a failure the folder and its partly filled
            // book stay on disk.
            std::abort();
        }
        auto t0 = std::chrono::steady_clock::now();
        auto made = bench::generate_books(**opened, vouchers);
        if (!made.ok()) {
            std::fprintf(stderr, "generation failed: %s\n", made.error().c_str());
            std::abort();
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(stderr, "[book %d] %lld vouchers, %lld entries, %lld item lines, %lld ledgers, %lld items in %.1f s\n",
                     vouchers, static_cast<long long>(made->vouchers), static_cast<long long>(made->entries),
                     static_cast<long long>(made->inventory_lines), static_cast<long long>(made->ledgers),
                     static_cast<long long>(made->stock_items), seconds);
        // The reference stays good for the whole run, because dbs_ keeps a shared_ptr to the book
        // and its entries are dropped only in the destructor.
        return *dbs_.emplace(vouchers, *opened).first->second;
    }
    ~Books() {
        // Let go of the databases before deleting the files under them.
        dbs_.clear();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    Books() {
        dir_ = std::filesystem::temp_directory_path() / ("zelvora-bench-reports-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    std::filesystem::path dir_;
    std::map<int, std::shared_ptr<Database>> dbs_;
};

// Mean time per run of each benchmark, by book size, for the ratios.
std::map<int, double> baseline_ms;
// One row of the table main prints, keyed by name and book together; rows keep the order in which
// they were first measured.
struct Measured {
    std::string name;
    int book;
    double ms;
    double goal;  // ratio to the baseline it should stay within; 0: none
};
std::vector<Measured> measured;

// Runs one report on the book of the size given by the benchmark's argument and files its mean
// time in measured. Making the book and the warm-up call come before the loop, so neither counts.
template <class F>
void timed(benchmark::State& state, const char* name, double goal, F&& run) {
    const int size = static_cast<int>(state.range(0));
    Database& db = Books::get().book(size);
    run(db);  // warm the page cache before measuring
    double total_ms = 0;
    int64_t n = 0;
    for (auto _ : state) {
        // Timed by hand as well as by the library, so that the mean is at hand here for the ratio
        // and for the table in main.
        auto t0 = std::chrono::steady_clock::now();
        run(db);
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    // n is 0 when the loop never ran; the mean is then 0 instead of a division by zero.
    double mean = n ? total_ms / static_cast<double>(n) : 0;
    // The counter appears only once BM_Baseline has finished for this size. A report at 45 ms over
    // a baseline of 30 ms shows 1.5. Asking count() first keeps operator[] from adding an empty
    // entry.
    if (baseline_ms.count(size) && baseline_ms[size] > 0) state.counters["x_baseline"] = mean / baseline_ms[size];
    // The library runs a benchmark more than once while it settles the
    // number of iterations; the last, longest run is the one kept.
    for (auto& m : measured)
        if (m.name == name && m.book == size) {
            m.ms = mean;
            return;
        }
    measured.push_back({name, size, mean, goal});
}

// Goes through timed like any report, then publishes its mean in baseline_ms for the benchmarks
// that run after it.
void BM_Baseline(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Database& db = Books::get().book(size);
    auto read = [&](Database& d) {
        d.with_connection([](sqlite3* c) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(c,
                "SELECT e.ledger_id, TOTAL(CASE WHEN e.is_debit = 1 THEN e.amount ELSE 0.0 END), "
                "TOTAL(CASE WHEN e.is_debit = 0 THEN e.amount ELSE 0.0 END) "
                "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id WHERE v.company_id = 1 "
                "AND v.date >= (SELECT financial_year_from FROM companies WHERE id = 1) GROUP BY e.ledger_id",
                -1, &st, nullptr);
            // Adding up one column makes the loop use what it reads; DoNotOptimize then keeps the
            // sum from being dropped.
            double sink = 0;
            while (sqlite3_step(st) == SQLITE_ROW) sink += sqlite3_column_double(st, 1);
            sqlite3_finalize(st);
            benchmark::DoNotOptimize(sink);
        });
    };
    (void)db;
    timed(state, "baseline: grouped entry sums", 0, read);
    // rfind(text, 0) == 0 is a prefix test. The row it finds is the one timed has just added or
    // updated, so a repeated run replaces the earlier baseline.
    for (const auto& m : measured)
        if (m.book == size && m.name.rfind("baseline", 0) == 0) baseline_ms[size] = m.ms;
}

// The call is pasted into a lambda without captures, so it can use db and globals but no local
// names. All of it is measured, including any helper it calls, such as year_period.
#define REPORT_BENCH(fn, label, goal, call)                                              \
    void fn(benchmark::State& state) {                                                   \
        timed(state, label, goal, [](Database& db) { benchmark::DoNotOptimize(call); }); \
    }

// The goal is a multiple of the baseline: 1 asks for no slower than the raw read, 2 for at most
// twice its time, and 0 sets no goal.
REPORT_BENCH(BM_TrialBalance, "trial balance", 1, Reports::get_trial_balance(db, 1))
REPORT_BENCH(BM_ProfitAndLoss, "profit and loss", 1, Reports::get_pnl(db, 1))
REPORT_BENCH(BM_BalanceSheet, "balance sheet", 1, Reports::get_balance_sheet(db, 1))
REPORT_BENCH(BM_RatioAnalysis, "ratio analysis", 0, Reports::get_ratio_analysis(db, 1))
REPORT_BENCH(BM_CashFlow, "cash flow", 0, Reports::get_cash_flow(db, 1))
REPORT_BENCH(BM_StockSummary, "stock summary", 0, Reports::get_stock_summary(db, 1))
REPORT_BENCH(BM_Outstandings, "outstandings", 2, Reports::get_outstandings(db, 1))
REPORT_BENCH(BM_Ageing, "ageing analysis", 2, Reports::get_ageing_analysis(db, 1))
REPORT_BENCH(BM_Dashboard, "dashboard", 2, Reports::get_dashboard(db, 1))
// The page always asks for the company's year as an explicit period.
ReportPeriod year_period(Database& db) {
    ReportPeriod period;
    db.with_connection([&](sqlite3* c) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(c, "SELECT financial_year_from FROM companies WHERE id = 1", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            // A missing row, a null or an unreadable date leaves the period as it was
            // default-constructed.
            if (auto start = Date::parse_iso(text ? text : "")) {
                period.from = *start;
                // The last day is one day before the next year starts: from 2026-04-01, adding a
                // year gives 2027-04-01 and going back a day gives 2027-03-31.
                period.to = start->plus_years(1).plus_days(-1);
            }
        }
        sqlite3_finalize(st);
    });
    return period;
}
REPORT_BENCH(BM_DashboardPeriod, "dashboard, the page's period", 2,
             Reports::get_dashboard(db, 1, year_period(db), Date::parse_iso("2026-10-14").value()))
REPORT_BENCH(BM_DayBookFirstPage, "day book, first page of 100", 0, Reports::get_day_book(db, 1))
REPORT_BENCH(BM_DayBookDeepPage, "day book, page at offset 5000", 0,
             Reports::get_day_book(db, 1, std::nullopt, int64_t{100}, int64_t{5000}))
REPORT_BENCH(BM_DayBookOneDay, "day book, one date", 0, Reports::get_day_book(db, 1, std::string("2026-10-14")))
REPORT_BENCH(BM_DayBookCount, "day book count", 0, Reports::get_day_book_count(db, 1))
REPORT_BENCH(BM_AuditTrail, "audit trail, newest 100", 0, Reports::get_audit_trail(db, 1, 100))

void sizes(benchmark::internal::Benchmark* b) { b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond); }

// Has to stay first: benchmarks run in the order they are registered, and the reports below need
// baseline_ms filled to show their ratio.
BENCHMARK(BM_Baseline)->Apply(sizes);
BENCHMARK(BM_TrialBalance)->Apply(sizes);
BENCHMARK(BM_ProfitAndLoss)->Apply(sizes);
BENCHMARK(BM_BalanceSheet)->Apply(sizes);
BENCHMARK(BM_RatioAnalysis)->Apply(sizes);
BENCHMARK(BM_CashFlow)->Apply(sizes);
BENCHMARK(BM_StockSummary)->Apply(sizes);
BENCHMARK(BM_Outstandings)->Apply(sizes);
BENCHMARK(BM_Ageing)->Apply(sizes);
BENCHMARK(BM_Dashboard)->Apply(sizes);
BENCHMARK(BM_DashboardPeriod)->Apply(sizes);
BENCHMARK(BM_DayBookFirstPage)->Apply(sizes);
BENCHMARK(BM_DayBookDeepPage)->Apply(sizes);
BENCHMARK(BM_DayBookOneDay)->Apply(sizes);
BENCHMARK(BM_DayBookCount)->Apply(sizes);
BENCHMARK(BM_AuditTrail)->Apply(sizes);

}  // namespace

// Written out instead of using BENCHMARK_MAIN because the table can be printed only after every
// benchmark has run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Every report against the baseline of its book; goals apply to the
    // 100k book (and a day-book page must take under 10 ms).
    std::printf("\n%-34s %8s %10s %10s  %s\n", "report", "book", "ms", "x baseline", "goal");
    for (const auto& m : measured) {
        double base = baseline_ms.count(m.book) ? baseline_ms[m.book] : 0;
        double ratio = base > 0 ? m.ms / base : 0;
        std::string goal;
        // Other sizes leave this column blank. For example, 54 ms over a baseline of 30 ms is 1.8,
        // which prints "within 2x" for a goal of 2.
        if (m.book == 100000 && m.goal > 0) goal = (ratio <= m.goal ? "within " : "OVER ") + std::to_string(static_cast<int>(m.goal)) + "x";
        // The comma in the prefix picks the three day-book pages and leaves out "day book count".
        if (m.book == 100000 && m.name.rfind("day book, ", 0) == 0) goal = m.ms < 10 ? "under 10 ms" : "OVER 10 ms";
        std::printf("%-34s %8d %10.2f %10.2f  %s\n", m.name.c_str(), m.book, m.ms, ratio, goal.c_str());
    }
    return 0;
}
