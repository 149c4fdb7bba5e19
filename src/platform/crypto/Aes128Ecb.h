#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

struct evp_cipher_ctx_st;

// AES-128 applied to single 16-byte blocks, each on its own (no chaining, no
// padding). The stored card data and credentials were written this way, so
// the mode is fixed; callers add their own padding.
class TAes128Ecb
{
public:
    using TKey = std::array<std::uint8_t, 16>;
    static constexpr int BlockSize = 16;

    TAes128Ecb(const TKey &key, bool encrypt);
    ~TAes128Ecb();
    TAes128Ecb(const TAes128Ecb &) = delete;
    TAes128Ecb &operator=(const TAes128Ecb &) = delete;

    // in and out hold count * 16 bytes; they may be the same buffer.
    void Process(const std::uint8_t *in, std::uint8_t *out, int count);
    QByteArray Process(const QByteArray &blocks);

private:
    evp_cipher_ctx_st *m_ctx = nullptr;
};
