// The proposed voucher number over a book of 100k vouchers: one read of the
// (company, type, number) index, however many numbers the type holds.
#include <benchmark/benchmark.h>

#include <string>

#include "db/database.h"
#include "support/book_generator.h"

namespace {

using namespace zelvora;

Database* big_book() {
    static bench::GeneratedBook book("numbers", 100000);
    return &book.db();
}

// The generator numbers sales "Ss-0000001" onwards.
void BM_NextVoucherNumber(benchmark::State& state) {
    auto db = big_book();
    for (auto _ : state) {
        auto next = db->next_voucher_sequence(1, "Sales", "Ss-");
        if (!next.ok()) state.SkipWithError(next.error().c_str());
        benchmark::DoNotOptimize(next);
    }
}

void BM_VoucherNumberTaken(benchmark::State& state) {
    auto db = big_book();
    for (auto _ : state) benchmark::DoNotOptimize(db->voucher_number_taken(1, "Sales", "Ss-0000042"));
}

}  // namespace

BENCHMARK(BM_NextVoucherNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VoucherNumberTaken)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
