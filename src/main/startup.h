#pragma once
// Process start-up: the data folder, the books, the single-instance check,
// the two server threads and the window.
#include <cstdint>
#include <filesystem>
#include <string>

#include "models/result.h"

namespace zelvora {

inline constexpr uint16_t kPagePort = 9191;
inline constexpr uint16_t kTallyPort = 9000;

// The page port and the Tally XML port. Users keep the defaults; a second
// copy beside the usual one (the test suites run several at once) is given
// others through ZELVORA_PAGE_PORT and ZELVORA_TALLY_PORT.
struct Ports {
    uint16_t page = kPagePort;
    uint16_t tally = kTallyPort;
};

// The ports from those variables, each default kept where its variable is
// unset or empty. Anything but a port number from 1 to 65535, or the same
// port for both, is refused with a message naming the variable.
Result<Ports> ports_from_environment();

// "http://127.0.0.1:<port>", no trailing slash.
std::string page_address(uint16_t port);

// <base>/data, created with its parents when it cannot be found; an existing
// entry of that name is used as it is. A failure to create it shows up when
// the books are opened.
std::filesystem::path prepare_data_folder(const std::filesystem::path& base);

// True when something accepts TCP connections on 127.0.0.1:<port>. The
// connection is closed at once without sending anything.
bool loopback_port_answers(uint16_t port);

// The whole life of the process. Returns the exit status when this copy
// ends early (1: a port variable was refused or the books could not be
// opened; 0: another copy serves and was handed the window); otherwise it
// never returns.
int run_zelvora();

}  // namespace zelvora
