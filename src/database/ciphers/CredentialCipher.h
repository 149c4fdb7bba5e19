#pragma once

#include <QSettings>
#include <QString>

// Enciphers stored credentials (the "...Encrypt" values of the application
// server's key and of its aliases) under a key made from a pass phrase. The
// pass phrase is kept in a file of its own that only the program's user may
// read (mode 0600), in the folder of that user's settings, never in the
// settings it protects. When none is kept, one older set-ups left in clear in
// the machine settings ("\Software\vesko\security", "CredentialPassPhrase")
// is copied there; else a random one is made on first use, so no key ships
// with the program.
namespace CredentialCipher
{
QString Encrypt(const QString &Plain);   // upper-case hex; empty for empty
QString Decrypt(const QString &Hex);     // empty for empty
QString PassPhrase();
void SetPassPhrase(const QString &Phrase);

// "<folder of the user's settings>/credential-pass-phrase" unless set.
QString PassPhraseFile();
// Empty: back to the default. The process uses the phrase it first read or
// made until this is called again.
void SetPassPhraseFile(const QString &Path);

// Takes the clear pass phrase of an older set-up out of the machine
// settings S: kept in the file when it has none yet, then removed from S.
// False when S still holds it (S cannot be written, or the file keeps
// another phrase, under which S's values would no longer be read).
bool MoveFromSettings(QSettings &S);
}
