/*
 * Opens a blocking TCP connection from a chosen source address and polls before each recv, so that
 * no read waits for ever. Bytes read by read_status stay in pending_, where its next call looks
 * first and from which read_until_closed hands them out ahead of newer ones. closed_within reads
 * past that buffer, straight from the socket. One object owns the descriptor at a time, and -1
 * marks an object that has none.
 */
#include "support/peer_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace zelvora::testing {

namespace {

sockaddr_in loopback(const std::string& address, uint16_t port) {
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &out.sin_addr) != 1) throw std::runtime_error("bad address " + address);
    return out;
}

}  // namespace

PeerSocket::PeerSocket(const std::string& source, uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket: " + std::to_string(errno));
    // Port 0 lets the kernel pick a free source port, so several connections can share one source
    // address.
    const sockaddr_in from = loopback(source, 0);
    const sockaddr_in to = loopback("127.0.0.1", port);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        // close may overwrite errno, so it is saved first. The destructor does not run when a
        // constructor throws, hence the close here.
        const int e = errno;
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error("connect from " + source + ": errno " + std::to_string(e));
    }
}

PeerSocket::~PeerSocket() {
    if (fd_ >= 0) ::close(fd_);
}

PeerSocket::PeerSocket(PeerSocket&& other) noexcept : fd_(other.fd_), pending_(std::move(other.pending_)) {
    // Without this both destructors would close the same descriptor number, which may belong to
    // another socket by then.
    other.fd_ = -1;
}

PeerSocket& PeerSocket::operator=(PeerSocket&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        pending_ = std::move(other.pending_);
        other.fd_ = -1;
    }
    return *this;
}

bool PeerSocket::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would
        // end the test process. The loop is there because send may take only part of the bytes.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string PeerSocket::read_until_closed(std::chrono::milliseconds wait) {
    std::string out = std::move(pending_);
    pending_.clear();
    char buffer[16384];
    for (;;) {
        // The wait starts anew for each poll: with 200 ms, a server sending a byte every 100 ms is
        // read until it closes.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return out;
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return out;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

bool PeerSocket::closed_within(std::chrono::milliseconds wait) {
    // One deadline for the whole call: arriving bytes do not extend it.
    const auto until = std::chrono::steady_clock::now() + wait;
    char buffer[16384];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
}

unsigned PeerSocket::read_status(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    char buffer[4096];
    while (pending_.find("\r\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return 0;
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    // "HTTP/1.1 503 ..."
    if (pending_.size() < 12 || pending_.compare(0, 5, "HTTP/") != 0) return 0;
    // In "HTTP/1.1 503" the status is the three characters from offset 9, hence the minimum of 12
    // above.
    return static_cast<unsigned>(std::stoul(pending_.substr(9, 3)));
}

}  // namespace zelvora::testing
