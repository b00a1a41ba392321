/*
 * Hands each input as text to the JSON record checks, keeping no state here between inputs.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_main.h"
#include "targets/json_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zelvora::fuzz::json_records_one(std::string_view(reinterpret_cast<const char*>(data), size),
                                    zelvora::fuzz::abort_on_fail());
    return 0;
}
