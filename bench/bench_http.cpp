// The API server under a bounded loopback load: 20 000 requests over 8
// keep-alive connections per route, with requests/s and p50/p99 latency,
// against the same request answered in-process (routing, books, JSON, no
// sockets). The ratio is what the HTTP path costs on top.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "server/http_server.h"
#include "server/routes.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr int kRequests = 20000;
constexpr int kConnections = 8;
const char* const kTargets[] = {"/api/company/stats", "/api/ledgers"};

// The books and a running server, shared by the load report and the
// benchmarks below.
struct Fixture {
    std::filesystem::path dir;
    std::shared_ptr<zelvora::Database> db;
    zelvora::ServerContext ctx;
    std::shared_ptr<zelvora::HttpServerControl> control = std::make_shared<zelvora::HttpServerControl>();
    std::thread thread;
    uint16_t port = 0;

    Fixture() {
        std::string templ = (std::filesystem::temp_directory_path() / "zelvora-bench-XXXXXX").string();
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        dir = templ;
        auto opened = zelvora::Database::open((dir / "books.sqlite").string());
        if (!opened) throw std::runtime_error(opened.error());
        db = *opened;
        ctx.db = db;
        ctx.host_name = zelvora::own_host_name();
        zelvora::BindPlan plan;
        plan.primary = "127.0.0.1";
        plan.port = 0;
        thread = std::thread([this, plan] { (void)zelvora::serve_http(ctx, plan, control); });
        port = control->wait_until_bound().value_or(0);
        if (!port) throw std::runtime_error("server did not bind");
    }
    ~Fixture() {
        control->stop();
        thread.join();
        db.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

struct Connection {
    asio::io_context io;
    tcp::socket socket{io};
    beast::flat_buffer buffer;
    explicit Connection(uint16_t port) { socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port)); }
    unsigned get(const char* target) {
        http::request<http::empty_body> req{http::verb::get, target, 11};
        req.set(http::field::host, "127.0.0.1");
        http::write(socket, req);
        http::response<http::string_body> res;
        http::read(socket, buffer, res);
        return res.result_int();
    }
};

double percentile(std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const std::size_t at = std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()));
    return sorted[at];
}

struct Figures {
    double per_second, p50_us, p99_us;
};

Figures loopback_load(const char* target) {
    Fixture& f = fixture();
    std::vector<std::vector<double>> latencies(kConnections);
    std::atomic<int> failures{0};
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int c = 0; c < kConnections; ++c) {
        clients.emplace_back([&, c] {
            Connection connection(f.port);
            auto& mine = latencies[c];
            mine.reserve(kRequests / kConnections);
            for (int i = 0; i < kRequests / kConnections; ++i) {
                const auto t0 = Clock::now();
                if (connection.get(target) != 200) ++failures;
                mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
        });
    }
    for (auto& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (failures) std::cerr << "  " << failures << " requests failed\n";
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    return {all.size() / seconds, percentile(all, 0.50), percentile(all, 0.99)};
}

Figures in_process(const char* target) {
    Fixture& f = fixture();
    zelvora::HttpRequest req;
    req.method = "GET";
    req.target = target;
    req.headers.emplace_back("Host", "127.0.0.1");
    std::vector<double> all;
    all.reserve(kRequests);
    const auto start = Clock::now();
    for (int i = 0; i < kRequests; ++i) {
        const auto t0 = Clock::now();
        auto res = zelvora::dispatch_request(f.ctx, req);
        benchmark::DoNotOptimize(res);
        all.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(all.begin(), all.end());
    return {all.size() / seconds, percentile(all, 0.50), percentile(all, 0.99)};
}

void load_report() {
    std::printf("Loopback load: %d requests per route, %d keep-alive connections\n", kRequests, kConnections);
    std::printf("%-22s %-10s %12s %10s %10s\n", "route", "path", "requests/s", "p50 us", "p99 us");
    for (const char* target : kTargets) {
        const Figures http_figures = loopback_load(target);
        const Figures local = in_process(target);
        std::printf("%-22s %-10s %12.0f %10.1f %10.1f\n", target, "HTTP", http_figures.per_second,
                    http_figures.p50_us, http_figures.p99_us);
        std::printf("%-22s %-10s %12.0f %10.1f %10.1f\n", target, "in-process", local.per_second, local.p50_us,
                    local.p99_us);
        std::printf("%-22s in-process / HTTP throughput ratio: %.2f\n\n", target,
                    local.per_second / http_figures.per_second);
    }
    std::fflush(stdout);
}

void BM_HttpRoundTrip(benchmark::State& state) {
    const char* target = kTargets[state.range(0)];
    Connection connection(fixture().port);
    for (auto _ : state) benchmark::DoNotOptimize(connection.get(target));
    state.SetLabel(target);
}
BENCHMARK(BM_HttpRoundTrip)->Arg(0)->Arg(1)->UseRealTime();

void BM_InProcess(benchmark::State& state) {
    const char* target = kTargets[state.range(0)];
    zelvora::HttpRequest req;
    req.method = "GET";
    req.target = target;
    for (auto _ : state) benchmark::DoNotOptimize(zelvora::dispatch_request(fixture().ctx, req));
    state.SetLabel(target);
}
BENCHMARK(BM_InProcess)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    load_report();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
