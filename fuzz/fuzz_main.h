#pragma once
// The libFuzzer side of every target: a broken promise prints why and
// aborts, so the fuzzer keeps the input as a finding.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "targets/fail.h"

namespace zelvora::fuzz {

inline const Fail& abort_on_fail() {
    static const Fail fail = [](const std::string& why) {
        std::fprintf(stderr, "fuzz check failed: %s\n", why.c_str());
        std::abort();
    };
    return fail;
}

}  // namespace zelvora::fuzz
