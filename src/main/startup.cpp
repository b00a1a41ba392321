#include "main/startup.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <system_error>
#include <thread>

#include "db/database.h"
#include "platform/app_window.h"
#include "platform/private_temp.h"
#include "platform/process.h"
#include "server/http_server.h"
#include "tally_xml/port9000_server.h"
#include "tally_xml/port9000_state.h"

namespace zelvora {

namespace fs = std::filesystem;

std::string page_address(uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

fs::path prepare_data_folder(const fs::path& base) {
    const fs::path data = base / "data";
    std::error_code ec;
    const auto st = fs::status(data, ec);
    if (ec || !fs::exists(st)) fs::create_directories(data, ec);
    return data;
}

namespace {

Result<uint16_t> port_setting(const char* name, uint16_t fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return fallback;
    const std::string text(value);
    unsigned long port = 0;
    bool digits = true;
    for (char c : text) {
        if (c < '0' || c > '9') digits = false;
        else if (port <= 65535) port = port * 10 + static_cast<unsigned long>(c - '0');
    }
    if (!digits || port < 1 || port > 65535)
        return fail(std::string(name) + " must be a port number from 1 to 65535, not \"" + text + "\"");
    return static_cast<uint16_t>(port);
}

}  // namespace

Result<Ports> ports_from_environment() {
    auto page = port_setting("ZELVORA_PAGE_PORT", kPagePort);
    if (!page) return page.take_error();
    auto tally = port_setting("ZELVORA_TALLY_PORT", kTallyPort);
    if (!tally) return tally.take_error();
    if (*page == *tally)
        return fail("ZELVORA_PAGE_PORT and ZELVORA_TALLY_PORT must differ; both are " + std::to_string(*page));
    return Ports{*page, *tally};
}

bool loopback_port_answers(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (rc < 0 && errno == EINTR);
    ::close(fd);
    return rc == 0;
}

namespace {

void open_window(const std::string& url, const fs::path& data) {
    if (auto browser = platform::launch_app_window(url, data)) platform::release_process(browser->pid);
}

// Runs one server until it gives up. Whatever it ends with, only this
// thread ends: an escaping exception would otherwise take the whole process,
// and the other server with it.
template <class Serve>
void serve_or_report(const char* prefix, Serve&& serve) {
    try {
        auto status = serve();
        if (!status.ok()) std::cerr << prefix << status.error() << "\n" << std::flush;
    } catch (const std::exception& e) {
        std::cerr << prefix << e.what() << "\n" << std::flush;
    } catch (...) {
        std::cerr << prefix << "unknown failure\n" << std::flush;
    }
}

}  // namespace

int run_zelvora() {
    const auto ports = ports_from_environment();
    if (!ports.ok()) {
        std::cerr << "[Zelvora] " << ports.error() << "\n" << std::flush;
        return 1;
    }

    // A copy of this program that was killed (during a restore, say) leaves
    // its private temporary folders behind, each holding a copy of the books.
    platform::remove_leftover_temp_folders();
    // Before any thread starts: the servers' threads share a few pools.
    platform::bound_allocator_pools();

    const fs::path data = prepare_data_folder(platform::executable_folder());
    const std::string db_path = (data / "zelvora.sqlite").string();

    auto opened = Database::open(db_path);
    if (!opened.ok()) {
        std::cerr << "[Zelvora] Fatal error initializing database: " << opened.error() << "\n" << std::flush;
        return 1;
    }
    std::shared_ptr<Database> db = std::move(*opened);

    const std::string url = page_address(ports->page);
    if (loopback_port_answers(ports->page)) {
        // Another copy serves the books: show its page and leave it alone.
        open_window(url, data);
        db.reset();
        return 0;
    }

    auto state = std::make_shared<Port9000State>();
    try {
        std::thread([db, state, tally = ports->tally] {
            serve_or_report("[Zelvora] Port 9000 Server error: ",
                            [&] { return start_tally_port9000_server(db, state, tally); });
        }).detach();
        ServerContext ctx;
        ctx.db = db;
        ctx.port9000 = state;
        ctx.tally_port = ports->tally;  // where the page's test push goes
        std::thread([ctx, page = ports->page] {
            serve_or_report("[Zelvora] Server error: ", [&] { return start_http_server(ctx, page); });
        }).detach();
    } catch (const std::system_error& e) {
        std::cerr << "[Zelvora] Fatal error starting the servers: " << e.what() << "\n" << std::flush;
        // A server thread may already be running: end here rather than tear
        // down statics under it on the way out of main.
        std::_Exit(1);
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    open_window(url, data);

    // The servers hold the process; it ends through the API's quit route.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace zelvora
