#pragma once

#include <QByteArray>
#include <cstdint>

// Random values from OpenSSL's cryptographic generator, for salts, keys and
// temporary passwords. Never seeded from the clock.
namespace CryptoRandom {

QByteArray Bytes(int count);

// A uniform value in [0, bound); bound must be positive. No modulo bias.
std::uint32_t Below(std::uint32_t bound);

} // namespace CryptoRandom
