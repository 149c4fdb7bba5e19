/*
 * Runs the vendor balance query on each test engine and compares the printed reports and
 * mail-merge files with golden files, then drives the query dialog as a user would. The report and
 * mail-merge tests set the parameters through SetParams, while the dialog test lets the dialog set
 * them from its controls. initTestCase fixes the clock, date format and delimiter that the
 * expected texts rely on, so it has to run before the others. Each test row opens its own session
 * on the shared books.
 */
#include "support/GoldenFile.h"
#include "support/ReportFixture.h"

#include "controls/TDateEdit.h"
#include "controls/TVKComboCheckList.h"
#include "foundation/text/FormatSettings.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "statements/server/TBalanceAging.h"
#include "statements/ui/TDMLocalVendorBalances.h"
#include "statements/ui/TfmVendorBalanceQuery.h"
#include "statements/ui/TrmVendorBalances.h"
#include "statements/ui/TrmVendorBalancesByAgent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

// The vendor balance report over the report books: the printed reports and
// mail-merge files against golden files, and report 54's dialog.
class tst_VendorBalances : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    // PrepareQuery comes before the parameters are set, and the caller runs the query afterwards.
    // In the rows below Format 0 is the summary and 1 the detail, and SortBy 2 is by agent.
    static void SetParams(TDMLocalVendorBalances &Dm, int Format, int Aging, int SortBy)
    {
        Dm.PrepareQuery();
        TParams &p = Dm.GetParams();
        p.ParamByName(QStringLiteral("Format")).SetAsInteger(Format);
        p.ParamByName(QStringLiteral("Aging")).SetAsInteger(Aging);
        p.ParamByName(QStringLiteral("SortBy")).SetAsInteger(SortBy);
    }

private slots:
    void initTestCase()
    {
        m_books.Create(QStringLiteral("vnbalui"));
        // The golden files contain aged amounts, so aging takes its time from the fixture's clock.
        TBalanceAging::SetClock(&m_books.Clock);
        // The current settings are copied and one member is changed, so the other formats stay as
        // they were. The dialog's subtitle depends on it: 10 March 2024 has to read 03/10/2024.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        // A static member, so this one assignment serves the modules of all mail-merge rows.
        TDMLocalVendorBalances::MailmergeDelimiter = QStringLiteral(",");
    }
    void cleanupTestCase()
    {
        // Aging was given the address of the fixture's clock, so it is taken back before the
        // fixture goes away.
        TBalanceAging::SetClock(nullptr);
        m_books.Dbs.Clear();
    }

    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("aging");
        QTest::addColumn<int>("sortBy");
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        // The engines share the same golden files, so they must all produce the same text. The
        // engine's name in front keeps the row names apart.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "summary")) << e << 0 << 0 << 0 << false << "VendorBalances.summary.txt"
                                                     << QStringList{"Hotel Rex", "536.40", "Balance Due"};
            QTest::newRow(qPrintable(n + "aged summary")) << e << 0 << 1 << 0 << false << "VendorBalances.aged.txt"
                                                          << QStringList{"31 - 60 Days", "180.00"};
            // The one row with foreign amounts switched on, hence the search for "EUR".
            QTest::newRow(qPrintable(n + "aged detail, foreign")) << e << 1 << 1 << 0 << true << "VendorBalances.detail.txt"
                                                                  << QStringList{"(165.00)", "EUR", "Baker, Anna"};
            // Aging stays 0 here, as the by-agent report is not given an aging value.
            QTest::newRow(qPrintable(n + "by agent")) << e << 1 << 0 << 2 << false << "VendorBalances.agent.txt"
                                                      << QStringList{"<No Agent Specified>"};
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, format);
        QFETCH(int, aging);
        QFETCH(int, sortBy);
        QFETCH(bool, foreign);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        // The module uses the session's connection and the report uses the module, so they are
        // declared in that order and destroyed in reverse.
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorBalances>(session.Connection.get());
        SetParams(*dm, format, aging, sortBy);
        dm->RunQuery();
        // CheckReport gets a factory, not a finished report. The return type is spelled out
        // because the two branches return different unique_ptr types, from which a lambda cannot
        // deduce one.
        const QString failed = GoldenFile::CheckReport(QStringLiteral("statements"), golden, [&]() -> std::unique_ptr<TrmBaseReport> {
            if (sortBy == 2) {
                auto agent = std::make_unique<TrmVendorBalancesByAgent>();
                agent->LocalVendorBalancesDM = dm.get();
                agent->DetailFormat = format == 1;
                agent->ReportTitle = QStringLiteral("Vendor Balances");
                return agent;
            }
            auto vendors = std::make_unique<TrmVendorBalances>();
            vendors->LocalVendorBalancesDM = dm.get();
            vendors->DetailFormat = format == 1;
            vendors->Aging = aging;
            vendors->PrintForeignCurrency = foreign;
            vendors->ReportTitle = QStringLiteral("Vendor Balances");
            return vendors;
        }, inPdf);
        // An empty string means a match; otherwise the text becomes the failure message.
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void mailmerge_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("sortBy");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "summary")) << e << 0 << 0 << "VendorBalances.mm.summary.csv";
            QTest::newRow(qPrintable(n + "detail")) << e << 1 << 0 << "VendorBalances.mm.detail.csv";
            QTest::newRow(qPrintable(n + "by agent")) << e << 0 << 2 << "VendorBalances.mm.agent.csv";
        }
    }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, format);
        QFETCH(int, sortBy);
        QFETCH(QString, golden);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorBalances>(session.Connection.get());
        // Aging is 0 in all mail-merge rows, so it is not a test column.
        SetParams(*dm, format, 0, sortBy);
        dm->RunQuery();
        // The directory and the file in it are deleted when dir goes out of scope, so the file is
        // read back before the row ends.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("mm.csv"));
        dm->GenerateMailmerge(file);
        const QString diff = GoldenFile::Compare(QStringLiteral("statements"), golden, GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Report 54's dialog: titles, the foreign amounts offered with Detail
    // only, aging off by agent, the branch criteria and their refusal.
    void dialog_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("sortBy");
        QTest::addColumn<QString>("title");
        // Sort 1 keeps the plain title and sort 2 adds "By Agent", so format and sort together
        // give four titles.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "summary")) << e << 0 << 0 << "Vendor Balance Summary Report";
            QTest::newRow(qPrintable(n + "detail")) << e << 1 << 1 << "Vendor Balance Detail Report";
            QTest::newRow(qPrintable(n + "summary by agent")) << e << 0 << 2 << "Vendor Balance Summary Report By Agent";
            QTest::newRow(qPrintable(n + "detail by agent")) << e << 1 << 2 << "Vendor Balance Detail Report By Agent";
        }
    }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, format);
        QFETCH(int, sortBy);
        QFETCH(QString, title);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        // Create below is passed no connection, so the session's connection is set for the whole
        // process first.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            // The inner block destroys the dialog before the connection is withdrawn after it.
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(54, nullptr, false);
            auto *dlg = dynamic_cast<TfmVendorBalanceQuery *>(created.get());
            // Create returns the base type, and the cast gives null if number 54 leads to another
            // dialog.
            QVERIFY(dlg);
            // Items and lookup codes match by position: index 1 is "2 North" with code 2.
            dlg->neBranch->SetItems({QStringLiteral("1 Main"), QStringLiteral("2 North"), QStringLiteral("1000 Airport")});
            dlg->neBranch->SetLookup({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1000")});
            dlg->neBranch->IsSubset = false;
            dlg->Reset(false);
            QVERIFY(!dlg->cbForeign->isEnabled());
            // Aging is switched on before the sort is chosen. If it were still 0, the check after
            // the sort would pass even if sort 2 did not reset it.
            dlg->cbAging->setCurrentIndex(1);
            dlg->cbFormat->setCurrentIndex(format);
            QCOMPARE(dlg->cbForeign->isEnabled(), format == 1);
            dlg->cbSortBy->setCurrentIndex(sortBy);
            QCOMPARE(dlg->cbAging->currentIndex(), sortBy == 2 ? 0 : 1);
            dlg->neBranch->SetChecked(1, false);
            dlg->deAsOf->SetValue(QDate(2024, 3, 10));
            dlg->PrepareQuery();
            TParams &p = dlg->VendorBalancesDM().GetParams();
            // Unchecking index 1 puts its code, 2, into BranchList, while the subtitle names the
            // two branches still checked. The list here holds what is left out, so it cannot be
            // read without BranchListCompare.
            QCOMPARE(p.ParamByName(QStringLiteral("BranchList")).AsString(), QStringLiteral("2"));
            QCOMPARE(p.ParamByName(QStringLiteral("BranchListCompare")).AsInteger(), 8);
            QCOMPARE(dlg->Title(), title);
            QCOMPARE(dlg->SubTitle(), QStringLiteral(" (As Of 03/10/2024) (Branch [1 Main/1000 Airport])"));
            dlg->VendorBalancesDM().RunQuery();
            QVERIFY(dlg->VendorBalancesDM().GetMainQueryDataset()->RecordCount() > 0);
            dlg->neBranch->SetAllChecked(false);
            // With no branch checked, PrepareQuery raises an error instead of preparing a query;
            // RaisedText returns its message for the compare.
            QCOMPARE(RaisedText([&] { dlg->PrepareQuery(); }), QStringLiteral("At least one branch needs to be specified"));
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

QTEST_MAIN(tst_VendorBalances)
#include "tst_VendorBalances.moc"
