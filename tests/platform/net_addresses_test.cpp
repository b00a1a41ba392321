/*
 * Checks the IPv4 address lookups against loopback, which needs no outside network.
 */
#include "platform/net_addresses.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zelvora::platform {
namespace {

TEST(NetAddresses, OutwardAddressTowardsLoopbackIsLoopback) {
    EXPECT_EQ(outward_ipv4_address("127.0.0.1", 80), "127.0.0.1");
    // The answer is this machine's own end of the route, not an echo of the target.
    EXPECT_EQ(outward_ipv4_address("127.8.9.10", 80), "127.0.0.1");
}

TEST(NetAddresses, OutwardAddressNeedsAnIpv4Literal) {
    // Names are not resolved, and the short form 1.2.3, which some parsers accept, is refused.
    for (const char* bad : {"", "localhost", "::1", "300.1.1.1", "1.2.3"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(outward_ipv4_address(bad, 80), std::nullopt);
    }
}

TEST(NetAddresses, InterfaceListHoldsTheLoopbackInterface) {
    const auto list = interface_ipv4_addresses();
    EXPECT_NE(std::find(list.begin(), list.end(), "127.0.0.1"), list.end());
    for (const auto& address : list) {
        SCOPED_TRACE(address);
        EXPECT_EQ(std::count(address.begin(), address.end(), '.'), 3);
    }
}

}  // namespace
}  // namespace zelvora::platform
