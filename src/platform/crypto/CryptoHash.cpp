/*
 * Computes MD5 digests and scrypt keys through OpenSSL's EVP interface and returns them as raw
 * bytes. Both functions size the result first, let the library fill it and raise Exception when it
 * reports failure.
 */
#include "platform/crypto/CryptoHash.h"

#include "platform/Exception.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

namespace CryptoHash {

QByteArray Md5(const QByteArray &data)
{
    QByteArray out(16, Qt::Uninitialized);
    unsigned int len = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), reinterpret_cast<unsigned char *>(out.data()), &len,
                   EVP_md5(), nullptr) != 1 || len != 16)
        throw Exception(QStringLiteral("CryptoHash.Md5 failed"));
    return out;
}

QByteArray Scrypt(const QByteArray &password, const QByteArray &salt, unsigned costFactor, std::uint32_t r,
                  std::uint32_t p, int length)
{
    // costFactor shifts a 64-bit 1, so 64 or more would be undefined; 14 gives N = 16384.
    if (length <= 0 || costFactor == 0 || costFactor >= 64)
        throw Exception(QStringLiteral("CryptoHash.Scrypt: invalid parameters"));
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "SCRYPT", nullptr);
    EVP_KDF_CTX *ctx = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
    // The context holds its own reference to the algorithm, so the fetched one can go at once; a
    // null kdf is ignored.
    EVP_KDF_free(kdf);
    if (!ctx)
        throw Exception(QStringLiteral("CryptoHash.Scrypt: scrypt is not available"));

    uint64_t n = uint64_t(1) << costFactor;
    // The callers bound N * r * 128; leave the library room for the p blocks.
    uint64_t maxMem = uint64_t(0xFFFFFFFF) * 2;
    QByteArray pass = password, saltCopy = salt; // the parameters need non-const pointers
    // The array stores pointers to n, r, p, maxMem and both buffers, which must therefore live
    // until EVP_KDF_derive has returned.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, pass.data(), size_t(pass.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), size_t(saltCopy.size())),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_N, &n),
        OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_R, &r),
        OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_P, &p),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_MAXMEM, &maxMem),
        OSSL_PARAM_construct_end()};
    QByteArray out(length, Qt::Uninitialized);
    int rc = EVP_KDF_derive(ctx, reinterpret_cast<unsigned char *>(out.data()), size_t(length), params);
    // The context is released and the password copy wiped before rc is looked at, so a failed
    // derivation does both as well.
    EVP_KDF_CTX_free(ctx);
    OPENSSL_cleanse(pass.data(), size_t(pass.size()));
    if (rc != 1)
        throw Exception(QStringLiteral("CryptoHash.Scrypt: derivation failed"));
    return out;
}

} // namespace CryptoHash
