/*
 * Counts open connections in a map keyed by peer address. admit() adds to it and release() takes
 * away, so a caller pairs each successful admit() with one release().
 */
#include "platform/connection_limits.h"

namespace zelvora::platform {

bool is_own_machine_address(const std::string& address) {
    return address == "127.0.0.1" || address == "::1" || address == "::ffff:127.0.0.1";
}

bool ConnectionLimits::admit(const std::string& peer, bool own) {
    if (!own && open_ >= total_) return false;
    std::size_t& from_peer = by_peer_[peer];
    if (from_peer >= per_peer_) {
        // Reached only when the per-peer cap is 0: the lookup above has just inserted an empty
        // entry.
        if (from_peer == 0) by_peer_.erase(peer);
        return false;
    }
    ++from_peer;
    ++open_;
    return true;
}

void ConnectionLimits::release(const std::string& peer) {
    auto it = by_peer_.find(peer);
    if (it == by_peer_.end()) return;
    if (--it->second == 0) by_peer_.erase(it);
    --open_;
}

std::size_t ConnectionLimits::open_from(const std::string& peer) const {
    auto it = by_peer_.find(peer);
    return it == by_peer_.end() ? 0 : it->second;
}

}  // namespace zelvora::platform
