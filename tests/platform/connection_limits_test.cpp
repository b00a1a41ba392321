// The connection caps: in total for other machines, per address for all,
// and the machine's own connections never refused for the total.
#include "platform/connection_limits.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvora::platform {
namespace {

TEST(ConnectionLimits, CapsInTotalAndPerPeer) {
    ConnectionLimits limits(4, 2);
    struct Step {
        const char* peer;
        bool own;
        bool admitted;
    } steps[] = {
        {"192.168.1.5", false, true},  {"192.168.1.5", false, true},
        {"192.168.1.5", false, false},  // its own cap
        {"192.168.1.6", false, true},  {"192.168.1.7", false, true},
        {"192.168.1.8", false, false},  // the total
        {"127.0.0.1", true, true},     {"127.0.0.1", true, true},  // beyond the total
        {"127.0.0.1", true, false},     // but not beyond its own cap
        {"::1", true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.peer) + " after " + std::to_string(limits.open()) + " open");
        EXPECT_EQ(limits.admit(s.peer, s.own), s.admitted);
    }
    EXPECT_EQ(limits.open(), 7u);
    EXPECT_EQ(limits.open_from("192.168.1.5"), 2u);
    EXPECT_EQ(limits.open_from("192.168.1.8"), 0u);
}

TEST(ConnectionLimits, AClosedConnectionFreesItsRoom) {
    ConnectionLimits limits(2, 1);
    ASSERT_TRUE(limits.admit("10.0.0.1", false));
    ASSERT_TRUE(limits.admit("10.0.0.2", false));
    EXPECT_FALSE(limits.admit("10.0.0.3", false));
    EXPECT_FALSE(limits.admit("10.0.0.1", false));
    limits.release("10.0.0.1");
    EXPECT_EQ(limits.open(), 1u);
    EXPECT_EQ(limits.open_from("10.0.0.1"), 0u);
    EXPECT_TRUE(limits.admit("10.0.0.3", false));
    // A release of what was never admitted changes nothing.
    limits.release("10.9.9.9");
    EXPECT_EQ(limits.open(), 2u);
}

}  // namespace
}  // namespace zelvora::platform
