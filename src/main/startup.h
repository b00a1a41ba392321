#pragma once
// Process start-up: the data folder, the books, the single-instance check,
// the two server threads and the window.
#include <cstdint>
#include <filesystem>
#include <string>

namespace zelvora {

inline constexpr uint16_t kPagePort = 9191;
inline constexpr uint16_t kTallyPort = 9000;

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
// ends early (1: the books could not be opened; 0: another copy serves and
// was handed the window); otherwise it never returns.
int run_zelvora();

}  // namespace zelvora
