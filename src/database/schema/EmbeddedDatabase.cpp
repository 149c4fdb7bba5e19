#include "database/schema/EmbeddedDatabase.h"

#include "database/ciphers/RijndaelCipher.h"
#include "database/ciphers/SCrypt.h"
#include "database/login/TUserProfileStore.h"
#include "database/permissions/UserProfilePermissions.h"
#include "database/schema/AgencyStarterRows.h"
#include "database/schema/SchemaUpdater.h"
#include "platform/sql/FirebirdDriver.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace {

// The check value of the agency's card-data key (global setting 48).
const char kCipherTestText[] = "6011903825170045";

} // namespace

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
    if (adminPassword.isEmpty())
        throw EFirstRunException(QStringLiteral("Password Cannot Be Blank"));
    const QString guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    RijndaelCipher::TKeyBlock key{};
    RijndaelCipher::KeyFromGUID(guid, key);
    const QString passwordHash = RijndaelCipher::EncryptStrToHex(TScrypt::HashPassword(adminPassword), key);
    const QDateTime now = QDateTime::currentDateTime();

    auto t = connection.StartTransaction();
    const qint64 agencyNo = t->ReserveGeneratorBlock(QStringLiteral("AgencyNo_Generator"));
    t->Execute(QStringLiteral("insert into Agency (AgencyNo, Name, AgencyGUID, CreatedDate) values (:NO, :NAME, :GUID, :NOW)"),
               {{QStringLiteral("NO"), agencyNo}, {QStringLiteral("NAME"), agencyName},
                {QStringLiteral("GUID"), guid}, {QStringLiteral("NOW"), now}});
    auto setting = t->Prepare(QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue) "
                                             "values (:FIELDNO, :AGENCYNO, :FIELDNAME, :VALUE)"));
    setting->SetParam(QStringLiteral("AGENCYNO"), agencyNo);
    const QList<std::tuple<int, const char *, QString>> settings{
        {47, "VESKOCIPHERGUID", guid},
        {48, "VESKOCIPHERTEST", RijndaelCipher::EncryptStrToHex(QString::fromLatin1(kCipherTestText), key)},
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
    building.ForcedWrites = false;
    TSqlConnection::CreateDatabase(building);
    {
        auto c = TSqlConnection::Open(params);
        SchemaUpdater::Apply(*c, [&](int Step, int Count) {
            report(QStringLiteral("Creating the database tables (%1 of %2)...").arg(Step).arg(Count));
        });
        report(QStringLiteral("Setting up the agency..."));
        CreateFirstAgency(*c, agencyName, adminPassword);
    }
    if (params.ForcedWrites && params.Engine == TSqlEngine::Firebird)
        FirebirdDriver::SetForcedWrites(params, true);
}

bool EmbeddedDatabase::Ensure(const QString &path, const TPasswordPrompt &askAdminPassword, const TProgress &progress)
{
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
    const QString building = path + QStringLiteral(".new");
    QFile::remove(building);
    try {
        Create(TSqlConnectParams::EmbeddedFirebird(building), QStringLiteral("Agency"), password, progress);
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    if (!QFile::rename(building, path)) {
        QFile::remove(building);
        throw EFirstRunException(QStringLiteral("Could not create the database %1").arg(path));
    }
    return true;
}
