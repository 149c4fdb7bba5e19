#include "LoginFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "database/pools/TUserSettingsPool.h"
#include "platform/crypto/Aes128Ecb.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

#include <QScopeGuard>

namespace
{
const QString kKEK = QStringLiteral("00112233445566778899AABBCCDDEEFF");
int g_fixtureNo = 0;
}

template <typename F>
auto TLoginFixture::OnConnection(F &&Work)
{
    // The embedded engine holds the database file for its process while an
    // attachment is open, and an application server the test starts could
    // not open it: a Firebird connection serves one call.
    if (m_engine != TSqlEngine::PostgreSQL) {
        auto c = m_db->Connect();
        return Work(*c);
    }
    // A test may end the server's sessions between two statements: a lost
    // connection is replaced and the work, which did not commit, runs once more.
    for (int attempt = 0;; ++attempt) {
        if (!m_connection || m_connection->IsLost())
            m_connection = m_db->Connect();
        TSqlConnection &c = *m_connection;
        try {
            // No prepared statement outlives the call, so the idle connection
            // holds nothing that keeps a test's schema change from running.
            const auto clear = qScopeGuard([&c] {
                if (!c.IsLost())
                    c.ClearStatementCache();
            });
            return Work(c);
        } catch (...) {
            if (attempt > 0 || !c.IsLost())
                throw;
        }
    }
}

TLoginFixture::TLoginFixture(TSqlEngine Engine, const QString &Tag, bool EUA)
    : m_engine(Engine), m_alias(QStringLiteral("%1%2%3").arg(Tag).arg(int(Engine)).arg(++g_fixtureNo)),
      m_clock(QDateTime(QDate(2026, 6, 10), QTime(14, 0, 0))), m_eua(EUA)
{
    m_db = TestDatabases::CreateWithSchema(Engine, Tag.toLower());
    if (Engine == TSqlEngine::PostgreSQL) {
        // The agency key of a PostgreSQL database is kept enciphered under
        // its key-encryption key; it is never made at login.
        RijndaelCipher::TKeyBlock kek{}, key{};
        RijndaelCipher::HexKeyToBlock(kKEK, kek);
        for (int i = 0; i < 16; ++i)
            key[i] = std::uint8_t(0x30 + i * 7);
        TAes128Ecb aes(kek, true);
        const QByteArray sealed =
            aes.Process(QByteArray(reinterpret_cast<const char *>(key.data()), int(key.size())));
        Exec(QStringLiteral("insert into global_kek (KEKNo, KEKVal, IsActive) values (1, :K, 'Y')"), {{"K", kKEK}});
        SetSetting(47, QString::fromLatin1(sealed.toHex().toUpper()));
        SetSetting(48, RijndaelCipher::EncryptStrToHex(TBaseDatabaseDataModule::CipherTestText(), key));
    }
    m_key = KeyOf(1);
}

RijndaelCipher::TKeyBlock TLoginFixture::KeyOf(int Agency)
{
    // A session of the agency finds (or makes) the key the hashes are stored under.
    auto s = Session();
    const TLoginRequest r = Request({}, {});
    s->SetDBInfo(r.DBType, m_alias, r.DatabasePath, r.DBUsername, r.DBPassword, r.AdminUserName, r.AdminPassword);
    s->SetAgencyNo(Agency);
    s->GrabDatabaseConnection(QStringLiteral("Fixture"));
    s->LoadAgencySettings();
    const RijndaelCipher::TKeyBlock key = s->CipherKey128();
    s->ReleaseDatabaseConnection(true);
    return key;
}

TLoginFixture::~TLoginFixture()
{
    // Pooled connections to the database go before it is dropped.
    for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
        for (int n = pool->Count(); n > 0; --n)
            pool->ReleaseTag(QStringLiteral("*"));
}

std::unique_ptr<TTestSession> TLoginFixture::Session()
{
    return std::make_unique<TTestSession>(&m_clock, m_eua);
}

TLoginRequest TLoginFixture::Request(const QString &AppUsername, const QString &AppPassword) const
{
    const TSqlConnectParams &p = m_db->Params();
    TLoginRequest r;
    r.LoginAliasName = m_alias;
    r.DBType = m_db->DBType();
    r.DatabasePath = m_db->DatabasePath();
    r.DBUsername = m_db->DBUsername();
    if (m_engine == TSqlEngine::PostgreSQL) {
        // The administrator reads the key-encryption key at connecting.
        r.AdminUserName = p.User;
        r.AdminPassword = p.Password;
    }
    r.DBPassword = p.Password;
    r.AppUsername = AppUsername;
    r.AppPassword = AppPassword;
    r.AppType = 1;
    r.AppName = QStringLiteral("LoginTest");
    r.AgencyNo = 1;
    return r;
}

qint64 TLoginFixture::AddUser(const QString &Login, const QString &Password, int DaysAgo, int KDVEnabled,
                              int Authorization, const QString &Email, int Agency)
{
    const RijndaelCipher::TKeyBlock key = Agency == 1 || Password.isEmpty() ? m_key : KeyOf(Agency);
    return OnConnection([&](TSqlConnection &c) {
        auto t = c.StartTransaction();
        const qint64 no = t->ReserveGeneratorBlock(QStringLiteral("UserProfileNo_gen"));
        t->Execute(QStringLiteral("insert into UserProfile (UserProfileNo, Agency_LinkNo, LoginName, AuthorizationLevel, "
                                  "PswdLastMod, CurrentPasswordHash, UserProfEmail) values (:NO, :AGENCY, :LOGIN, :AUTH, :MOD, "
                                  ":HASH, :MAIL)"),
                   {{"NO", no},
                    {"AGENCY", Agency},
                    {"LOGIN", Login.toUpper()},
                    {"AUTH", Authorization},
                    {"MOD", m_clock.Now().addDays(-DaysAgo)},
                    {"HASH", Password.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                : TBaseDatabaseDataModule::HashAndEncryptPassword(Password, key)},
                    {"MAIL", Email}});
        t->Execute(QStringLiteral("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                                  "Agency_LinkNo) values (:NO, 5000, 0, :V, :AGENCY)"),
                   {{"NO", no}, {"V", KDVEnabled}, {"AGENCY", Agency}});
        t->Commit();
        return no;
    });
}

void TLoginFixture::Exec(const QString &Sql, const QVariantMap &Params)
{
    OnConnection([&](TSqlConnection &c) {
        auto t = c.StartTransaction();
        t->Execute(Sql, Params);
        t->Commit();
    });
}

QVariant TLoginFixture::Value(const QString &Sql, const QVariantMap &Params)
{
    return OnConnection([&](TSqlConnection &c) {
        auto t = c.StartTransaction();
        return t->SelectValue(Sql, Params);
    });
}

void TLoginFixture::SetSetting(int No, const QString &Value)
{
    Exec(QStringLiteral("delete from Vesko_Settings where FieldNo = :NO and Agency_LinkNo = 1"), {{"NO", No}});
    Exec(QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, AppType_LinkNo) "
                        "values (:NO, 1, :NAME, :VALUE, 0)"),
         {{"NO", No}, {"NAME", QStringLiteral("SETTING%1").arg(No)}, {"VALUE", Value}});
}

void TLoginFixture::DropUserCache()
{
    UserSettingsPool().ForceUserSettingsCachedDataRefresh(QStringLiteral("*"), QStringLiteral("UserProfileCDS"));
}
