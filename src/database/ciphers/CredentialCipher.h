#pragma once

#include <QString>

// Enciphers stored credentials (the "...Encrypt" values of the application
// server's key and of its aliases) under a key made from a pass phrase. The
// pass phrase is a machine setting ("\Software\vesko\security",
// "CredentialPassPhrase"); when none is set, a random one is made and kept
// there on first use, so no key ships with the program.
namespace CredentialCipher
{
QString Encrypt(const QString &Plain);   // upper-case hex; empty for empty
QString Decrypt(const QString &Hex);     // empty for empty
QString PassPhrase();
void SetPassPhrase(const QString &Phrase);
}
