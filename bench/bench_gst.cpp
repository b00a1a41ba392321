// GST returns over a 100k-voucher book. The baseline is the plain read of
// the vouchers of the tax period that both returns cover by default (the
// month of the newest voucher).
#include <benchmark/benchmark.h>

#include <string>

#include "db/database.h"
#include "gst/gst_engine.h"
#include "support/book_generator.h"

namespace {

using namespace zelvora;

constexpr int kVouchers = 100000;

// The generated trading book: sales and purchases with item lines and
// CGST+SGST or IGST legs, receipts, payments, notes and the rest.
bench::GeneratedBook& book() {
    static bench::GeneratedBook b("gst", kVouchers);
    return b;
}

void BM_VoucherListPeriod(benchmark::State& state) {
    auto& db = book().db();
    auto newest = db.get_vouchers(1, 1);
    if (!newest.ok() || newest->empty()) return state.SkipWithError("no voucher");
    // Turns the newest date into the month-then-year form the parser is given: 2026-07-15 is cut
    // to 2026-07, then rearranged to 072026.
    const std::string month = newest->front().date.substr(0, 7);
    auto period = parse_gst_period(month.substr(5, 2) + month.substr(0, 4));
    if (!period) return state.SkipWithError("no period");
    for (auto _ : state) {
        auto r = db.get_vouchers_between(1, period->from, period->to);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(r);
    }
}

// Times building the return and writing it as JSON together; DoNotOptimize keeps the text from
// being discarded as unused.
void BM_Gstr1(benchmark::State& state) {
    auto& db = book().db();
    for (auto _ : state) {
        auto r = GstEngine::generate_gstr1(db, 1);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        auto text = to_json(*r);
        benchmark::DoNotOptimize(text);
    }
}

// Same return as BM_Gstr1 but written with to_json_pretty, so the gap between the two figures
// comes from the serializer.
void BM_Gstr1Download(benchmark::State& state) {
    auto& db = book().db();
    for (auto _ : state) {
        auto r = GstEngine::generate_gstr1(db, 1);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        auto text = to_json_pretty(*r);
        benchmark::DoNotOptimize(text);
    }
}

void BM_Gstr3b(benchmark::State& state) {
    auto& db = book().db();
    for (auto _ : state) {
        auto r = GstEngine::generate_gstr3b(db, 1);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        auto text = dump_json(*r);
        benchmark::DoNotOptimize(text);
    }
}

// MinTime raises the iteration count until a case has run for about 2 seconds, which steadies the
// mean of slow passes.
BENCHMARK(BM_VoucherListPeriod)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Gstr1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Gstr1Download)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Gstr3b)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
