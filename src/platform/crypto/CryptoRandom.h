#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Random values from OpenSSL's cryptographic generator, for salts, keys and
// temporary passwords. Never seeded from the clock.
namespace CryptoRandom {

QByteArray Bytes(int count);

// A uniform value in [0, bound); bound must be positive. No modulo bias.
std::uint32_t Below(std::uint32_t bound);

// length different characters drawn from alphabet (temporary passwords);
// raises Exception when the alphabet has fewer different characters.
QString DistinctCharacters(const QString &alphabet, int length);

} // namespace CryptoRandom
