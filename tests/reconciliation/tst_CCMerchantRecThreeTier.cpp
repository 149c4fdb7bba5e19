/*
 * Drives the charge of one card item end to end on each engine, acting through logged-in server
 * clients and checking the results by reading the tables directly through the fixture.
 * initTestCase fills m_engines and m_aliases, both indexed by int(TSqlEngine), and only then
 * builds the server; each test row logs in by alias and gets a loaded list from Items. The steps
 * of the test depend on their order, since a begun charge changes what the next call may do and
 * the recorded result completes it.
 */
#include "framework/ThreeTierServer.h"
#include "../setup/SetupFixture.h"
#include "CCMerchantItems.h"

#include "database/ciphers/RijndaelCipher.h"
#include "foundation/text/CreditCardFuncs.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TDMLocalCCMerchantRec.h"
#include "support/TestDatabases.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace CCMerchantItems;

namespace
{
const QString kCCMerchantRecPassword = QStringLiteral("Merch#Pass8");
} // namespace

// Card-merchant items through the application server: the list with masked
// numbers, the card right checked by the server before a full number leaves
// it, the two charge steps as server methods, and a hand mark saved.
class tst_CCMerchantRecThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // The module is created on the address of C, so the caller keeps its login object for as long
    // as it uses the module. The parameters are set between PrepareQuery and RunQuery. The cleared
    // range of 1 to 31 March does not drop uncleared items: 501 is listed before its charge gives
    // it a cleared date.
    static std::unique_ptr<TDMLocalCCMerchantRec> Items(TDMAppServerClient &C)
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCCMerchantRec>(&C);
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        p.ParamByName(QStringLiteral("DateCleared1")).SetAsDateTime(Day(3, 1));
        p.ParamByName(QStringLiteral("DateCleared2")).SetAsDateTime(Day(3, 31));
        p.ParamByName(QStringLiteral("Bank_LinkNo")).SetAsInteger(1);
        dm->RunQuery();
        return dm;
    }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("CCMERCH3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Merchant', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            const qint64 clerk = TThreeTierServer::AddUser(*f, QStringLiteral("CARDCLERK"), kCCMerchantRecPassword, 1, 2);
            // The right to see full card numbers.
            f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, Agency_LinkNo) "
                    "values (:U, 5400, 0, 1, 1)",
                    {{"U", clerk}});
            // The reconciliation window's level.
            TThreeTierServer::Grant(*f, clerk, {{5101, 2}});
            // LOOKER gets the same window level as the clerk but no UserSecurityItem row, so a
            // refusal can only come from the missing card right.
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("LOOKER"), kCCMerchantRecPassword, 1, 2),
                                    {{5101, 2}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            const auto exec = [&](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); };
            WriteSetup(exec);
            // The two callbacks supply the stored forms of each plain number, encrypted and
            // masked. The test later decrypts with the same KeyOf(1), so both places must keep
            // using one key.
            WriteItems(
                exec,
                [&](const QString &Plain) {
                    QByteArray cipher;
                    RijndaelCipher::EncryptStrToStream(Plain, f->KeyOf(1), cipher);
                    return QVariant(cipher);
                },
                [](const QString &Plain) { return CreditCardFuncs::MaskCardText(Plain, true); });
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first and the fixtures last, so nothing is still serving a database when
        // its fixture is destroyed.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void chargeThroughServer_data() { EngineRows(); }
    void chargeThroughServer()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = *m_engines[int(engine)];
        auto looker = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("LOOKER"), kCCMerchantRecPassword);
        auto seen = Items(looker->Connection);
        TClientDataSet &rows = *seen->MainQueryDataset();
        QCOMPARE(rows.RecordCount(), 5);
        QVERIFY(rows.Locate(QStringLiteral("PaymentNo"), 501));
        QCOMPARE(rows.FieldByName(QStringLiteral("CkCCNo"))->AsString(),
                 f.Value(QStringLiteral("select CkCCNo from Payment where PaymentNo=501")).toString());
        QCOMPARE(rows.FieldByName(QStringLiteral("ExpDate"))->AsString(), QStringLiteral("1228"));
        // Without the card right the server keeps the number.
        QVERIFY(RaisedText([&] { seen->BeginCharge(501, false); }).contains(QStringLiteral("No Permission To View Full CC Number")));
        // The refusal has to come before an attempt is recorded, so the refused call leaves no row
        // behind.
        QCOMPARE(f.Value(QStringLiteral("select count(*) from CCChargeAttempt")).toInt(), 0);

        auto clerk = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CARDCLERK"), kCCMerchantRecPassword);
        auto dm = Items(clerk->Connection);
        QCOMPARE(dm->BeginCharge(501, false), kVisa);
        // The charge begun just above has no result yet. A second begin must raise instead of
        // handing out the number again, or the same card could be charged twice.
        QVERIFY(RaisedText([&] { dm->BeginCharge(501, false); }).contains(QStringLiteral("Charge Outcome Unknown")));
        const QString masked = dm->RecordChargeResult(501, true, QStringLiteral("654321"), QStringLiteral("NTC"), Day(3, 1));
        QCOMPARE(masked, f.Value(QStringLiteral("select CkCCNo from Payment where PaymentNo=501")).toString());
        // An approved charge appends a slash and the authorization to the encrypted text, while
        // the returned text and CkCCNo stay equal to each other.
        QCOMPARE(RijndaelCipher::DecryptBlobToStr(
                     f.Value(QStringLiteral("select CkCCNoEncrypt from Payment where PaymentNo=501")), f.KeyOf(1)),
                 kVisa + QStringLiteral("/654321"));
        QCOMPARE(f.Value(QStringLiteral("select DateCleared from Payment where PaymentNo=501")).toDateTime(), Day(3, 1));
        QCOMPARE(f.Value(QStringLiteral("select Description from ChangeLog where LogAction='Charge' and RecNo=501"))
                     .toString(),
                 QStringLiteral("Processor=NTC, Authorization=654321"));

        // A hand mark goes with the save.
        QVERIFY(dm->MainQueryDataset()->Locate(QStringLiteral("PaymentNo"), 508));
        qint64 r = 0, d = 0;
        // InvertRecord takes no payment number and works on the row Locate has just selected. The
        // test does not read r and d afterwards.
        dm->InvertRecord(Day(3, 2), r, d);
        dm->ApplyUpdates(QStringLiteral("CC Merchant Rec"));
        QCOMPARE(f.Value(QStringLiteral("select DateCleared from Payment where PaymentNo=508")).toDateTime(), Day(3, 2));
    }
};

QTEST_GUILESS_MAIN(tst_CCMerchantRecThreeTier)
#include "tst_CCMerchantRecThreeTier.moc"
