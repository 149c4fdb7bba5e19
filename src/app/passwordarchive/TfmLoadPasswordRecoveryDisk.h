#pragma once

#include "app/passwordarchive/TfmBasePromptDrive.h"

#include <QStringList>

// "Recover Password from Disk": reads the administrator's archived passwords
// from the selected drive, for the login to try. The passwords go to the
// caller only; the dialog never shows them.
class TfmLoadPasswordRecoveryDisk : public TfmBasePromptDrive
{
    Q_OBJECT

public:
    explicit TfmLoadPasswordRecoveryDisk(QWidget *Owner = nullptr);

    // The stored hash the archived passwords must have; empty: any, newest first.
    QString fPasswordHash;
    QStringList FPasswordList;

    // Shows the dialog; the passwords found, best first, or none when the
    // user gave up.
    static QStringList RecoverPasswords(const QString &PasswordHash, QWidget *Owner = nullptr);

public slots:
    void btnOKClick() override;
};

