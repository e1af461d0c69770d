#pragma once

#include <array>
#include <cstddef>

// SHA-256, fed piece by piece: the digest that stands for a row too long to be sorted by
// its bytes. Computed by the platform's own library: OpenSSL's libcrypto, on Windows the
// system's cryptography (CNG), so that the program carries no hash of its own.
class Sha256
{
public:
    using Digest = std::array<unsigned char, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const void *data, size_t size);
    // Ends the message; the object is not fed afterwards.
    Digest finish();
    // Whether the library could not compute the digest (it had no memory for its state):
    // the digest that finish() gave is then not the message's.
    bool failed() const { return m_failed; }

private:
    void *m_state = nullptr; // the library's hash object
    bool m_failed = false;
};
