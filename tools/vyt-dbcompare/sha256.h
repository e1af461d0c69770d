#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// SHA-256 (FIPS 180-4), fed piece by piece: the digest that stands for a row too long to
// be sorted by its bytes.
class Sha256
{
public:
    using Digest = std::array<unsigned char, 32>;

    Sha256();
    void add(const void *data, size_t size);
    // Ends the message; the object is not fed afterwards.
    Digest finish();

private:
    void compress(const unsigned char *block);

    std::uint32_t m_state[8];
    unsigned char m_block[64];
    size_t m_filled = 0;
    std::uint64_t m_length = 0;
};
