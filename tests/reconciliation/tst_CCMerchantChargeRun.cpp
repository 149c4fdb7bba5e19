/*
 * Charges one payment in a child copy of this same program, kills the child while the gateway
 * double still holds its answer, and checks what a later run makes of the attempt left behind. The
 * parent hands database and gateway settings to the child as JSON in an environment variable, and
 * main picks child or test run by whether that variable is set. Both processes list the items
 * through the same helper, so both work on the same payment. The second test reaches the same open
 * attempt inside one process, by letting the processor's time-out pass before the answer comes.
 */
#include "../setup/SetupFixture.h"
#include "CCGatewayFixture.h"
#include "CCMerchantItems.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TCCMerchantChargeRun.h"
#include "reconciliation/client/TDMLocalCCMerchantRec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace CCMerchantItems;

namespace
{
// Set only in the child's environment: its presence turns the program into the child, and its
// value is the JSON object of settings.
const char *const kChildVariable = "VESKO_CCRUN_CHILD";
// An approving answer; its approval code is what the change log must later show as
// Authorization=123456.
const QByteArray kApproval = "PARAM_RESPONSE_CODE=AA PARAM_APPROVAL_CODE=123456 PARAM_RECORD_NBR=17";

// The uncleared items of bank 1 for a session; payment 501 current.
std::unique_ptr<TDMLocalCCMerchantRec> Items(TSetupSession &S)
{
    // Made on the session's raw connection pointer, so callers declare the session first and let
    // it be destroyed last.
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCCMerchantRec>(S.Connection.get());
    dm->PrepareQuery();
    TParams &p = dm->GetParams();
    p.ParamByName(QStringLiteral("DateCleared1")).SetAsDateTime(Day(3, 1));
    p.ParamByName(QStringLiteral("DateCleared2")).SetAsDateTime(Day(3, 31));
    p.ParamByName(QStringLiteral("Bank_LinkNo")).SetAsInteger(1);
    p.ParamByName(QStringLiteral("Cleared")).SetAsBoolean(false);
    dm->RunQuery();
    // ChargeItem is given no payment number, so the row made current here is the one charged.
    dm->MainQueryDataset()->Locate(QStringLiteral("PaymentNo"), 501);
    return dm;
}

// The child: charges payment 501 through the double named in the variable.
// The parent kills it while the double holds the request.
int ChargeInChild()
{
    // A key that is not in the object reads as an empty string or 0 and raises no error, so a
    // misspelt one shows only in a failed connection or charge.
    const QJsonObject o = QJsonDocument::fromJson(qgetenv(kChildVariable)).object();
    TSqlConnectParams p;
    p.Engine = TSqlEngine(o.value(QStringLiteral("engine")).toInt());
    p.Database = o.value(QStringLiteral("database")).toString();
    p.Host = o.value(QStringLiteral("host")).toString();
    p.Port = o.value(QStringLiteral("port")).toInt();
    p.User = o.value(QStringLiteral("user")).toString();
    p.Password = o.value(QStringLiteral("password")).toString();
    p.Role = o.value(QStringLiteral("role")).toString();
    p.Options = o.value(QStringLiteral("options")).toString();
    // Never freed: the database is the parent's to drop.
    auto *db = new TTestDatabase(p);
    TSetupSession s(*db, 1);
    // BeginCharge on this data module refuses the full card number to a user without this right.
    s.Database->KDVUserPermissions().EnableViewFullCCNo = true;
    auto dm = Items(s);
    TCCGatewaySettings settings;
    settings.NTCHost = o.value(QStringLiteral("ntcHost")).toString();
    settings.NTCRegKey = o.value(QStringLiteral("ntcKey")).toString();
    settings.NTCVendorId = o.value(QStringLiteral("ntcVendor")).toString();
    settings.CAFile = o.value(QStringLiteral("caFile")).toString();
    TCCMerchantChargeRun run(*dm, settings);
    run.DateCleared = Day(3, 1);
    // The parent expects to kill the process during this call, so the result is not looked at.
    run.ChargeItem();
    return 0;
}
} // namespace

// A card is never charged twice: a charge whose program died after the
// request went out, before any answer, is left with an open attempt; a later
// run sends nothing for it unless the user confirms it was not charged, and
// then sends it once.
class tst_CCMerchantChargeRun : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Reads through the test databases and not through the data module, so the checks see what is
    // stored.
    QVariant Value(TSqlEngine e, const QString &Sql) { return m_dbs.Value(e, Sql); }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("ccmerchrun"));
        // These rows are written once per engine; the payments are written by each test, because
        // charging changes them.
        for (TSqlEngine e : TestDatabases::Engines())
            WriteSetup([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); });
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void killedChargeIsNotResent_data() { EngineRows(); }
    // The double's request count carries the proof: 1 after the kill, still 1 after the rerun
    // without consent, 2 after the confirmed one, and still 2 after a try on the charged item,
    // where confirm is still true.
    void killedChargeIsNotResent()
    {
        QFETCH(TSqlEngine, engine);
        {
            // The block ends this session before the database is freed, so the parent has no
            // session open on it when the child connects.
            TSetupSession s(m_dbs(engine), 1);
            TBaseDatabaseDataModule &db = *s.Database;
            WriteItems([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(engine, Sql, P); },
                       [&](const QString &Plain) { return db.EncryptParam(Plain); },
                       [&](const QString &Plain) { return db.MaskNo(Plain, true); });
        }
        // The embedded engine lets one process at a time open the file.
        m_dbs.FreeDatabase(engine);

        TCCGatewayFixture gateways;
        QVERIFY(gateways.Start());
        THttpTestServer::TRoute held(200, kApproval);
        // The kill must land within these 4 seconds of the request; otherwise the child could
        // record the approval and no attempt would be left open.
        held.delayMs = 4000;
        gateways.server->SetRoute("/cgi-bin/script_valuepair.cgi", held);

        const TSqlConnectParams &p = m_dbs(engine).Params();
        // ChargeInChild reads these same keys, so a key is changed in both places or in neither.
        const QJsonObject child{{QStringLiteral("engine"), int(p.Engine)},
                                {QStringLiteral("database"), p.Database},
                                {QStringLiteral("host"), p.Host},
                                {QStringLiteral("port"), p.Port},
                                {QStringLiteral("user"), p.User},
                                {QStringLiteral("password"), p.Password},
                                {QStringLiteral("role"), p.Role},
                                {QStringLiteral("options"), p.Options},
                                {QStringLiteral("ntcHost"), gateways.settings.NTCHost},
                                {QStringLiteral("ntcKey"), gateways.settings.NTCRegKey},
                                {QStringLiteral("ntcVendor"), gateways.settings.NTCVendorId},
                                {QStringLiteral("caFile"), gateways.settings.CAFile}};
        QProcess process;
        // setProcessEnvironment replaces the whole environment, so the copy keeps the library
        // paths and other settings the child needs to start.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QString::fromUtf8(QJsonDocument(child).toJson()));
        process.setProcessEnvironment(env);
        // The child's messages go to the parent's own output, so a child that fails early shows
        // why.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(process.waitForStarted());
        // Also ends when the child has exited, so an early failure does not use up the 30 seconds;
        // the comparison after it then fails on the count.
        QTRY_VERIFY_WITH_TIMEOUT(gateways.server->Requests().size() == 1 || process.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(gateways.server->Requests().size(), 1);
        // Ends the process at once, with no destructors run, so the child cannot record an outcome
        // on its way out.
        process.kill();
        // The kill takes effect asynchronously; the wait lets the child release the database
        // before the parent queries it.
        process.waitForFinished();

        // Sent, no answer recorded: not cleared, not logged, the attempt open.
        QVERIFY(Value(engine, QStringLiteral("select DateCleared from Payment where PaymentNo=501")).isNull());
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from ChangeLog where LogAction='Charge'")).toInt(), 0);
        // A null Outcome is what keeps an attempt open; an approved one holds A.
        QVERIFY(Value(engine, QStringLiteral("select Outcome from CCChargeAttempt where Payment_LinkNo=501")).isNull());

        TSetupSession s(m_dbs(engine), 1);
        s.Database->KDVUserPermissions().EnableViewFullCCNo = true;
        auto dm = Items(s);
        QCOMPARE(dm->MainQueryDataset()->FieldByName(QStringLiteral("ChargePending"))->AsInteger(), 1);
        // Replaces the delayed route, so the confirmed resend is answered at once.
        gateways.server->SetRoute("/cgi-bin/script_valuepair.cgi", THttpTestServer::TRoute(200, kApproval));
        TCCMerchantChargeRun run(*dm, gateways.settings);
        run.DateCleared = Day(3, 1);
        QStringList asked;
        bool confirm = false;
        // confirm is captured by reference, so this one callback refuses the first rerun and
        // agrees to the second.
        run.ConfirmResend = [&](const QString &Masked, qint64 Amount) {
            asked << Masked + QLatin1Char(' ') + QString::number(Amount);
            return confirm;
        };
        // A rerun without the user's word sends nothing.
        QVERIFY(!run.ChargeItem());
        // Asked exactly once, with the masked number only; amounts are whole hundredths, so 100.00
        // arrives as 10000.
        QCOMPARE(asked, QStringList{s.Database->MaskNo(kVisa, true) + QStringLiteral(" 10000")});
        QCOMPARE(gateways.server->Requests().size(), 1);
        QVERIFY(Value(engine, QStringLiteral("select DateCleared from Payment where PaymentNo=501")).isNull());
        // Confirmed not charged: sent once more and recorded.
        confirm = true;
        QVERIFY(run.ChargeItem());
        QCOMPARE(gateways.server->Requests().size(), 2);
        QCOMPARE(Value(engine, QStringLiteral("select DateCleared from Payment where PaymentNo=501")).toDateTime(),
                 Day(3, 1));
        QCOMPARE(Value(engine, QStringLiteral("select Description from ChangeLog where LogAction='Charge'")).toString(),
                 QStringLiteral("Processor=NTC, Authorization=123456"));
        // Charged: not sent again, whatever the answer.
        QVERIFY(!run.ChargeItem());
        QCOMPARE(gateways.server->Requests().size(), 2);
    }

    // No answer within the processor's time-out is no decline: the card may
    // have been charged, so nothing is recorded and the item waits for the
    // user's word like one whose program died.
    void noAnswerIsOutcomeUnknown_data() { EngineRows(); }
    void noAnswerIsOutcomeUnknown()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession s(m_dbs(engine), 1);
        TBaseDatabaseDataModule &db = *s.Database;
        // The killed-charge test left 501 charged in this same database, so the items are written
        // again before they are listed.
        WriteItems([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(engine, Sql, P); },
                   [&](const QString &Plain) { return db.EncryptParam(Plain); },
                   [&](const QString &Plain) { return db.MaskNo(Plain, true); });
        // Must stay shorter than the double's 2500 ms delay below, and is set before Items because
        // each listed row carries its time-out.
        m_dbs.Exec(engine, QStringLiteral("update CCProcessors set Timeout=1"));
        db.KDVUserPermissions().EnableViewFullCCNo = true;
        TCCGatewayFixture gateways;
        QVERIFY(gateways.Start());
        THttpTestServer::TRoute late(200, kApproval);
        late.delayMs = 2500;
        gateways.server->SetRoute("/cgi-bin/script_valuepair.cgi", late);
        auto dm = Items(s);
        TCCMerchantChargeRun run(*dm, gateways.settings);
        run.DateCleared = Day(3, 1);
        int waits = 0;
        run.OnWait = [&] { ++waits; };
        bool asked = false;
        // The comma expression notes that the question was asked and then answers no.
        run.ConfirmResend = [&](const QString &, qint64) { return asked = true, false; };
        // True although no answer came: the result does not mean an approval, as the checks below
        // find the item still uncleared.
        QVERIFY(run.ChargeItem());
        QVERIFY(waits > 0);
        QCOMPARE(gateways.server->Requests().size(), 1);
        TClientDataSet &rows = *dm->MainQueryDataset();
        // No new query is made here, so the run itself has brought the open attempt into the list.
        QCOMPARE(rows.FieldByName(QStringLiteral("ChargePending"))->AsInteger(), 1);
        QVERIFY(rows.FieldByName(QStringLiteral("DateCleared"))->IsNull());
        QVERIFY(Value(engine, QStringLiteral("select DateCleared from Payment where PaymentNo=501")).isNull());
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from ChangeLog where LogAction='Charge'")).toInt(), 0);
        QVERIFY(Value(engine, QStringLiteral("select Outcome from CCChargeAttempt where Payment_LinkNo=501")).isNull());
        QVERIFY(!run.ChargeItem());
        QVERIFY(asked);
        QCOMPARE(gateways.server->Requests().size(), 1);
    }
};

// Written by hand because the child must branch off before the tests start, which the ready-made
// Qt test macros leave no room for.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildVariable))
        return ChargeInChild();
    tst_CCMerchantChargeRun test;
    // The ready-made macros set this themselves; it lets Qt Test find test data relative to the
    // source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CCMerchantChargeRun.moc"
