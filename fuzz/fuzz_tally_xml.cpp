#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz_main.h"
#include "targets/tally_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Fresh books in memory now and then, so a long run does not grow one
    // database without bound.
    static std::shared_ptr<zelvora::Database> db;
    static unsigned uses = 0;
    if (!db || ++uses % 256 == 0) {
        db.reset();
        auto opened = zelvora::Database::open(":memory:");
        if (!opened) std::abort();
        db = *opened;
    }
    zelvora::fuzz::tally_xml_one(*db, std::string_view(reinterpret_cast<const char*>(data), size),
                                 zelvora::fuzz::abort_on_fail());
    return 0;
}
