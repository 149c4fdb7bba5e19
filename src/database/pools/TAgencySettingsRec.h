#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>

// The agency's settings as the session module loads them; the pool stores
// and copies the record whole.
struct TAgencySettingsRec
{
    std::array<std::uint8_t, 16> CipherKey{};
    QString MinVersion;
    int TableVersion = 0;
    int TableMinorVersion = 0;
    bool EUAEnabled = false;
    int PasswordStrength = 0;
    int AllowBranch = 0;
    QString QMWUpdateURL;
    QString SyncGUID;
    int SyncGUIDNo = 0;
    bool SyncAllowCC = false;
    int CountryVersionNo = 0;
    QDateTime RefreshTimestamp;
};

struct TUserProfileRec
{
    QDateTime RefreshTimestamp;
};
