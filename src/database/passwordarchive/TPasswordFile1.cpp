/*
 * Lays out archive files of data version 1 and turns a password into hash and cipher text and
 * back. WriteFileData fills FFileV1 and writes its values in exactly the order in which
 * ReadFileData takes them, so the two must change together. The base class sets FWriter or FReader
 * before calling either. After reading, DecryptPassword and GetStoredHash work from FFileV1, and
 * PasswordMatchesHash can then compare the results.
 */
#include "database/passwordarchive/TPasswordFile1.h"

#include "database/ciphers/RijndaelCipher.h"
#include "database/passwordarchive/TRijndaelCryptor.h"
#include "foundation/files/EReadError.h"
#include "foundation/files/TTypedValueReader.h"
#include "foundation/files/TTypedValueWriter.h"
#include "platform/TClock.h"

#include <QFile>

#include <cmath>

namespace
{
const QDate kDayZero(1899, 12, 30);

// Counts days from kDayZero with the time of day as a fraction: 1 January 1900, 06:00, is 2.25.
double DaysOf(const QDateTime &T)
{
    return double(kDayZero.daysTo(T.date())) + double(T.time().msecsSinceStartOfDay()) / 86400000.0;
}

QDateTime DateTimeOf(double Days)
{
    // Rounding down keeps the time part positive before day zero: -0.25 is day -1 plus 0.75, which
    // is 18:00 on 29 December 1899. Rounding to whole milliseconds then removes the small error of
    // the double.
    const double whole = std::floor(Days);
    const qint64 ms = qint64(std::llround((Days - whole) * 86400000.0));
    return QDateTime(kDayZero.addDays(qint64(whole)), QTime(0, 0)).addMSecs(ms);
}
}

// Without a cryptor the installation's key is fetched here, so construction raises when a new key
// cannot be stored. The clock is not owned and must outlive this object.
TPasswordFile1::TPasswordFile1(std::shared_ptr<TBaseEncryptorDecryptor> Cryptor, TClock *Clock)
    : m_cryptor(Cryptor ? std::move(Cryptor) : std::make_shared<TRijndaelCryptor>()),
      m_clock(Clock ? Clock : &TClock::System())
{
}

TPasswordFile1::~TPasswordFile1() = default;

QString TPasswordFile1::HashPassword(const QString &Password)
{
    return RijndaelCipher::MD5Hex(Password);
}

QString TPasswordFile1::EncryptPassword(const QString &Password)
{
    return m_cryptor->Encrypt(Password);
}

void TPasswordFile1::WriteFileData(const QString &Password, qint32 DB_ODSVersion, const QString &IBServerVersion)
{
    FPassword = Password;
    FPasswordHash = HashPassword(Password);
    FFileV1 = PasswordFileRecV1();
    FFileV1.DataVersion = DataVersion;
    FFileV1.DB_ODSVersion = DB_ODSVersion;
    FFileV1.IBServerVersion = IBServerVersion;
    FFileV1.HashType = htMD5;
    FFileV1.PasswordHash = FPasswordHash;
    FFileV1.EncryptType = etRijndael;
    // Kept in 16 bits, so the length is exact up to 65535 characters; DecryptPassword cuts its
    // result to it.
    FFileV1.PasswordLength = quint16(Password.size());
    FFileV1.PasswordEncrypted = EncryptPassword(Password);
    FFileV1.DateStored = m_clock->Now();

    TTypedValueWriter &w = *FWriter;
    w.WriteString(StartMarker());
    w.WriteInteger(FFileV1.DataVersion);
    w.WriteInteger(FFileV1.DB_ODSVersion);
    w.WriteString(FFileV1.IBServerVersion);
    w.WriteString(FFileV1.PasswordHash);
    w.WriteInteger(FFileV1.HashType);
    w.WriteInteger(FFileV1.PasswordLength);
    w.WriteString(FFileV1.PasswordEncrypted);
    w.WriteInteger(FFileV1.EncryptType);
    w.WriteDate(DaysOf(FFileV1.DateStored));
    w.WriteString(EndMarker());
}

void TPasswordFile1::ReadFileData()
{
    TTypedValueReader &r = *FReader;
    ReadStartMarker();
    FFileV1 = PasswordFileRecV1();
    FFileV1.DataVersion = r.ReadInteger();
    // Checked before anything else is read, since the order of the values below holds for this
    // version only.
    if (FFileV1.DataVersion != DataVersion)
        throw EPasswordFileError(
            QStringLiteral("Cannot recognize %1 (version %2)").arg(FFileName).arg(FFileV1.DataVersion));
    FFileV1.DB_ODSVersion = r.ReadInteger();
    FFileV1.IBServerVersion = r.ReadString();
    FFileV1.PasswordHash = r.ReadString();
    FFileV1.HashType = THashTypes(r.ReadInteger());
    FFileV1.PasswordLength = quint16(r.ReadInteger());
    FFileV1.PasswordEncrypted = r.ReadString();
    // Any number is accepted here; DecryptPassword refuses the ones it does not know.
    FFileV1.EncryptType = TEncryptTypes(r.ReadInteger());
    FFileV1.DateStored = DateTimeOf(r.ReadDate());
    // Stays empty when the read fails, so a file cut off just before its end marker is refused
    // like one with another text there.
    QString end;
    try {
        end = r.ReadString();
    } catch (const EReadError &) {
    }
    if (end != EndMarker())
        throw EPasswordFileError(QStringLiteral("Invalid pwd file"));
}

QString TPasswordFile1::DecryptPassword()
{
    if (FFileV1.EncryptType != etRijndael)
        throw EPasswordFileError(QStringLiteral("Cannot recognize encryption type in %1 (value %2)")
                                     .arg(FFileName)
                                     .arg(qint32(FFileV1.EncryptType)));
    // Drops whatever the deciphered text has beyond the password: with a stored length of 8, only
    // the first 8 characters remain.
    return m_cryptor->Decrypt(FFileV1.PasswordEncrypted).left(FFileV1.PasswordLength);
}

QString TPasswordFile1::GetStoredHash()
{
    return FFileV1.PasswordHash;
}

QString TPasswordFile1::GenFileName(const QString &Password)
{
    // The date comes first, so names sort by day; the number after the brace is the data version.
    return m_clock->Now().date().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('{') + HashPassword(Password)
           + QLatin1Char('}') + QString::number(DataVersion) + QStringLiteral(".pwd");
}

bool TPasswordFile1::PasswordMatchesHash() const
{
    // Before a load, or after one that failed early, the hash is empty; that counts as no match.
    return !FPasswordHash.isEmpty()
           && RijndaelCipher::MD5Hex(FPassword).compare(FPasswordHash, Qt::CaseInsensitive) == 0;
}
