#pragma once
// Utilities > Display Encryption Key: the card-data key shown to a Manager or Admin who
// gives the access code, which the server checks; the server logs each release.

#include <QString>

#include <functional>

class QDialog;
class QWidget;
class TDMLocalAppMethods;

namespace EncryptionKeyDisplay
{
// Asks for the access code and returns the key the server releases for it; empty when the
// user cancelled. The server's refusal is raised.
QString Ask(QWidget *Owner, TDMLocalAppMethods &AppMethods, const std::function<int(QDialog &)> &Exec);
} // namespace EncryptionKeyDisplay
