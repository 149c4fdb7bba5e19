#pragma once

#include "database/ciphers/RijndaelCipher.h"

// The key of the password archive files of this installation: 16 random
// bytes made on first use and kept as a machine setting
// ("\Software\vesko\security", "PasswordArchiveKey", 32 hexadecimal digits),
// so that no key ships with the program. Files written under another
// installation's key cannot be read here.
namespace PasswordArchiveKey
{
// Raises when a new key cannot be kept.
RijndaelCipher::TKeyBlock Key();
}
