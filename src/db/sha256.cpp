/*
 * Computes SHA-256 through OpenSSL's EVP interface, either in pieces with update() and a closing
 * finish(), or in one call for data already in memory. Failures are thrown as runtime_error.
 */
#include "db/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace zelvora::crypto {

struct Sha256::State {
    EVP_MD_CTX* ctx = nullptr;
    ~State() { EVP_MD_CTX_free(ctx); }
};

// libcrypto fails here only when it cannot allocate, which the rest of the
// program treats as fatal too.
Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->ctx = EVP_MD_CTX_new();
    if (!state_->ctx || EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
    if (size == 0) return;
    if (EVP_DigestUpdate(state_->ctx, data, size) != 1) throw std::runtime_error("SHA-256 update failed");
}

// Ends the digest: OpenSSL allows no further update() or finish() on this context, so each message
// needs a new Sha256.
Sha256Digest Sha256::finish() {
    Sha256Digest out{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->ctx, out.data(), &length) != 1 || length != out.size())
        throw std::runtime_error("SHA-256 final failed");
    return out;
}

Sha256Digest sha256(const void* data, std::size_t size) {
    Sha256 h;
    h.update(data, size);
    return h.finish();
}

}  // namespace zelvora::crypto
