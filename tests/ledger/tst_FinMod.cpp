/*
 * Checks the financial modeling figures from the server query up to the exported file. Run sets
 * the criteria on a TDMLocalFInMod and executes it; Figures and Rows then flatten its datasets
 * into one string, so that a whole result is compared at once. MakeReport prints from a module
 * that has already run, and the dialog test reaches the same golden text through the user's
 * controls. The databases are filled once in initTestCase and the tests only read them, so their
 * order does not matter.
 */
#include "../setup/SetupFixture.h"
#include "PeriodReportBooks.h"

#include "controls/TDateEdit.h"
#include "controls/TQLXComboBranch.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TGlobalLookupLists.h"
#include "ledger/ui/reports/TDMLocalFInMod.h"
#include "ledger/ui/reports/TfmFinModRepDlg.h"
#include "ledger/ui/reports/TrmFinMod.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "support/GoldenFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

// The financial modeling report over the books of PeriodReportBooks on each
// engine: the server's figures by dates, branch, posting and the login's
// branches, the client's totals and divisions, the printed report against
// its golden text and the PDF, and the dialog offscreen.
class tst_FinMod : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Sessions log in as this agency; the other one's books lie in the same tables and must not
    // show in any figure.
    static constexpr int Agency = 731;
    static constexpr int OtherAgency = 732;

    // The criteria of one run. By default that is January 2026 with unposted entries counted, and
    // a negative Branch stands for all branches.
    struct TRun
    {
        QDate From{2026, 1, 1}, To{2026, 1, 31};
        int Branch = -1;
        bool PseudoPost = true;
    };
    // Executes the module with the given criteria. An invalid date or a negative branch is not set
    // at all, so the parameter stays as PrepareQuery left it. The order is fixed: PrepareQuery,
    // then the parameters, then RunQuery.
    static void Run(TDMLocalFInMod &Dm, const TRun &R)
    {
        Dm.PrepareQuery();
        TParams &p = Dm.GetParams();
        if (R.From.isValid())
            p.ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(R.From, QTime()));
        if (R.To.isValid())
            p.ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(R.To, QTime()));
        if (R.Branch >= 0)
            p.ParamByName(QStringLiteral("BranchNo")).SetAsInteger(R.Branch);
        p.ParamByName(QStringLiteral("PseudoPost")).SetValue(R.PseudoPost);
        Dm.RunQuery();
    }
    // "invoices/air fare/segments | category:bookings/sales/cost ... |
    // category:expenses/fixed/variable ...", categories with a figure only.
    static QString Figures(TDMLocalFInMod &Dm)
    {
        QStringList revenue, expense;
        // Amounts are compared and printed as the field's text, in whole cents, so a zero figure
        // reads exactly "0".
        auto f = [](TDataSet &D, const char *Name) { return D.FieldByName(QString::fromLatin1(Name))->AsString(); };
        TClientDataSet &r = Dm.RevenueCDS();
        // One figure other than zero is enough to list a category: "2:1/0/0" is a category with a
        // booking but neither sales nor cost.
        for (r.First(); !r.Eof(); r.Next())
            if (f(r, "BookingCount") != QLatin1String("0") || f(r, "TotalSales") != QLatin1String("0") ||
                f(r, "TotalCostOfSales") != QLatin1String("0"))
                revenue << f(r, "CategoryNo") + u':' + f(r, "BookingCount") + u'/' + f(r, "TotalSales") + u'/' +
                               f(r, "TotalCostOfSales");
        TClientDataSet &e = Dm.ExpenseCDS();
        for (e.First(); !e.Eof(); e.Next())
            if (f(e, "TotalExpenses") != QLatin1String("0"))
                expense << f(e, "CategoryNo") + u':' + f(e, "TotalExpenses") + u'/' + f(e, "TotalFixed") + u'/' +
                               f(e, "TotalVariable");
        // Without any category the separators remain, so an empty period gives "0/0/0 |  | " with
        // its trailing space.
        return QStringLiteral("%1/%2/%3 | %4 | %5")
            .arg(Dm.Master("InvoiceCount"))
            .arg(Dm.Master("AirGrossFare"))
            .arg(Dm.Master("AirSegCount"))
            .arg(revenue.join(u' '), expense.join(u' '));
    }
    // Flattens a dataset to "field,field | field,field" in its own row order. A null becomes "-"
    // to keep it apart from 0, and a dataset without rows gives an empty string.
    static QString Rows(TClientDataSet &D)
    {
        QStringList out;
        for (D.First(); !D.Eof(); D.Next()) {
            QStringList fields;
            for (int i = 0; i < D.FieldCount(); ++i)
                fields << (D.Fields(i)->IsNull() ? QStringLiteral("-") : D.Fields(i)->AsString());
            out << fields.join(u',');
        }
        return out.join(QStringLiteral(" | "));
    }
    // Builds a new report on each call. It keeps a plain pointer to Dm, which therefore has to be
    // run beforehand and outlive the report. The title is taken from the dialog so that both ways
    // of printing can match one golden file.
    std::unique_ptr<TrmBaseReport> MakeReport(TDMLocalFInMod &Dm, const TRun &R)
    {
        auto r = std::make_unique<TrmFinMod>();
        r->DMLocalFinMod = &Dm;
        r->ReportTitle = TfmFinModRepDlg::Title();
        r->FromDate = QDateTime(R.From, QTime());
        r->ToDate = QDateTime(R.To, QTime());
        return r;
    }

private slots:
    void initTestCase()
    {
        // The date format applies to the whole process, and the printed dates in the golden files
        // depend on it, so it is fixed here instead of taken from the machine.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        // Tab-separated lookup lines for branches 1 and 2; the dialog test picks branch 1.
        l.BranchList = {QStringLiteral("1\t1\tBranch 1\t\tY"), QStringLiteral("2\t2\tBranch 2\t\tY")};
        l.AllowedBranchList = QStringLiteral("*");
        m_dbs.Create(QStringLiteral("finmod"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            const auto exec = [&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); };
            PeriodReportBooks::FillFinMod(exec, Agency);
            // Were the agency filter missing from a query, these books would add to the expected
            // figures.
            PeriodReportBooks::FillFinMod(exec, OtherAgency, 7);
        }
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void figures_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("branch");
        QTest::addColumn<bool>("pseudoPost");
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<QString>("figures");
        const QDate jan1(2026, 1, 1), jan31(2026, 1, 31);
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The engine's name leads the row name, so a failure tells which database it came
            // from.
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // These are the totals analysis() builds on: sales 100000 + 35000 = 135000, less the
            // cost of 90000 leaves a commission of 45000, and the bookings are 2 + 2 = 4.
            QTest::newRow(n + " January, unposted entries too")
                << e << jan1 << jan31 << -1 << true << "*"
                << "2/150000/3 | 1:2/100000/90000 2:2/35000/0 | 22:30000/30000/0 26:4550/0/4550";
            // Category 2 falls from 35000 to 15000, so 20000 of its sales are unposted. The
            // invoices, bookings and expenses stay the same.
            QTest::newRow(n + " posted entries only") << e << jan1 << jan31 << -1 << false << "*"
                                                      << "2/150000/3 | 1:2/100000/90000 2:2/15000/0 | "
                                                         "22:30000/30000/0 26:4550/0/4550";
            // Branch 1's invoices and the lines of its G/L branch 10; the
            // paid tracking booking is branch 2's.
            QTest::newRow(n + " branch 1") << e << jan1 << jan31 << 1 << true << "*"
                                           << "1/100000/2 | 1:1/100000/90000 2:1/0/0 | 22:30000/30000/0";
            // The login's branches limit the invoices, not the entries.
            QTest::newRow(n + " login limited to branch 2")
                << e << jan1 << jan31 << -1 << true << "2"
                << "1/50000/1 | 1:1/100000/90000 2:1/35000/0 | 22:30000/30000/0 26:4550/0/4550";
            // Both ends of the range are the same midnight, and the entries of that day still
            // count: the end date is inclusive.
            QTest::newRow(n + " a range of one day") << e << jan31 << jan31 << -1 << true << "*"
                                                     << "1/50000/1 | 1:1/0/0 | 26:4550/0/4550";
            // A period without data still gives a master record with zeros, not an empty result.
            QTest::newRow(n + " nothing in March") << e << QDate(2026, 3, 1) << QDate(2026, 3, 31) << -1 << true
                                                   << "*" << "0/0/0 |  | ";
        }
    }
    void figures()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, branch);
        QFETCH(bool, pseudoPost);
        QFETCH(QString, allowed);
        QFETCH(QString, figures);
        TSetupSession session(m_dbs(engine), Agency);
        session.Database->SetAppType(1);
        // The login's branch list belongs to the session's database and is set before the module
        // runs; "*" is the unrestricted case.
        session.Database->KDVUserPermissions().AllowBranchList = allowed;
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalFInMod>(session.Connection.get());
        Run(*dm, {from, to, branch, pseudoPost});
        QCOMPARE(Figures(*dm), figures);
        // Every category is there, in number order, with or without figures.
        QCOMPARE(qint64(dm->RevenueCDS().RecordCount()),
                 m_dbs.Value(engine, QStringLiteral("select count(*) from FinModCategory where CategoryTypeCode='R'"))
                     .toLongLong());
        // The first expense category has no figure in some rows, so its name also shows that the
        // order is by category and not by amount.
        dm->ExpenseCDS().First();
        QCOMPARE(dm->ExpenseCDS().FieldByName(QStringLiteral("CategoryName"))->AsString(),
                 QStringLiteral("Salaries And Wages"));
    }

    // The client's totals, the expense summary per invoice and the
    // management analysis, each division rounded half away from zero.
    void analysis_data() { EngineRows(); }
    void analysis()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalFInMod>(session.Connection.get());
        Run(*dm, {});
        // Follows from the January row of figures(): 100000 + 35000, then 135000 - 90000, 2 + 2
        // bookings, and the two expense categories, one wholly fixed and one wholly variable.
        QCOMPARE(QList<qint64>({dm->TotalSales, dm->TotalComm, dm->TotalBookings, dm->TotalFixedExp, dm->TotalVarExp}),
                 QList<qint64>({135000, 45000, 4, 30000, 4550}));
        // The last column is the amount per invoice: 30000 / 2 = 15000 and 4550 / 2 = 2275.
        QCOMPARE(Rows(dm->ExpenseSummaryCDS()), QStringLiteral("Fixed Expenses,30000,15000 | Variable Expenses,4550,2275"));
        // After the total come four quotients, which here fit the divisors 10, 5, 2000 and 4.
        // Gross sale shows the rounding: 135000 / 2000 = 67.5 becomes 68. For the expenses 34550 /
        // 4 = 8637.5 becomes 8638, while 2 invoices / 5 = 0.4 becomes 0.
        QCOMPARE(Rows(dm->ManagementAnalysisCDS()),
                 QStringLiteral("Gross Sale,135000,13500,27000,68,33750 | Commission,45000,4500,9000,23,11250 | "
                                "Expense,34550,3455,6910,17,8638 | Invoices,2,0,0,0,1 | Bookings,4,0,1,0,1 | "
                                "Segments,3,0,1,0,1 | Air Gross Sale,150000,15000,30000,75,37500"));

        // No invoices: no per-invoice figure, and the rows of 0 are left out.
        Run(*dm, {QDate(2026, 3, 1), QDate(2026, 3, 31)});
        // The module is used a second time, so January's rows must have been replaced. Zero
        // invoices cannot divide anything, hence the null shown as "-".
        QCOMPARE(Rows(dm->ExpenseSummaryCDS()), QStringLiteral("Fixed Expenses,0,- | Variable Expenses,0,-"));
        QCOMPARE(Rows(dm->ManagementAnalysisCDS()), QString());
    }

    void per_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("divisor");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("500 invoices, 10 employees") << qint64(500) << qint64(10) << QVariant(qint64(50));
        QTest::newRow("a half rounds up") << qint64(5) << qint64(2) << QVariant(qint64(3));
        QTest::newRow("a negative half rounds down") << qint64(-5) << qint64(2) << QVariant(qint64(-3));
        // 17275 / 100000 is about 0.17, which rounds to a plain 0. That is a result, unlike the
        // null of the next row.
        QTest::newRow("below a half") << qint64(17275) << qint64(100000) << QVariant(qint64(0));
        QTest::newRow("no divisor") << qint64(100) << qint64(0) << QVariant();
    }
    void per()
    {
        QFETCH(qint64, amount);
        QFETCH(qint64, divisor);
        QFETCH(QVariant, expected);
        const QVariant got = TDMLocalFInMod::Per(amount, divisor);
        // Nullness is compared first because a null QVariant converts to 0, and a missing divisor
        // would then pass for a quotient of zero.
        QCOMPARE(got.isNull(), expected.isNull());
        if (!expected.isNull())
            QCOMPARE(got.toLongLong(), expected.toLongLong());
    }

    // The printed report as text (golden file) and the same figures in the PDF.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The amounts sought in the PDF are the cents of analysis() printed with two decimals:
            // 135000 as 1,350.00 and 8638 as 86.38.
            QTest::newRow(n + " January") << e << QDate(2026, 1, 1) << QDate(2026, 1, 31) << "FinMod.txt"
                                          << QStringList{"1. Revenue Analysis", "Gross Commission", "1,350.00",
                                                         "Office Supplies", "Average Expense per Invoice", "86.38",
                                                         "Per Sales Agent", "Air Gross Sale"};
            // No invoice and no figure: the sections without the averages.
            QTest::newRow(n + " March") << e << QDate(2026, 3, 1) << QDate(2026, 3, 31) << "FinMod.empty.txt"
                                        << QStringList{"2. Expense Analysis", "Fixed Expenses"};
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalFInMod>(session.Connection.get());
        TRun run;
        run.From = from;
        run.To = to;
        Run(*dm, run);
        const QString failed =
            GoldenFile::CheckReport(QStringLiteral("ledger"), golden, [&] { return MakeReport(*dm, run); }, inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The dialog: report 151, its defaults, the criteria as parameters and
    // the report it exports, the same as the one printed above.
    void dialog_data() { EngineRows(); }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmFinMod")));
        TSetupSession session(m_dbs(engine), Agency);
        // The dialog creates its own data module, which finds the server through this process-wide
        // connection. It has to be set before the dialog is created.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        const auto savedDialog = TfmBaseReportDlg::ReportSaveDialog;
        QTemporaryDir dir;
        {
            // The inner block destroys the dialog and its module before the connection is taken
            // away below.
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(151, nullptr, false);
            auto *dlg = dynamic_cast<TfmFinModRepDlg *>(created.get());
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Financial Modeling"));
            QVERIFY(dlg->FromDate->text().isEmpty() && dlg->ToDate->text().isEmpty());
            QVERIFY(dlg->PseudoPostCheckBox->isChecked());
            QCOMPARE(dlg->BranchCombo->GetNumber(), qint64(-1));
            QVERIFY(!dlg->TypeCombo->isEnabled());
            QCOMPARE(dlg->TypeCombo->currentText(), QStringLiteral("Analysis"));

            // An untouched dialog must send nulls, not an empty date or the combo's -1, so that
            // the server applies no limit.
            dlg->PrepareQuery();
            TParams &p = dlg->FinModDM().GetParams();
            QVERIFY(p.ParamByName(QStringLiteral("FromDate")).IsNull());
            QVERIFY(p.ParamByName(QStringLiteral("BranchNo")).IsNull());
            QVERIFY(p.ParamByName(QStringLiteral("PseudoPost")).AsBoolean());

            dlg->FromDate->SetValue(QDate(2026, 1, 1));
            dlg->ToDate->SetValue(QDate(2026, 1, 31));
            dlg->BranchCombo->SetNumber(1);
            dlg->PseudoPostCheckBox->setChecked(false);
            // The same parameter object is filled again, so p stays valid and now shows the new
            // criteria.
            dlg->PrepareQuery();
            QCOMPARE(p.ParamByName(QStringLiteral("FromDate")).AsDateTime(), QDateTime(QDate(2026, 1, 1), QTime()));
            QCOMPARE(p.ParamByName(QStringLiteral("ToDate")).AsDateTime(), QDateTime(QDate(2026, 1, 31), QTime()));
            QCOMPARE(p.ParamByName(QStringLiteral("BranchNo")).AsInteger(), 1);
            QVERIFY(!p.ParamByName(QStringLiteral("PseudoPost")).AsBoolean());

            dlg->Reset(false);
            QVERIFY(dlg->FromDate->text().isEmpty());
            QCOMPARE(dlg->BranchCombo->GetNumber(), qint64(-1));
            QVERIFY(dlg->PseudoPostCheckBox->isChecked());

            // Reset cleared the dates. Together with its defaults, all branches and unposted
            // entries counted, these are the criteria behind FinMod.txt.
            dlg->FromDate->SetValue(QDate(2026, 1, 1));
            dlg->ToDate->SetValue(QDate(2026, 1, 31));
            const QString file = dir.filePath(QStringLiteral("finmod.txt"));
            // Takes the place of the save dialog, which would otherwise wait for a user. The index
            // handed back counts from 1, so it is the format's value plus one.
            TfmBaseReportDlg::ReportSaveDialog = [&](QWidget *, const QString &, int &Index) {
                Index = int(TReportOutputFormat::ofText) + 1;
                return file;
            };
            dlg->OutputAction = TOutputAction::oaExportToFile;
            // An empty text means that nothing was raised.
            QCOMPARE(RaisedText([&] { dlg->GenerateReport(false); }), QString());
            const QString diff =
                GoldenFile::Compare(QStringLiteral("ledger"), QStringLiteral("FinMod.txt"), GoldenFile::Read(file));
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
        // The replacement refers to local variables of this test, so it must not stay installed
        // after it.
        TfmBaseReportDlg::ReportSaveDialog = savedDialog;
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// The dialog needs widgets, so this main creates a full QApplication.
QTEST_MAIN(tst_FinMod)
#include "tst_FinMod.moc"
