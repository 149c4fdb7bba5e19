#pragma once

#include <QByteArray>
#include <cstdint>

// Digest and key-derivation functions of OpenSSL's libcrypto.
namespace CryptoHash {

QByteArray Md5(const QByteArray &data);

// scrypt of RFC 7914 with N = 2^costFactor. The caller checks the
// parameters; failures of the library raise Exception.
QByteArray Scrypt(const QByteArray &password, const QByteArray &salt, unsigned costFactor,
                  std::uint32_t r, std::uint32_t p, int length);

} // namespace CryptoHash
