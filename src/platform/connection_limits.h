#pragma once
// How many connections a listener holds open at once, in total and from any
// one peer address, so that no client (nor a few together) can take every
// descriptor and every byte of memory of the program. Not thread-safe: each
// listener keeps its own, on its I/O thread.
#include <cstddef>
#include <string>
#include <unordered_map>

namespace zelvora::platform {

// The addresses that this machine's own programs (the program's window,
// Tally) connect from: 127.0.0.1 and ::1, also IPv4-mapped. Other loopback
// addresses are on this machine too, but nothing of ours uses them, so for
// the caps they count as any other peer (which also lets a test stand in
// for many peers from one machine).
bool is_own_machine_address(const std::string& address);

class ConnectionLimits {
public:
    ConnectionLimits(std::size_t total, std::size_t per_peer) : total_(total), per_peer_(per_peer) {}

    // Counts a new connection from `peer` (an address, without the port)
    // and says true, or says false and counts nothing when it would go over
    // a cap. Every address, the machine's own included, has the per-peer
    // cap; a connection from the machine itself (`own`) is never refused for
    // the total, so the program's own window is served however many other
    // machines hold connections.
    bool admit(const std::string& peer, bool own);
    // The end of a connection that admit() counted.
    void release(const std::string& peer);

    std::size_t open() const { return open_; }
    std::size_t open_from(const std::string& peer) const;

private:
    std::size_t total_;
    std::size_t per_peer_;
    std::size_t open_ = 0;
    std::unordered_map<std::string, std::size_t> by_peer_;
};

}  // namespace zelvora::platform
