// The voucher dialog's warning read on a book of 100 000 vouchers: the
// current balances of the cash ledger (the busiest one) and a stock item,
// against what the dialog read before for the same warnings (the whole
// trial balance and stock summary).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "db/database.h"
#include "reports/current_balances.h"
#include "reports/reports.h"
#include "support/book_generator.h"

namespace {

using namespace zelvora;

constexpr int kVouchers = 100000;

// A trading book with 200 stock items.
bench::GeneratedBook& book() {
    static bench::GeneratedBook b("balances", kVouchers, [] {
        bench::BookShape shape;
        shape.stock_items = 200;
        return shape;
    }());
    return b;
}

// The sample company's cash ledger and first stock item.
const std::vector<int64_t> kLedgers{2};
const std::vector<int64_t> kItems{1};

void BM_WarningsReadBefore(benchmark::State& state) {
    Database& db = book().db();
    for (auto _ : state) {
        auto tb = Reports::get_trial_balance(db, 1);
        auto stock = Reports::get_stock_summary(db, 1);
        if (!tb.ok() || !stock.ok()) state.SkipWithError("report read failed");
        benchmark::DoNotOptimize(tb);
        benchmark::DoNotOptimize(stock);
    }
}

void BM_WarningsRead(benchmark::State& state) {
    Database& db = book().db();
    for (auto _ : state) {
        auto read = read_current_balances(db, 1, kLedgers, kItems);
        if (!read.ok()) state.SkipWithError(read.error().c_str());
        benchmark::DoNotOptimize(read);
    }
}

}  // namespace

BENCHMARK(BM_WarningsReadBefore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarningsRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
