/*
 * Runs each input as a raw HTTP request against a server context kept between calls and replaced
 * periodically.
 */
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz_main.h"
#include "targets/http_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::optional<zelvora::ServerContext> ctx;
    static unsigned uses = 0;
    // The count skips the call that first creates the context, so inputs 1 to 512 share one and
    // input 513 gets a new one.
    if (!ctx || ++uses % 512 == 0) {
        ctx.reset();
        auto made = zelvora::fuzz::make_http_context();
        if (!made) std::abort();
        ctx = std::move(*made);
    }
    zelvora::fuzz::http_request_one(*ctx, std::string_view(reinterpret_cast<const char*>(data), size),
                                    zelvora::fuzz::abort_on_fail());
    return 0;
}
