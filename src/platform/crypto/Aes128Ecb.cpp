/*
 * Encrypts or decrypts whole 16-byte blocks through one OpenSSL cipher context. The constructor
 * fixes key and direction, and the Process calls reuse that context.
 */
#include "platform/crypto/Aes128Ecb.h"

#include "platform/Exception.h"

#include <openssl/evp.h>

TAes128Ecb::TAes128Ecb(const TKey &key, bool encrypt)
    : m_ctx(EVP_CIPHER_CTX_new())
{
    if (!m_ctx
        || EVP_CipherInit_ex(m_ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1
        || EVP_CIPHER_CTX_set_padding(m_ctx, 0) != 1) {
        // The destructor does not run when a constructor throws, so the context is freed here;
        // EVP_CIPHER_CTX_free accepts null.
        EVP_CIPHER_CTX_free(m_ctx);
        m_ctx = nullptr;
        throw Exception(QStringLiteral("TAes128Ecb: cipher set-up failed"));
    }
}

TAes128Ecb::~TAes128Ecb()
{
    EVP_CIPHER_CTX_free(m_ctx);
}

void TAes128Ecb::Process(const std::uint8_t *in, std::uint8_t *out, int count)
{
    if (count <= 0)
        return;
    int outLen = 0;
    if (EVP_CipherUpdate(m_ctx, out, &outLen, in, count * BlockSize) != 1 || outLen != count * BlockSize)
        throw Exception(QStringLiteral("TAes128Ecb: cipher failed"));
}

QByteArray TAes128Ecb::Process(const QByteArray &blocks)
{
    // 40 bytes leave a remainder of 8 and are refused, 48 make 3 blocks. An empty array passes and
    // returns empty.
    if (blocks.size() % BlockSize != 0)
        throw Exception(QStringLiteral("TAes128Ecb: input is not a whole number of blocks"));
    QByteArray out(blocks.size(), Qt::Uninitialized);
    Process(reinterpret_cast<const std::uint8_t *>(blocks.constData()),
            reinterpret_cast<std::uint8_t *>(out.data()), int(blocks.size() / BlockSize));
    return out;
}
