// The voucher dialog's warning read on a book of 100 000 vouchers: the
// current balances of the cash ledger (the busiest one) and a stock item,
// against what the dialog read before for the same warnings (the whole
// trial balance and stock summary).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "db/database.h"
#include "reports/current_balances.h"
#include "reports/reports.h"
#include "support/book_generator.h"

namespace {

using namespace zelvora;

constexpr int kVouchers = 100000;

class Book {
public:
    static Book& get() {
        static Book book;
        return book;
    }
    Database& db() { return *db_; }
    ~Book() {
        db_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    Book() {
        dir_ = std::filesystem::temp_directory_path() / ("zelvora-bench-balances-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        auto opened = Database::open((dir_ / "books.sqlite").string());
        if (!opened.ok()) {
            std::fprintf(stderr, "open failed: %s\n", opened.error().c_str());
            std::abort();
        }
        db_ = *opened;
        bench::BookShape shape;
        shape.stock_items = 200;
        auto made = bench::generate_books(*db_, kVouchers, shape);
        if (!made.ok()) {
            std::fprintf(stderr, "generation failed: %s\n", made.error().c_str());
            std::abort();
        }
    }
    std::filesystem::path dir_;
    std::shared_ptr<Database> db_;
};

// The sample company's cash ledger and first stock item.
const std::vector<int64_t> kLedgers{2};
const std::vector<int64_t> kItems{1};

void BM_WarningsReadBefore(benchmark::State& state) {
    Database& db = Book::get().db();
    for (auto _ : state) {
        auto tb = Reports::get_trial_balance(db, 1);
        auto stock = Reports::get_stock_summary(db, 1);
        if (!tb.ok() || !stock.ok()) state.SkipWithError("report read failed");
        benchmark::DoNotOptimize(tb);
        benchmark::DoNotOptimize(stock);
    }
}

void BM_WarningsRead(benchmark::State& state) {
    Database& db = Book::get().db();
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
