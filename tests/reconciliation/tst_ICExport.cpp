/*
 * Runs the IC export dialog, its data module and its report against databases made once per
 * engine, and compares the outcome with fixed texts. Data goes from the dialog's controls through
 * PrepareQuery and RunQuery into the data module, whose rows are then listed as text or read by
 * the report. The process connection is state shared by the whole process: Dialog points it at the
 * current session, and a test that reaches its end sets it back to null before that session is
 * destroyed.
 */
#include "../setup/SetupFixture.h"
#include "ACHICExportData.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/reports/TrmICExport.h"
#include "reconciliation/server/TdmServerICExport.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"

#include <QtTest>

// The IC export of agency 721 on each engine: each of the three groups
// dated by issue, client payment or vendor payment, or left out; the
// mail-merge file byte for byte (ticket hyphen dropped, ISO dates whatever
// the user's format) and the report against its golden text.
class tst_ICExport : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Gives a dialog set to home number 5 and a fixed to-date, or an empty pointer when form 171
    // is of another type, so callers check the result before using it. The process connection is a
    // plain pointer into S and is set before the form is created; S has to outlive the dialog.
    std::unique_ptr<TfmICExportDlg> Dialog(TSetupSession &S)
    {
        TDMAppServerClient::SetProcessConnection(S.Connection.get());
        std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(171, nullptr, false);
        auto *dlg = dynamic_cast<TfmICExportDlg *>(created.get());
        if (!dlg)
            return {};
        // Ownership leaves created only after the cast has succeeded; on the early return above it
        // still owns the form and destroys it.
        created.release();
        dlg->ComboBoxHomeCode->SetHomeNo(5);
        // The to-date lies after every date the rows expect (5 to 9 March), so a row drops out by
        // its group's date base or by the from-date, not by this limit.
        dlg->DateEdit2->SetValue(QDate(2024, 3, 31));
        return std::unique_ptr<TfmICExportDlg>(dlg);
    }

private slots:
    void initTestCase()
    {
        // A user's date format the mail-merge file must not follow.
        TFormatSettings fmt = TFormatSettings::Current();
        fmt.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
        TFormatSettings::SetCurrent(fmt);
        TGlobalLookupLists::Instance().HomeCodeList = ExportHomeCodeLines();
        m_dbs.Create(QStringLiteral("icexport"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Both agencies are inserted before FillICData adds its rows; the sessions in the
            // tests are opened for kExportAgency.
            for (int a : {kExportAgency, kExportOtherAgency})
                m_dbs.Exec(e, QStringLiteral("insert into Agency (AgencyNo, Name) values (:A, 'Exports')"), {{"A", a}});
            FillICData([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); });
        }
    }
    void cleanupTestCase()
    {
        // The pointer is dropped before the databases it may lead to are cleared.
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_dbs.Clear();
    }

    // Each row sets the three date bases (3, 3, 2 leave a group out) and the
    // from-date; the rows listed as invoice/number/date.
    void selection_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<int>>("bases");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QString>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " issue dates, no from-date: every issue up to the to-date")
                << e << QList<int>{0, 0, 0} << QDate()
                << "1001/0011234567/2024-03-05 1001/AB-C/2024-03-05 1001/ABC123-/2024-03-05";
            // A row stands for a payment here, not for a ticket: base 1 gives the payment dates 6
            // and 7 March instead of the issue date 5 March.
            QTest::newRow(n + " cash paid twice by the client: listed twice")
                << e << QList<int>{1, 3, 2} << QDate() << "1001/0011234567/2024-03-06 1001/0011234567/2024-03-07";
            // The from-date itself is included: 7 March keeps the payment of 7 March and drops the
            // one of 6 March.
            QTest::newRow(n + " from-date keeps the later payment")
                << e << QList<int>{1, 3, 2} << QDate(2024, 3, 7) << "1001/0011234567/2024-03-07";
            QTest::newRow(n + " card group by the client's card payment")
                << e << QList<int>{3, 1, 2} << QDate() << "1001/ABC123-/2024-03-08";
            QTest::newRow(n + " Quorvel by the vendor's payment")
                << e << QList<int>{3, 3, 1} << QDate() << "1001/AB-C/2024-03-09";
            // The tickets were issued on 5 March, one day before this from-date, so nothing is
            // left.
            QTest::newRow(n + " issue after the from-date") << e << QList<int>{0, 0, 0} << QDate(2024, 3, 6) << "";
        }
    }
    void selection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<int>, bases);
        QFETCH(QDate, from);
        QFETCH(QString, rows);
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->ComboBoxSuppNonCC->setCurrentIndex(bases.at(0));
        dlg->ComboBoxSuppCC->setCurrentIndex(bases.at(1));
        dlg->ComboBoxQuorvel->setCurrentIndex(bases.at(2));
        // An invalid date stands for "no from-date"; the control then keeps what the dialog gave
        // it at creation.
        if (from.isValid())
            dlg->DateEdit1->SetValue(from);
        // PrepareQuery has to come after the last control is set and before RunQuery, since the
        // rows checked below depend on these settings.
        dlg->PrepareQuery();
        dlg->ICExportDM().RunQuery();
        QCOMPARE(ICRows(dlg->ICExportDM()), rows);
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Every group left out: no statement is run and the user reads "Record Not Found.".
    void allExcluded_data() { EngineRows(); }
    // Checked at two levels: first the server module with its parameters set directly, then the
    // dialog, where the empty result turns into a message.
    void allExcluded()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), kExportAgency);
        // The module needs its database and its main dataset before the parameters are asked for;
        // the test then fills its own variable p and hands that to GetRecords.
        TdmServerICExport m;
        m.SetDatabaseDM(session.Database.get());
        m.CreateMainDataset();
        TParams p = m.GetProviderParams();
        p.ParamByName(QStringLiteral("HomeNo")).SetAsLargeInt(5);
        p.ParamByName(QStringLiteral("ARCSupplierNonCC")).SetAsInteger(3);
        p.ParamByName(QStringLiteral("ARCSupplierCC")).SetAsInteger(3);
        p.ParamByName(QStringLiteral("Quorvel")).SetAsInteger(2);
        QVariant owner;
        std::unique_ptr<TClientDataSet> rows = m.GetRecords(p, owner);
        QVERIFY(rows->IsEmpty());
        QVERIFY(m.BuildSQL().isEmpty());
        // GetRecords has already run at this point, so an empty text shows that it gave the query
        // no statement.
        QVERIFY(m.MainQuery.SQL().isEmpty());

        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->ComboBoxSuppNonCC->setCurrentIndex(3);
        dlg->ComboBoxSuppCC->setCurrentIndex(3);
        dlg->ComboBoxQuorvel->setCurrentIndex(2);
        QCOMPARE(RaisedText([&] { dlg->GenerateReport(true); }), QStringLiteral("Record Not Found."));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The mail-merge file: a heading line, then each row; ABC123- becomes
    // ABC123, AB-C stays, dates read 2024-03-05.
    void mailmerge_data() { EngineRows(); }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // An empty result means the texts agree; otherwise the text returned becomes the failure
        // message.
        const QString diff = GoldenFile::Compare(QStringLiteral("reconciliation"), QStringLiteral("ICExport.mailmerge.txt"),
                                                 WriteICMailmergeOf(*dlg));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void report_data() { EngineRows(); }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmICExport")));
        TSetupSession session(m_dbs(engine), kExportAgency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("IC Export"));
        // Three entries make 2 the last index, the one that leaves this group out; the other two
        // groups use 3 for that.
        QCOMPARE(dlg->ComboBoxQuorvel->count(), 3);
        dlg->PrepareQuery();
        dlg->ICExportDM().RunQuery();
        // The query has to be run first, because the report made in the callback only borrows the
        // dialog's data module. The dialog must therefore live until the check returns.
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("reconciliation"), QStringLiteral("ICExportReport.txt"),
            [&]() -> std::unique_ptr<TrmBaseReport> {
                auto r = std::make_unique<TrmICExport>();
                r->ICExportDM = &dlg->ICExportDM();
                r->ReportTitle = QStringLiteral("IC Export Report");
                r->ReportSubTitle = QStringLiteral("IC Code: ") + dlg->ComboBoxHomeCode->currentText().trimmed();
                return r;
            },
            {QStringLiteral("Harbour Hotel"), QStringLiteral("ABC123-"), QStringLiteral("50.00")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// The dialogs are widgets, so the test needs a full application object.
QTEST_MAIN(tst_ICExport)
#include "tst_ICExport.moc"
