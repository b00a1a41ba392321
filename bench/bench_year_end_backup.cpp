// Whole-company operations on generated books: the year rollover, the
// side-panel figures, the bank statement, the integrity check, and the
// backup export and restore. The restore copy is paced on purpose (100
// pages, then 100 ms), so its time is mostly those pauses.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "db/database.h"
#include "support/book_generator.h"

namespace {

namespace fs = std::filesystem;
using zelvora::Database;

// A folder with a name unique to each object, so several can exist in one process. It is deleted
// with its contents when the object goes out of scope.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string templ = (fs::temp_directory_path() / "zelvora-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in the buffer it is given, so templ holds the real
        // name only after this call.
        if (!mkdtemp(templ.data())) std::abort();
        path = templ;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A books file with `vouchers` generated vouchers, made once per size and
// closed, so copies of it are complete single files.
const fs::path& books_file(int vouchers) {
    // Both statics last until the program exits, so a size is generated once however many
    // benchmarks ask for it. The returned reference stays valid when other sizes are added,
    // because a std::map does not move its elements.
    static TempFolder folder;
    static std::map<int, fs::path> made;
    auto it = made.find(vouchers);
    if (it != made.end()) return it->second;
    fs::path path = folder.path / ("books-" + std::to_string(vouchers) + ".sqlite");
    {
        auto db = Database::open(path.string());
        if (!db.ok()) std::abort();
        if (!zelvora::bench::generate_books(**db, vouchers).ok()) std::abort();
    }
    return made.emplace(vouchers, path).first->second;
}

// Gives the caller books it may change while the generated file stays as it was. Any handle on an
// earlier copy at the same path must be released first, since that file is removed and replaced
// here.
std::shared_ptr<Database> open_copy(int vouchers, const fs::path& to) {
    std::error_code ec;
    // copy_file without options fails when the target exists, so an old copy has to go first; on
    // the first call there is none, and the result in ec is not looked at.
    fs::remove(to, ec);
    fs::copy_file(books_file(vouchers), to);
    auto db = Database::open(to.string());
    if (!db.ok()) std::abort();
    return *db;
}

void BM_Rollover(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TempFolder work;
    for (auto _ : state) {
        state.PauseTiming();
        // A rollover changes the books, so each iteration starts from a new copy, made while the
        // clock is paused.
        auto db = open_copy(n, work.path / "work.sqlite");
        state.ResumeTiming();
        auto r = db->rollover_financial_year(1);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        state.PauseTiming();
        // Lets go of this copy before the next iteration replaces its file, and keeps the closing
        // out of the measured time.
        db.reset();
        state.ResumeTiming();
    }
    state.counters["vouchers"] = n;
}
BENCHMARK(BM_Rollover)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Reads(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The second argument selects the call, and names below is indexed by the same value, so a new
    // case needs its label at the same position. One copy serves all iterations.
    const int which = static_cast<int>(state.range(1));
    TempFolder work;
    auto db = open_copy(n, work.path / "work.sqlite");
    for (auto _ : state) {
        switch (which) {
            case 0: benchmark::DoNotOptimize(db->get_company_stats(1)); break;
            case 1: benchmark::DoNotOptimize(db->get_brs_report(1, 3)); break;
            default: benchmark::DoNotOptimize(db->check_integrity()); break;
        }
    }
    static const char* names[] = {"company_stats", "brs", "integrity"};
    state.SetLabel(names[which]);
}
BENCHMARK(BM_Reads)
    ->ArgsProduct({{100000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TempFolder work;
    auto db = open_copy(n, work.path / "work.sqlite");
    // Keeps the size of the latest export, which is then multiplied by the number of iterations
    // for the byte rate.
    size_t bytes = 0;
    for (auto _ : state) {
        auto b = db->export_backup_bytes(1);
        if (!b.ok()) state.SkipWithError(b.error().c_str());
        else bytes = b->size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_Export)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Restore(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TempFolder work;
    auto db = open_copy(n, work.path / "work.sqlite");
    // The backup is taken once from the same books it is restored into, so the export is not part
    // of the measured time.
    auto bytes = db->export_backup_bytes(1);
    if (!bytes.ok()) std::abort();
    for (auto _ : state) {
        auto r = db->restore_from_backup_bytes(*bytes);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes->size()) * state.iterations());
}
BENCHMARK(BM_Restore)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
BENCHMARK_MAIN();
