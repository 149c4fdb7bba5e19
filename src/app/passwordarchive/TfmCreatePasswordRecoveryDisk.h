#pragma once

#include "app/passwordarchive/TfmBasePromptDrive.h"

// "Create Password Recovery File": writes the administrator's password to
// the archive folder of the selected removable drive. OK without a password
// does nothing; without a drive it writes nowhere and asks for one.
class TfmCreatePasswordRecoveryDisk : public TfmBasePromptDrive
{
    Q_OBJECT

public:
    explicit TfmCreatePasswordRecoveryDisk(QWidget *Owner = nullptr);

    QString fPassword;
    QString fIBServerVersion;
    qint32 fIBODSVersion = 0;

public slots:
    void btnOKClick() override;
};
