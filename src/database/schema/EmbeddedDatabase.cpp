/*
 * Makes an agency database and brings an existing one up to date. Ensure is the way in for the
 * embedded file: it upgrades a file that exists, or runs Create on a temporary name and renames
 * the result. Create makes the empty database and hands an open connection to Populate, which
 * applies the schema steps and then calls CreateFirstAgency. That order is fixed, because the
 * agency rows need the tables. The agency, its settings, user, rights and starter rows are written
 * in one transaction under a single key, which also enciphers the password hash.
 */
#include "database/schema/EmbeddedDatabase.h"

#include "database/ciphers/RijndaelCipher.h"
#include "database/ciphers/SCrypt.h"
#include "database/login/TUserProfileStore.h"
#include "database/permissions/UserProfilePermissions.h"
#include "database/schema/AgencyStarterRows.h"
#include "database/schema/SchemaUpdater.h"
#include "platform/crypto/Aes128Ecb.h"
#include "platform/crypto/CryptoRandom.h"
#include "platform/sql/FirebirdDriver.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

namespace {

// The check value of the agency's card-data key (global setting 48).
const char kCipherTestText[] = "6011903825170045";

QByteArray Block(const RijndaelCipher::TKeyBlock &B)
{
    return QByteArray(reinterpret_cast<const char *>(B.data()), int(B.size()));
}

// A new random agency key sealed under the database's active key-encryption
// key (made here when the database has none); returns the sealed key's hex.
QString SealedAgencyKey(TSqlTransaction &T, const QDateTime &Now, RijndaelCipher::TKeyBlock &Key)
{
    // Key is output only: whatever it held is overwritten with random bytes. The caller gets the
    // plain key there and the sealed form as the return value, and only the sealed form is written
    // to the settings.
    QString kekHex = T.SelectValue(QStringLiteral("select KEKVal from global_kek where IsActive='Y'")).toString();
    if (kekHex.isEmpty()) {
        kekHex = QString::fromLatin1(CryptoRandom::Bytes(16).toHex().toUpper());
        // On an empty table max is null, so coalesce gives 0 and the first key gets number 1.
        const qint64 no = T.SelectValue(QStringLiteral("select coalesce(max(KEKNo), 0) + 1 from global_kek")).toLongLong();
        T.Execute(QStringLiteral("insert into global_kek (KEKNo, KEKVal, IsActive, CreatedDate) values (:NO, :VAL, 'Y', :NOW)"),
                  {{QStringLiteral("NO"), no}, {QStringLiteral("VAL"), kekHex}, {QStringLiteral("NOW"), Now}});
    }
    RijndaelCipher::TKeyBlock kek{};
    RijndaelCipher::HexKeyToBlock(kekHex, kek);
    const QByteArray random = CryptoRandom::Bytes(int(Key.size()));
    std::copy(random.begin(), random.end(), Key.begin());
    RijndaelCipher::TKeyBlock sealed{};
    // Seals one cipher block, which holds the whole agency key. The agency key can be recovered
    // only with the same key-encryption key, so that row must outlive the sealed setting.
    TAes128Ecb(kek, true).Process(Key.data(), sealed.data(), 1);
    return QString::fromLatin1(Block(sealed).toHex().toUpper());
}

} // namespace

bool EmbeddedDatabase::HasAgency(TSqlConnection &C)
{
    auto t = C.StartTransaction();
    try {
        // On a database without tables this select fails, and the catch below turns that into
        // false, which is how Populate recognises a new database.
        const bool found = t->SelectValue(QStringLiteral("select count(*) from Agency")).toLongLong() > 0;
        t->Commit();
        return found;
    } catch (const std::exception &) {
        t->Rollback();
        return false;
    }
}

QString EmbeddedDatabase::DefaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).absoluteFilePath(QStringLiteral("vesko.fdb"));
}

QString EmbeddedDatabase::FirstUserName()
{
    return QStringLiteral("ADMIN");
}

void EmbeddedDatabase::CreateFirstAgency(TSqlConnection &connection, const QString &agencyName, const QString &adminPassword)
{
    // Checked before the transaction starts, so a blank password leaves the database untouched.
    if (adminPassword.isEmpty())
        throw EFirstRunException(QStringLiteral("Password Cannot Be Blank"));
    // Upper-cased before use: the key is derived from this exact text, and on Firebird the same
    // text is stored as setting 47, from which login derives the key again.
    const QString guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    RijndaelCipher::TKeyBlock key{};
    RijndaelCipher::KeyFromGUID(guid, key);
    const QDateTime now = QDateTime::currentDateTime();

    auto t = connection.StartTransaction();
    // The card-data key: on Firebird derived from the agency's GUID; on
    // PostgreSQL a random key kept sealed under the database's key-encryption
    // key, which a login there never makes.
    QString cipherSetting = guid;
    // Starts as the GUID-derived key and stays so on Firebird; SealedAgencyKey replaces it on
    // PostgreSQL. Everything below is enciphered with cardKey, not key, so that setting 47 leads
    // to the key in use.
    RijndaelCipher::TKeyBlock cardKey = key;
    if (connection.Engine() == TSqlEngine::PostgreSQL)
        cipherSetting = SealedAgencyKey(*t, now, cardKey);
    // Password hashes are kept enciphered under the agency's key.
    const QString passwordHash = RijndaelCipher::EncryptStrToHex(TScrypt::HashPassword(adminPassword), cardKey);
    const qint64 agencyNo = t->ReserveGeneratorBlock(QStringLiteral("AgencyNo_Generator"));
    t->Execute(QStringLiteral("insert into Agency (AgencyNo, Name, AgencyGUID, CreatedDate) values (:NO, :NAME, :GUID, :NOW)"),
               {{QStringLiteral("NO"), agencyNo}, {QStringLiteral("NAME"), agencyName},
                {QStringLiteral("GUID"), guid}, {QStringLiteral("NOW"), now}});
    auto setting = t->Prepare(QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue) "
                                             "values (:FIELDNO, :AGENCYNO, :FIELDNAME, :VALUE)"));
    setting->SetParam(QStringLiteral("AGENCYNO"), agencyNo);
    // Setting 48 is a known text enciphered under cardKey. At login BaseDatabaseDM.cpp deciphers
    // it and compares it with its own copy of the text, so both constants must stay equal or the
    // new database is refused with an invalid key error.
    const QList<std::tuple<int, const char *, QString>> settings{
        {47, "VESKOCIPHERGUID", cipherSetting},
        {48, "VESKOCIPHERTEST", RijndaelCipher::EncryptStrToHex(QString::fromLatin1(kCipherTestText), cardKey)},
        // The country version of the program's own texts and taxes (1 = United States).
        {39, "COUNTRYVERSIONNO", QStringLiteral("1")},
    };
    for (const auto &[no, name, value] : settings) {
        setting->SetParam(QStringLiteral("FIELDNO"), no);
        setting->SetParam(QStringLiteral("FIELDNAME"), QString::fromLatin1(name));
        setting->SetParam(QStringLiteral("VALUE"), value);
        setting->Execute();
    }
    const qint64 userNo = t->ReserveGeneratorBlock(QStringLiteral("UserProfileNo_gen"));
    // The login name written here must match FirstUserName.
    t->Execute(QStringLiteral("insert into UserProfile (UserProfileNo, Agency_LinkNo, LoginName, UserName, AuthorizationLevel, "
                              "CurrentPasswordHash, PswdLastMod, QMOEnabled) "
                              "values (:NO, :AGENCYNO, 'ADMIN', 'Administrator', 2, :CURRENTPASSWORDHASH, :NOW, 'N')"),
               {{QStringLiteral("NO"), userNo}, {QStringLiteral("AGENCYNO"), agencyNo},
                {QStringLiteral("CURRENTPASSWORDHASH"), passwordHash}, {QStringLiteral("NOW"), now}});
    // The agency's first user may do everything, in every branch and bank it will ever have.
    auto item = t->Prepare(QStringLiteral("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, "
                                          "FieldIntValue, Agency_LinkNo) values (:NO, :FIELDNO1, :FIELDNO2, :VALUE, :AGENCYNO)"));
    item->SetParam(QStringLiteral("NO"), userNo);
    item->SetParam(QStringLiteral("AGENCYNO"), agencyNo);
    for (const TUserSecurityItem &i : UserProfilePermissions::FullRightsItems()) {
        item->SetParam(QStringLiteral("FIELDNO1"), i.FieldNo1);
        item->SetParam(QStringLiteral("FIELDNO2"), i.FieldNo2);
        item->SetParam(QStringLiteral("VALUE"), i.FieldIntValue);
        item->Execute();
    }
    // Spoiled ticket stock is booked to client 1 and vendor 2; the profile
    // generator starts above them.
    auto profile = t->Prepare(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) "
                                             "values (:NO, :AGENCYNO, :KIND, 'Spoiled Tickets')"));
    profile->SetParam(QStringLiteral("AGENCYNO"), agencyNo);
    for (const auto &[no, kind] : {std::pair{1, "C"}, std::pair{2, "V"}}) {
        profile->SetParam(QStringLiteral("NO"), no);
        profile->SetParam(QStringLiteral("KIND"), QString::fromLatin1(kind));
        profile->Execute();
    }
    AgencyStarterRows::Add(*t, agencyNo);
    // The agency, its settings, its user and the starter rows become visible together here;
    // HasAgency answers true only from this point on.
    t->Commit();
}

void EmbeddedDatabase::Create(const TSqlConnectParams &params, const QString &agencyName, const QString &adminPassword,
                              const TProgress &progress)
{
    auto report = [&](const QString &Step) {
        if (progress)
            progress(Step);
    };
    report(QStringLiteral("Creating the database..."));
    // Nothing is worth keeping until the database is complete, so its pages
    // are written through to disk only from then on; a disk write per
    // statement made most of the creation's time.
    TSqlConnectParams building = params;
    // Only the copy is changed; params keeps the caller's choice, which the last lines of the
    // function read.
    building.ForcedWrites = false;
    TSqlConnection::CreateDatabase(building);
    {
        // The block closes this connection before the write mode is switched below.
        auto c = TSqlConnection::Open(params);
        Populate(*c, agencyName, adminPassword, progress);
    }
    if (params.ForcedWrites && params.Engine == TSqlEngine::Firebird)
        FirebirdDriver::SetForcedWrites(params, true);
}

void EmbeddedDatabase::Populate(TSqlConnection &connection, const QString &agencyName, const QString &adminPassword,
                                const TProgress &progress)
{
    // Must come before Apply: once schema steps have run on a database in use, it could no longer
    // be refused unchanged.
    if (HasAgency(connection))
        throw EFirstRunException(QStringLiteral("The database already has an agency; nothing was changed."));
    // progress may be empty, and calling an empty std::function throws, hence the test in each
    // callback.
    SchemaUpdater::Apply(connection, [&](int Step, int Count) {
        if (progress)
            progress(QStringLiteral("Creating the database tables (%1 of %2)...").arg(Step).arg(Count));
    });
    if (progress)
        progress(QStringLiteral("Setting up the agency..."));
    CreateFirstAgency(connection, agencyName, adminPassword);
}

bool EmbeddedDatabase::Ensure(const QString &path, const TPasswordPrompt &askAdminPassword, const TProgress &progress)
{
    // An existing file is only upgraded: no password is asked for and the result is false.
    if (QFileInfo::exists(path)) {
        auto c = TSqlConnection::Open(TSqlConnectParams::EmbeddedFirebird(path));
        SchemaUpdater::Apply(*c, [&](int Step, int Count) {
            if (progress)
                progress(QStringLiteral("Upgrading the database (%1 of %2)...").arg(Step).arg(Count));
        });
        return false;
    }
    const QString password = askAdminPassword ? askAdminPassword() : QString();
    if (password.isEmpty())
        throw EFirstRunException(QStringLiteral("No administrator password was given; the database was not created."));
    // Built in the same folder, so the final rename stays on one file system. A leftover from an
    // interrupted run is removed first, since it would be in the way of the new file.
    const QString building = path + QStringLiteral(".new");
    QFile::remove(building);
    try {
        Create(TSqlConnectParams::EmbeddedFirebird(building), QStringLiteral("Agency"), password, progress);
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    // QFile::rename refuses to replace an existing file, so if another run has put a database at
    // path in the meantime, that one is kept and this copy is dropped.
    if (!QFile::rename(building, path)) {
        QFile::remove(building);
        throw EFirstRunException(QStringLiteral("Could not create the database %1").arg(path));
    }
    return true;
}
