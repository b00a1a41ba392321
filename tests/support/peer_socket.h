#pragma once
// A plain TCP connection to 127.0.0.1 made from a chosen loopback source
// address (any of 127.0.0.0/8 is this machine's), so that one test can stand
// in for several peers; with deadlines on every read, for tests of what a
// server does to clients that stall.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvora::testing {

class PeerSocket {
public:
    // Throws std::runtime_error when the connection cannot be made.
    PeerSocket(const std::string& source, uint16_t port);
    ~PeerSocket();
    PeerSocket(PeerSocket&& other) noexcept;
    PeerSocket& operator=(PeerSocket&& other) noexcept;
    PeerSocket(const PeerSocket&) = delete;
    PeerSocket& operator=(const PeerSocket&) = delete;

    // False when the peer has reset or closed the connection.
    bool send(std::string_view bytes);
    // Everything read until the server closes the connection, or until
    // `wait` passes with nothing more read.
    std::string read_until_closed(std::chrono::milliseconds wait);
    // True when the server closed the connection (end of stream or reset)
    // within `wait`; what it sent first is dropped.
    bool closed_within(std::chrono::milliseconds wait);
    // The status of the first reply line read within `wait` (0: none).
    unsigned read_status(std::chrono::milliseconds wait);

private:
    int fd_ = -1;
    std::string pending_;
};

}  // namespace zelvora::testing
