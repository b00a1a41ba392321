#pragma once
// Runs a copy of the real executable in a temp folder, with an environment
// of the test's choosing and its output captured in files there.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zelvora::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Polls `ready` until it holds or `limit` passes. Only a bound on waiting for
// the process: never a measure of its speed.
template <class F>
bool eventually(F&& ready, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
}

inline bool port_answers(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// A listening socket of the test's own on 127.0.0.1:<port>.
class LoopbackListener {
public:
    explicit LoopbackListener(uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0) {
            ::close(fd_);
            throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
        }
    }
    ~LoopbackListener() { ::close(fd_); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // Accepts one pending connection (or none, without blocking) and
    // returns the bytes the peer sent before closing.
    std::optional<std::string> take_connection() {
        const int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (conn < 0) return std::nullopt;
        std::string got;
        char buf[4096];
        eventually([&] {
            const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
            return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        }, 5s);
        ::close(conn);
        return got;
    }

    void set_nonblocking() { ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK); }

private:
    int fd_ = -1;
};

// The ports that copies of the program are given: ZELVORA_PAGE_PORT and
// ZELVORA_TALLY_PORT from this test's own environment, which CTest sets for
// a suite that runs beside others; without them, the program's defaults.
struct CopyPorts {
    uint16_t page = 9191;
    uint16_t tally = 9000;
    bool from_environment = false;
};

inline CopyPorts copy_ports() {
    CopyPorts ports;
    const char* page = std::getenv("ZELVORA_PAGE_PORT");
    const char* tally = std::getenv("ZELVORA_TALLY_PORT");
    if (page && *page) ports.page = static_cast<uint16_t>(std::stoi(page));
    if (tally && *tally) ports.tally = static_cast<uint16_t>(std::stoi(tally));
    ports.from_environment = (page && *page) || (tally && *tally);
    return ports;
}

// One copy of the program in its own folder.
class ZelvoraCopy {
public:
    explicit ZelvoraCopy(const fs::path& dir) : dir_(dir) {
        fs::copy_file(ZELVORA_EXECUTABLE, exe(), fs::copy_options::overwrite_existing);
    }
    ~ZelvoraCopy() { kill(); }
    ZelvoraCopy(const ZelvoraCopy&) = delete;
    ZelvoraCopy& operator=(const ZelvoraCopy&) = delete;

    uint16_t page_port() const { return ports_.page; }
    uint16_t tally_port() const { return ports_.tally; }

    fs::path exe() const { return dir_ / "zelvora"; }
    fs::path data() const { return dir_ / "data"; }
    std::string out() const { return read_text(dir_ / ("stdout" + std::to_string(runs_) + ".txt")); }
    std::string err() const { return read_text(dir_ / ("stderr" + std::to_string(runs_) + ".txt")); }

    // Starts the program with only these variables set (each "NAME=value"),
    // and the ports of copy_ports() when they come from the environment;
    // the current folder is the test's, not the program's.
    void start(std::vector<std::string> env = {"PATH=/usr/bin:/bin"}) {
        if (pid_ > 0) throw std::logic_error("already running");
        if (ports_.from_environment) {
            env.push_back("ZELVORA_PAGE_PORT=" + std::to_string(ports_.page));
            env.push_back("ZELVORA_TALLY_PORT=" + std::to_string(ports_.tally));
        }
        ++runs_;
        exit_status_.reset();
        const std::string out_file = (dir_ / ("stdout" + std::to_string(runs_) + ".txt")).string();
        const std::string err_file = (dir_ / ("stderr" + std::to_string(runs_) + ".txt")).string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        std::string program = exe().string();
        std::vector<char*> argv{program.data(), nullptr};
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start the program");
        }
    }

    // The exit status once the program has ended by itself within `limit`;
    // -1 when it was ended by a signal.
    std::optional<int> wait_exit(std::chrono::milliseconds limit = 20s) {
        eventually([&] { return poll(); }, limit);
        return exit_status_;
    }

    bool running() { return pid_ > 0 && !poll(); }
    pid_t pid() const { return pid_; }

    bool wait_for_output(const std::string& text, std::chrono::milliseconds limit = 20s) {
        return eventually([&] { return out().find(text) != std::string::npos || (pid_ > 0 && poll()); }, limit) &&
               out().find(text) != std::string::npos;
    }

    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        // The ports must be free for whatever runs next.
        eventually([this] { return !port_answers(ports_.page) && !port_answers(ports_.tally); }, 10s);
    }

private:
    bool poll() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        return true;
    }

    fs::path dir_;
    CopyPorts ports_ = copy_ports();
    pid_t pid_ = -1;
    int runs_ = 0;
    std::optional<int> exit_status_;
};

}  // namespace zelvora::testing
