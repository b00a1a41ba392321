#pragma once
// The end-to-end check of the Tally XML listener: post a sample Sales voucher
// of the given day to it over a plain TCP connection and return its raw reply.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "models/date.h"
#include "models/result.h"

namespace zelvora {

// The sample import document whose voucher number is "TEST-P9000-" + number,
// dated `day` (the caller's today, so the voucher falls in the open year).
std::string port9000_test_document(std::string_view number, Date day);

// Whole seconds since the Unix epoch modulo 10,000 (0 before the epoch), in
// decimal: pushes within one second share a voucher number.
std::string port9000_test_number();

// Posts the sample document with `number` to 127.0.0.1:<port> and returns
// the whole reply (status line, headers, blank line, body) as sent, or the
// text of the first I/O error. `read_timeout` bounds each silence while
// waiting for the reply; there is no connect or write time-out.
Result<std::string> post_port9000_test_document(uint16_t port, std::chrono::milliseconds read_timeout,
                                                std::string_view number, Date day);

// The test push as the application runs it: dated today, to port 9000, a
// 4-second read time-out and the clock's number.
Result<std::string> send_test_xml_to_port9000(Date today, uint16_t port = 9000,
                                              std::chrono::milliseconds read_timeout = std::chrono::seconds(4));

}  // namespace zelvora
