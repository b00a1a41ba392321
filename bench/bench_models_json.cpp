// Reading and writing the JSON form of a voucher of many lines, and writing
// a generic reply value.
#include <benchmark/benchmark.h>

#include <string>

#include "models/json.h"

namespace {

// Entries and item lines are filled by position, so the values must stay in the order in which the
// two structs declare their fields. Each i adds one entry and one item line, and even i gives a
// debit: i = 3 is ledger 8 with 3540.75 on the credit side.
zelvora::Voucher sample_voucher(int lines) {
    zelvora::Voucher v;
    v.id = 12;
    v.company_id = 1;
    v.voucher_type = "Sales";
    v.voucher_number = "S/2026/0001";
    v.date = "2026-04-10";
    v.party_ledger_id = 5;
    v.party_ledger_name = "Ravi Traders";
    v.narration = "Being goods sold on credit";
    v.place_of_supply = "07";
    v.is_invoice = true;
    v.total_amount = 118000.5;
    for (int i = 0; i < lines; ++i) {
        v.entries.push_back({i, 5 + i, "Ledger " + std::to_string(i), 1180.25 * i, i % 2 == 0, "New Ref",
                             "S/2026/0001", std::nullopt, std::nullopt, std::nullopt});
        v.inventory.push_back({i, 3 + i, "Item " + std::to_string(i), "8471", 2.0, 499.99, 999.98, 0.0, 18.0,
                               std::nullopt, std::nullopt, "B-1", std::nullopt, "12/27"});
    }
    return v;
}

// The output sizes are summed as they are produced, so the reported byte rate is that of the JSON
// written.
void BM_WriteVoucher(benchmark::State& state) {
    const auto v = sample_voucher(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = zelvora::to_json(v);
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteVoucher)->Arg(2)->Arg(100);

void BM_ReadVoucher(benchmark::State& state) {
    // The text is built once, outside the loop, so only the reading is timed.
    const std::string text = zelvora::to_json(sample_voucher(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        auto v = zelvora::from_json<zelvora::Voucher>(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadVoucher)->Arg(2)->Arg(100);

void BM_ParseAndDumpGeneric(benchmark::State& state) {
    // This is the same text that BM_ReadVoucher parses at 100 lines, so the generic and the typed
    // reader can be compared.
    const std::string text = zelvora::to_json(sample_voucher(100));
    for (auto _ : state) {
        auto v = zelvora::parse_json(text);
        std::string out = zelvora::dump_json(*v);
        benchmark::DoNotOptimize(out);
    }
    // One iteration counts the input text once, although it is both parsed and written out again.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndDumpGeneric);

}  // namespace
BENCHMARK_MAIN();
