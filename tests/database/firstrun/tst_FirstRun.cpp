// First run of the embedded default: the database is made with one agency
// and an administrator whose password is the one given then.
#include "database/schema/EmbeddedDatabase.h"
#include "database/ciphers/RijndaelCipher.h"
#include "database/ciphers/SCrypt.h"
#include "database/schema/SchemaUpdater.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QtTest>

class TestFirstRun : public QObject
{
    Q_OBJECT

    QString m_dir;

private slots:
    void init()
    {
        m_dir = QDir(TestDatabases::ScratchDir())
                    .absoluteFilePath(QStringLiteral("firstrun_%1_%2").arg(QCoreApplication::applicationPid()).arg(QTest::currentTestFunction()));
        QDir(m_dir).removeRecursively();
        QDir().mkpath(m_dir);
    }
    void cleanup() { QDir(m_dir).removeRecursively(); }

    void createsAgencyAndAdministrator()
    {
        const QString path = m_dir + "/vesko.fdb";
        int asked = 0;
        QVERIFY(EmbeddedDatabase::Ensure(path, [&] {
            ++asked;
            return QStringLiteral("Tr0ub4dor&3");
        }));
        QCOMPARE(asked, 1);
        auto c = TSqlConnection::Open(TSqlConnectParams::EmbeddedFirebird(path));
        QCOMPARE(SchemaUpdater::DatabaseVersion(*c), SchemaUpdater::ProgramVersion());
        auto t = c->StartTransaction();
        QCOMPARE(t->SelectValue("select count(*) from Agency").toLongLong(), qint64(1));
        const auto users = t->SelectRows("select LoginName, CurrentPasswordHash, LoginPassword, Agency_LinkNo from UserProfile");
        QCOMPARE(users.size(), 1);
        QCOMPARE(users[0][0].toString(), QString("ADMIN"));
        QVERIFY(users[0][2].isNull());
        const QString stored = users[0][1].toString();
        QVERIFY(!stored.contains("Tr0ub4dor"));
        // The stored hash opens with the agency's key and proves the password.
        const QString guid = t->SelectValue("select FieldStrValue from Vesko_Settings where FieldNo = 47 and Agency_LinkNo = :A",
                                            {{"A", users[0][3]}}).toString();
        RijndaelCipher::TKeyBlock key{};
        RijndaelCipher::KeyFromGUID(guid, key);
        const QString check = t->SelectValue("select FieldStrValue from Vesko_Settings where FieldNo = 48").toString();
        QCOMPARE(RijndaelCipher::DecryptHexToStr(check, key), QString("6011903825170045"));
        const QString hash = RijndaelCipher::DecryptHexToStr(stored, key);
        QVERIFY(TScrypt::CheckPassword("Tr0ub4dor&3", hash));
        QVERIFY(!TScrypt::CheckPassword("password", hash));
        // The profiles spoiled tickets are booked to, below the first generated key.
        QCOMPARE(t->SelectRows("select ProfileNo, ProfileType_LinkCode, Agency_LinkNo from Profile order by ProfileNo"),
                 (QList<QVariantList>{{qint64(1), "C", users[0][3]}, {qint64(2), "V", users[0][3]}}));
        QVERIFY(t->ReserveGeneratorBlock("ProfileNo_generator") > 3);
        // The two user-defined fields exist, so their setup list has something to edit.
        QCOMPARE(t->SelectRows("select QMPLookupCatNo, Description, MaxLen, IsFreeFlow from QMPLookupCat "
                               "order by QMPLookupCatNo"),
                 (QList<QVariantList>{{qint64(54), "User-Defined Field 1", 128, "Y"},
                                      {qint64(55), "User-Defined Field 2", 128, "Y"}}));
    }

    void laterRunsAskNothing()
    {
        const QString path = m_dir + "/vesko.fdb";
        EmbeddedDatabase::Ensure(path, [] { return QStringLiteral("first"); });
        bool asked = false;
        QVERIFY(!EmbeddedDatabase::Ensure(path, [&] {
            asked = true;
            return QString();
        }));
        QVERIFY(!asked);
    }

    void noPasswordLeavesNoDatabase()
    {
        const QString path = m_dir + "/vesko.fdb";
        QVERIFY_THROWS_EXCEPTION(EFirstRunException, EmbeddedDatabase::Ensure(path, [] { return QString(); }));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + ".new"));
    }
};

QTEST_GUILESS_MAIN(TestFirstRun)
#include "tst_FirstRun.moc"
