/*
 * Prints the payment analysis and the receipts report through a client logged in to a real server
 * and compares each result with its golden text. initTestCase fills one database per engine with
 * two sets of agencies, clerks and payments, then starts the one server that the tests share. A
 * test logs in, makes that client's connection the process-wide one, builds the dialog, checks
 * that it works remotely and runs it. The dialog has to go before the connection it uses, so tests
 * destroy it first, clear the process connection and let the client go last.
 */
#include "framework/ThreeTierServer.h"
#include "PaymentAnalysisData.h"
#include "RecDisbData.h"

#include "controls/TVKComboCheckList.h"
#include "database/ciphers/RijndaelCipher.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "payments/reports/TDMLocalPaymentAnalysis.h"
#include "payments/reports/TfmPaymentAnalysisDlg.h"
#include "payments/reports/TrmPaymentAnalysis.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/dialogs/TReportSessionValues.h"
#include "support/GoldenFile.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
const QString kPaymentReportsPassword = QStringLiteral("Report#Pass7");
} // namespace

// The payment analysis and the receipts report through the application server
// on loopback: a clerk of one of two agencies logs in, and the report prints as
// it does in-process (the same golden text and PDF figures).
class tst_PaymentReportsThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(TSqlEngine), like the alias arrays below. An engine that Engines() leaves out
    // keeps a null fixture and empty aliases.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    // Both alias arrays lead to the same database of an engine: this one to the agency of the
    // payment analysis, the next to the agency of the receipts.
    QString m_aliases[2];
    QString m_receiptAliases[2];

    // Returns an empty pointer if report 86 is not this dialog type. The connection is set before
    // the dialog is created, and it lives inside C, so C must outlive the returned dialog.
    std::unique_ptr<TfmPaymentAnalysisDlg> Dialog(TThreeTierServer::TClient &C)
    {
        TDMAppServerClient::SetProcessConnection(&C.Connection);
        std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(86, nullptr, false);
        auto *dlg = dynamic_cast<TfmPaymentAnalysisDlg *>(created.get());
        if (!dlg)
            return {};
        // created and dlg point to one object, so it is released before the new pointer takes it
        // over, otherwise it would be deleted twice. Doing this after the type check lets created
        // free a dialog of another type.
        created.release();
        return std::unique_ptr<TfmPaymentAnalysisDlg>(dlg);
    }

private slots:
    void initTestCase()
    {
        // Copies the current settings and replaces just the short date, so that dates do not
        // follow the regional settings of the machine.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
        lists.AllowedBankList = QStringLiteral("*");
        lists.AllowedBranchList = QStringLiteral("*");
        lists.AllowedGLBranchList = QStringLiteral("*");
        // A bank is one tab-separated string. Adjacent tabs hold the place of empty fields, so
        // dropping one would shift the fields after it.
        lists.BankList = {QStringLiteral("1\tBank 1\tUSD\t1\t\tY\tFirst\t\t"),
                          QStringLiteral("2\tBank 2\tUSD\t1\t\tY\tSecond\t\t")};
        TSessionValues::Current().SetDefaultBanks(1, 1, 1);
        // The login screen names the user whose saved report settings load.
        TReportSessionValues::Current().LoginName = QStringLiteral("REPCLERK");
        TSessionValues::Current().LoginName = QStringLiteral("REPCLERK");
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PAYREP3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Head Office', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            // Both agencies get rows, but just the first gets a clerk and an alias, so the login
            // in report() works as that agency.
            for (int a : {kPaymentAnalysisAgency, kPaymentAnalysisOtherAgency})
                TThreeTierServer::AddAgency(*f, a);
            TThreeTierServer::AddClerk(*f, QStringLiteral("REPCLERK"), kPaymentReportsPassword, kPaymentAnalysisAgency, 2);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, kPaymentAnalysisAgency);
            for (int a : {kRecDisbAgency, kRecDisbOtherAgency})
                TThreeTierServer::AddAgency(*f, a);
            TThreeTierServer::AddClerk(*f, QStringLiteral("RECCLERK"), kPaymentReportsPassword, kRecDisbAgency, 2);
            m_receiptAliases[int(e)] = TThreeTierServer::AddAlias(*f, kRecDisbAgency);
            FillRecDisbData([&](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); });
            // Ciphered inside the loop because the key belongs to the engine's own fixture; a
            // cipher made with the other fixture's key would not fit this database.
            QByteArray cipher;
            RijndaelCipher::EncryptStrToStream(QString::fromLatin1(kPaymentAnalysisCard), f->Key(), cipher);
            FillPaymentAnalysisData([&](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); },
                                    cipher);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The process connection is cleared first, then the server stops, then the pools let go of
        // their connections. The fixtures come last because the server and the pools work on their
        // databases.
        TDMAppServerClient::SetProcessConnection(nullptr);
        TSessionValues::Current().Clear();
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    // The shared rows must supply the columns engine, sort, printJE and golden, which report()
    // fetches by name.
    void report_data() { PaymentAnalysisReportRows(); }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, sort);
        QFETCH(bool, printJE);
        QFETCH(QString, golden);
        // Declared before the dialog, so that when a failed check returns early the dialog is
        // still destroyed before the connection it uses.
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("REPCLERK"), kPaymentReportsPassword);
        auto dlg = Dialog(*client);
        QVERIFY(dlg);
        // Without this check a dialog that fell back to in-process work could still match the
        // golden text, and the server would go untested.
        QVERIFY(!dlg->AnalysisDM().LocalAppServer());
        // The helper returns a description of the first mismatch or an empty string for a match,
        // so the text doubles as the failure message.
        const QString failed = PaymentAnalysisReportDiff(*dlg, sort, printJE, golden);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        dlg.reset();
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Receipts of bank 1 for a clerk of the second agency.
    void receipts_data() { RecDisbReportRows(); }
    void receipts()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, sort);
        QFETCH(QString, golden);
        auto client = m_server->LogIn(m_receiptAliases[int(engine)], QStringLiteral("RECCLERK"), kPaymentReportsPassword);
        TDMAppServerClient::SetProcessConnection(&client->Connection);
        // Here created keeps ownership and dlg is a plain view of the same object, so
        // created.reset() below ends both and dlg must not be used after it.
        std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(84, nullptr, false);
        auto *dlg = dynamic_cast<TfmRecDisbDlg *>(created.get());
        QVERIFY(dlg);
        QVERIFY(!dlg->RecDisbDM().LocalAppServer());
        const QString failed = RecDisbReportDiff(*dlg, sort, golden);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        created.reset();
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The card number is deciphered by the server under the agency's key.
    void cardNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void cardNumber()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("REPCLERK"), kPaymentReportsPassword);
        auto dlg = Dialog(*client);
        QVERIFY(dlg);
        // Typed with hyphens on purpose. The stored number is ciphered, so payment 6403 is found
        // only if the search gets from this text to the ciphered value.
        dlg->EditCheckCCNo->setText(QStringLiteral("4111-1111-1111-1111"));
        dlg->PrepareQuery();
        dlg->AnalysisDM().RunQuery();
        TClientDataSet &main = *dlg->AnalysisDM().GetMainQueryDataset();
        // The count is checked before the field is read, so PaymentNo below comes from the only
        // row.
        QCOMPARE(main.RecordCount(), 1);
        QCOMPARE(main.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt(), qint64(6403));
        dlg.reset();
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// The dialogs are widgets and need the application object that QTEST_MAIN creates. The moc include
// follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_PaymentReportsThreeTier)
#include "tst_PaymentReportsThreeTier.moc"
