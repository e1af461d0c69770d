#pragma once

#include <array>
#include <cstddef>
#include <utility>

// SHA-256, fed piece by piece: the digest that stands for a row too long to be sorted by
// its bytes. Computed by the platform's own library: OpenSSL's libcrypto, on Windows the
// system's cryptography (CNG), so that the program carries no hash of its own.
class Sha256
{
public:
    using Digest = std::array<unsigned char, 32>;

    Sha256();
    ~Sha256();
    // A copy goes on from the message fed so far, on its own.
    Sha256(const Sha256 &other);
    Sha256 &operator=(const Sha256 &other)
    {
        Sha256 copy(other);
        std::swap(m_state, copy.m_state);
        std::swap(m_failed, copy.m_failed);
        return *this;
    }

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
