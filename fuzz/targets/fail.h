#pragma once
// How a fuzz check reports a broken promise: the fuzzer aborts (keeping the
// input), a regression test records a failure.
#include <functional>
#include <string>

namespace zelvora::fuzz {

using Fail = std::function<void(const std::string& why)>;

}  // namespace zelvora::fuzz
