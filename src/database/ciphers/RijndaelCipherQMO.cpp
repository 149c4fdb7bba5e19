/*
 * Unwraps a stored key: both hex texts become 16-byte blocks, and one AES-128 block decryption
 * under the second yields the first's plain key.
 */
#include "database/ciphers/RijndaelCipherQMO.h"

#include "platform/crypto/Aes128Ecb.h"

namespace RijndaelCipherQMO {

bool DecryptKeyBlock(const QString &hex, const QString &hexKey, TKeyBlock &key)
{
    if (hex.isEmpty())
        return false;
    TKeyBlock block{}, kek{};
    HexKeyToBlock(hex, block);
    HexKeyToBlock(hexKey, kek);
    TAes128Ecb cipher(kek, false);
    TKeyBlock plain{};
    cipher.Process(block.data(), plain.data(), 1);
    // Assigned last, so an exception from HexKeyToBlock leaves the caller's key as it was.
    key = plain;
    return true;
}

} // namespace RijndaelCipherQMO
