#pragma once

#include "database/ciphers/RijndaelCipher.h"

// Key handling of the customer-relationship side: the agency key stored
// enciphered under a key-encryption key.
namespace RijndaelCipherQMO {

using RijndaelCipher::TKeyBlock;
using RijndaelCipher::HexKeyToBlock;

// False and key untouched for an empty hex; otherwise the one block of hex
// deciphered (no padding) under hexKey.
bool DecryptKeyBlock(const QString &hex, const QString &hexKey, TKeyBlock &key);

} // namespace RijndaelCipherQMO
