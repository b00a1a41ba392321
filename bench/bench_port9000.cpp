// Round trips through the loopback Tally XML listener (status GET and the
// test push, which imports one voucher each), and the data-folder scan's
// text extraction over a large synthetic file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "db/database.h"
#include "tally_binary/tally_binary_engine.h"
#include "tally_xml/port9000_server.h"
#include "tally_xml/port9000_state.h"
#include "tally_xml/port9000_test_push.h"

namespace {

using namespace zelvora;

// A day inside the sample company's year, where the pushed vouchers fall.
const Date kDay = *Date::parse_iso("2026-10-14");

// Serves a throwaway set of books from a background thread for as long as the object lives. The
// constructor builds the members in the order they depend on each other: folder, database,
// listener, thread.
struct ListenerRig {
    std::filesystem::path dir;
    std::shared_ptr<Database> db;
    std::shared_ptr<Port9000State> state = std::make_shared<Port9000State>();
    std::unique_ptr<Port9000Listener> listener;
    std::thread serving;

    ListenerRig() {
        dir = std::filesystem::temp_directory_path() / ("zelvora-bench-port9000-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        db = *Database::open((dir / "books.sqlite").string());
        // Port 0 asks the system for any free port; the benchmark reads the chosen one from
        // listener->port().
        auto bound = Port9000Listener::bind(db, state, 0);
        listener = std::move(bound.value());
        serving = std::thread([this] { listener->run(); });
    }
    ~ListenerRig() {
        // The order matters: run() must be told to return before join() can finish, and the thread
        // uses the listener, so the listener goes after it. The database is let go before its
        // folder is deleted.
        listener->stop();
        serving.join();
        listener.reset();
        db.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_TestPushRoundTrip(benchmark::State& state) {
    ListenerRig rig;
    uint64_t n = 0;
    for (auto _ : state) {
        // The suffix runs B0, B1, B2 and so on, so no two pushes within one rig carry the same
        // one.
        auto reply = post_port9000_test_document(rig.listener->port(), std::chrono::seconds(4), "B" + std::to_string(n++),
                                                 kDay);
        if (!reply.ok()) state.SkipWithError(reply.error().c_str());
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TestPushRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_ExtractUtf16Strings(benchmark::State& state) {
    std::string bytes;
    const std::string words[] = {"Lotus Retail", "18,500.00", "INV-2026-0042", "2026-10-14", "Tax"};
    // The size is tested only after a full pass over the words, so the buffer ends a little above
    // the requested size. The throughput below therefore counts bytes.size().
    while (bytes.size() < static_cast<std::size_t>(state.range(0))) {
        for (const std::string& w : words) {
            for (char c : w) {
                // An ASCII character followed by a zero byte is its UTF-16 little-endian form.
                bytes.push_back(c);
                bytes.push_back('\0');
            }
            bytes += "\x01\x07\xFF\x00\x10\x00";
        }
    }
    for (auto _ : state) {
        auto runs = TallyBinaryEngine::extract_utf16_strings(bytes);
        benchmark::DoNotOptimize(runs);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ExtractUtf16Strings)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
