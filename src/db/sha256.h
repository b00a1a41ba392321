#pragma once
// SHA-256 digests for backup files, over OpenSSL's libcrypto.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace zelvora::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental digest, so that a large upload is hashed as it streams past
// instead of being held twice.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::size_t size);
    Sha256Digest finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

Sha256Digest sha256(const void* data, std::size_t size);
inline Sha256Digest sha256(std::string_view text) { return sha256(text.data(), text.size()); }

}  // namespace zelvora::crypto
