#pragma once

#include <QString>

class QWidget;

namespace PasswordRecoveryOffer
{
// After the administrator changed the password at login: asks whether to
// write a recovery file and, on Yes, shows "Create Password Recovery File".
// No ends quietly; a dialog that does not end with OK raises "Password
// Recovery File Not Created".
void OfferPasswordRecoveryFile(const QString &Password, const QString &IBServerVersion, qint32 ODSVersion,
                               QWidget *Parent = nullptr);
}
