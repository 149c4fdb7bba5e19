/*
 * Checks the download and processing log from the query up to the dialog on each engine. Run sets
 * the criteria of a client module and runs it, Entries turns the result into a short string, and
 * ExportedText lets the dialog write its report to a file through a replaced save dialog. The
 * slots report and dialog share one golden text, so the dialog with its default criteria must
 * print what the module prints without criteria. daysAtTheDesk adds entries under an agency of its
 * own, while the other slots just read the books.
 */
#include "../setup/SetupFixture.h"
#include "PeriodReportBooks.h"

#include "controls/TDateEdit.h"
#include "controls/TVKComboCheckList.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/text/FormatSettings.h"
#include "ledger/ui/reports/TDMLocalInterfaceDownloadProcessLog.h"
#include "ledger/ui/reports/TfmDownloadProcessLogRep.h"
#include "ledger/ui/reports/TrmDownloadProcessLog.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "support/GoldenFile.h"
#include "support/ZoneForTest.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

// The download and processing log over the entries of PeriodReportBooks on
// each engine: the entries chosen by days, source and categories and their
// order, the category list bound as numbers, the printed report against its
// golden text and the PDF, and the dialog offscreen.
class tst_DownloadProcessLog : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = 741;
    // Gets entries as well, so a query that ignored the agency would list too many.
    static constexpr int OtherAgency = 742;

    // The defaults select everything in order of time; an invalid start or end sets no parameter.
    // The slots fill this by position, so the order of the fields matters.
    struct TRun
    {
        QDateTime Start, End;
        // -1 takes all logs, 0 those of source 0 (the download), 1 those of the other sources.
        int IncLogs = -1;
        // Category numbers separated by commas; an empty string sets no parameter.
        QString Categories;
        // 0 sorts by time, 1 by source, 2 by category.
        int SortBy = 0;
    };
    // Fills the parameters between PrepareQuery and RunQuery. An error passes through to the
    // caller, which is how categoryListRefused gets to see the refusal.
    static void Run(TDMLocalInterfaceDownloadProcessLog &Dm, const TRun &R)
    {
        Dm.PrepareQuery();
        TParams &p = Dm.GetParams();
        if (R.Start.isValid())
            p.ParamByName(QStringLiteral("StartDate")).SetValue(R.Start);
        if (R.End.isValid())
            p.ParamByName(QStringLiteral("EndDate")).SetValue(R.End);
        p.ParamByName(QStringLiteral("IncLogs")).SetAsInteger(R.IncLogs);
        if (!R.Categories.isEmpty())
            p.ParamByName(QStringLiteral("CategoryList")).SetAsString(R.Categories);
        p.ParamByName(QStringLiteral("SortBy")).SetAsInteger(R.SortBy);
        Dm.RunQuery();
    }
    // "day hh:mm/source" of each entry in the order listed.
    static QString Entries(TDMLocalInterfaceDownloadProcessLog &Dm)
    {
        // The stamp is written as the dataset holds it, without conversion to local time. The
        // month is left out, so the strings are clear only for entries within one month.
        QStringList out;
        TClientDataSet &rows = *Dm.GetMainQueryDataset();
        for (rows.First(); !rows.Eof(); rows.Next())
            out << rows.FieldByName(QStringLiteral("Time_Stamp"))->AsDateTime().toString(QStringLiteral("dd hh:mm")) +
                       u'/' + rows.FieldByName(QStringLiteral("Msg_Source"))->AsString();
        return out.join(u' ');
    }
    // Midnight at the start of a day in March 2026; used as an end it is the first moment no
    // longer included.
    static QDateTime Day(int D) { return QDateTime(QDate(2026, 3, D), QTime()); }

    // The report the dialog exports as text; Raised gets the error text when it raises one.
    static QByteArray ExportedText(TfmDownloadProcessLogRep &Dlg, QString &Raised)
    {
        // The directory goes away with this function, so the bytes are read before it returns.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("log.txt"));
        // The save dialog is a static hook shared by the report dialogs, and the replacement
        // refers to locals of this function, so the old one is put back. RaisedText turns an error
        // into text, so that step is reached even when the report fails.
        const auto saved = TfmBaseReportDlg::ReportSaveDialog;
        TfmBaseReportDlg::ReportSaveDialog = [&](QWidget *, const QString &, int &Index) {
            // The index counts from 1, so it is one more than the value of the format.
            Index = int(TReportOutputFormat::ofText) + 1;
            return file;
        };
        Dlg.OutputAction = TOutputAction::oaExportToFile;
        Raised = RaisedText([&] { Dlg.GenerateReport(false); });
        TfmBaseReportDlg::ReportSaveDialog = saved;
        // After an error there may be no file to read; the text is empty then and Raised tells
        // why.
        return Raised.isEmpty() ? GoldenFile::Read(file) : QByteArray();
    }

private slots:
    void initTestCase()
    {
        // The golden text holds dates such as 03/01/2026, so the format must not come from the
        // machine.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        // As the shell does at login: "[All]" and "[None]" of the check list.
        GlobalConsts::InitTranslatedConstants();
        m_dbs.Create(QStringLiteral("downloadlog"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Ties the statements to one engine, so the same filling code serves each database.
            const auto exec = [&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); };
            PeriodReportBooks::FillInterfaceLog(exec, Agency);
            PeriodReportBooks::FillInterfaceLog(exec, OtherAgency, false);
        }
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void selection_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("incLogs");
        QTest::addColumn<QString>("categories");
        QTest::addColumn<int>("sortBy");
        QTest::addColumn<QString>("entries");
        const QDateTime none;
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Two entries share 08:00, so their order rests on the second sort key and must come
            // out alike on each engine.
            QTest::newRow(n + " everything by time, ties by interface record")
                << e << none << none << -1 << QString() << 0
                << "01 23:59/0 02 07:00/0 02 08:00/0 02 08:00/1 02 09:30/1 02 12:00/1 03 00:00/2";
            // The range ends at the midnight after the day, which is not in it.
            QTest::newRow(n + " one day") << e << Day(2) << Day(3) << -1 << QString() << 0
                                          << "02 07:00/0 02 08:00/0 02 08:00/1 02 09:30/1 02 12:00/1";
            // A start after the end is swapped with it, which gives the same five entries as the
            // case before.
            QTest::newRow(n + " the range given backwards") << e << Day(3) << Day(2) << -1 << QString() << 0
                                                            << "02 07:00/0 02 08:00/0 02 08:00/1 02 09:30/1 02 12:00/1";
            // A start alone sets no upper limit, so the entry at 03 00:00 is listed again.
            QTest::newRow(n + " from a day on") << e << Day(2) << none << -1 << QString() << 0
                                                << "02 07:00/0 02 08:00/0 02 08:00/1 02 09:30/1 02 12:00/1 03 00:00/2";
            QTest::newRow(n + " downloading only") << e << none << none << 0 << QString() << 0
                                                   << "01 23:59/0 02 07:00/0 02 08:00/0";
            // Source 2 is listed too: the filter leaves out source 0 and does not ask for source
            // 1.
            QTest::newRow(n + " processing only, any source but the download")
                << e << none << none << 1 << QString() << 0 << "02 08:00/1 02 09:30/1 02 12:00/1 03 00:00/2";
            // The space after the comma is accepted.
            QTest::newRow(n + " two categories") << e << none << none << -1 << "1, 5" << 0 << "02 08:00/1 02 09:30/1";
            // In these books the source rises with the time, so the list equals that of the first
            // case.
            QTest::newRow(n + " by source, each in time order")
                << e << none << none << -1 << QString() << 1
                << "01 23:59/0 02 07:00/0 02 08:00/0 02 08:00/1 02 09:30/1 02 12:00/1 03 00:00/2";
            // The category goes before the time, so the entry of 12:00 on day 2 comes ahead of one
            // from day 1.
            QTest::newRow(n + " by category") << e << none << none << -1 << QString() << 2
                                              << "02 12:00/1 01 23:59/0 02 08:00/1 02 07:00/0 02 08:00/0 02 09:30/1 "
                                                 "03 00:00/2";
        }
    }
    void selection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(int, incLogs);
        QFETCH(QString, categories);
        QFETCH(int, sortBy);
        QFETCH(QString, entries);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalInterfaceDownloadProcessLog>(session.Connection.get());
        Run(*dm, {start, end, incLogs, categories, sortBy});
        QCOMPARE(Entries(*dm), entries);
    }

    // The record's sequence number comes from its interface record.
    void columns_data() { EngineRows(); }
    void columns()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalInterfaceDownloadProcessLog>(session.Connection.get());
        // Day 2 and category 1 narrow the books to a single entry, so the row the dataset stands
        // on is the one to read.
        Run(*dm, {Day(2), Day(3), -1, QStringLiteral("1"), 0});
        TClientDataSet &rows = *dm->GetMainQueryDataset();
        QCOMPARE(rows.RecordCount(), 1);
        // Compared as text, because the leading zeros belong to the value.
        QCOMPARE(rows.FieldByName(QStringLiteral("GDSSeqNo"))->AsString(), QStringLiteral("0002"));
        QCOMPARE(rows.FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt(), qint64(1001));
        QCOMPARE(rows.FieldByName(QStringLiteral("RecLoc"))->AsString(), QStringLiteral("ABC123"));
        QCOMPARE(rows.FieldByName(QStringLiteral("Msg"))->AsString(), QStringLiteral("Invoice 1001 created"));
    }

    // Only category numbers pass; anything else is refused before a statement runs.
    void categoryListRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("list");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Numbers, commas and blanks pass, as "1, 5" does in selection; brackets, quotes and
            // words raise the error.
            QTest::newRow(n + " a condition") << e << "1) or (1=1";
            QTest::newRow(n + " a quoted value, as the old tail of a condition") << e << " In ('1','2')";
        }
    }
    void categoryListRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, list);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalInterfaceDownloadProcessLog>(session.Connection.get());
        // The error comes out of Run and is compared by its text; a list that was let through
        // would leave that text missing and fail the test.
        QVERIFY(RaisedText([&] { Run(*dm, {{}, {}, -1, list, 0}); }).contains(QStringLiteral("Invalid category list")));
    }

    // The printed report as text (golden file) and the same texts in the PDF:
    // a category outside the list prints empty.
    void report_data() { EngineRows(); }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalInterfaceDownloadProcessLog>(session.Connection.get());
        // Without criteria all seven entries of the agency are printed.
        Run(*dm, {});
        // CheckReport is given a function that makes the report, so it can build a new one for
        // each output. Each of them borrows the module, which is declared earlier and outlives
        // them. An empty result means that text and PDF both matched.
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("ledger"), QStringLiteral("DownloadProcessLog.txt"),
            [&]() -> std::unique_ptr<TrmBaseReport> {
                auto r = std::make_unique<TrmDownloadProcessLog>();
                r->DMLocalLog = dm.get();
                // Title and subtitle are those of the dialog in its default state, because dialog
                // compares its export with this same golden file.
                r->ReportTitle = QStringLiteral("Downloading/Processing Log Report");
                r->ReportSubTitle = QStringLiteral("(Included Logs: All, Categories: [All])");
                return r;
            },
            {QStringLiteral("Record ABC123 downloaded"), QStringLiteral("Download"), QStringLiteral("Process"),
             QStringLiteral("Interface"), QStringLiteral("Taxes"), QStringLiteral("03/01/2026 23:59")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The dialog: report 181, its lists, the criteria as parameters, the
    // subtitle, an empty result refused and the report it exports.
    void dialog_data() { EngineRows(); }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmDownloadProcessLog")));
        TSetupSession session(m_dbs(engine), Agency);
        // Set before Create, since the dialog is passed no connection; the inner block destroys
        // the dialog before the connection is reset.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(181, nullptr, false);
            auto *dlg = dynamic_cast<TfmDownloadProcessLogRep *>(created.get());
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Downloading/Processing Log Report"));
            QStringList logs;
            for (int i = 0; i < dlg->ComboBoxIncLogs->count(); ++i)
                logs << dlg->ComboBoxIncLogs->itemText(i);
            QCOMPARE(logs, QStringList({"All", "Downloading Only", "Processing Only"}));
            // Ten categories at positions 0 to 9; the position is also the number sent in
            // CategoryList.
            QCOMPARE(dlg->CheckListCategory->Count(), 10);
            QCOMPARE(dlg->CheckListCategory->Items().at(9), QStringLiteral("Agent"));
            QVERIFY(dlg->CheckListCategory->AllChecked());
            QCOMPARE(dlg->ComboBoxSortBy->currentText(), QStringLiteral("Date"));
            QCOMPARE(dlg->SubTitle(), QStringLiteral("(Included Logs: All, Categories: [All])"));

            // Without From no dates go, whatever To holds; all categories is no condition.
            dlg->DateEdit2->SetValue(QDate(2026, 3, 2));
            dlg->PrepareQuery();
            // The reference is used again after later calls of PrepareQuery, so these have to
            // refill the same parameter object.
            TParams &p = dlg->LogDM().GetParams();
            QVERIFY(p.ParamByName(QStringLiteral("StartDate")).IsNull());
            QVERIFY(p.ParamByName(QStringLiteral("EndDate")).IsNull());
            QVERIFY(p.ParamByName(QStringLiteral("CategoryList")).IsNull());
            // The parameter is the position in the list less one: All at 0 gives -1, Processing
            // Only at 2 gives 1.
            QCOMPARE(p.ParamByName(QStringLiteral("IncLogs")).AsInteger(), -1);

            // One day: the end is the next midnight; one category left out.
            dlg->DateEdit1->SetValue(QDate(2026, 3, 2));
            dlg->ComboBoxIncLogs->setCurrentIndex(2);
            dlg->CheckListCategory->SetChecked(4, false);
            dlg->ComboBoxSortBy->setCurrentIndex(2);
            dlg->PrepareQuery();
            QCOMPARE(p.ParamByName(QStringLiteral("StartDate")).AsDateTime(), Day(2));
            QCOMPARE(p.ParamByName(QStringLiteral("EndDate")).AsDateTime(), Day(3));
            QCOMPARE(p.ParamByName(QStringLiteral("IncLogs")).AsInteger(), 1);
            // A partly checked list is sent as the numbers of the checked positions, here without
            // 4.
            QCOMPARE(p.ParamByName(QStringLiteral("CategoryList")).AsString(), QStringLiteral("0,1,2,3,5,6,7,8,9"));
            QCOMPARE(p.ParamByName(QStringLiteral("SortBy")).AsInteger(), 2);
            dlg->LogDM().RunQuery();
            // Of the three processing entries on that day, the one at 12:00 has none of the listed
            // categories and drops out.
            QCOMPARE(Entries(dlg->LogDM()), QStringLiteral("02 08:00/1 02 09:30/1"));
            QVERIFY(dlg->SubTitle().startsWith(QStringLiteral("(Included Logs: Processing Only, Categories: [General/")));

            // No category checked is no condition either.
            dlg->CheckListCategory->SetAllChecked(false);
            dlg->PrepareQuery();
            // PrepareQuery has to clear the list sent the time before; keeping it would still
            // filter by nine categories.
            QVERIFY(p.ParamByName(QStringLiteral("CategoryList")).IsNull());

            // These days lie after the last entry of the books, so the query comes back empty.
            dlg->DateEdit1->SetValue(QDate(2027, 1, 1));
            dlg->DateEdit2->SetValue(QDate(2027, 1, 1));
            QCOMPARE(RaisedText([&] { dlg->GenerateReport(true); }), QStringLiteral("Record Not Found."));

            // Puts back the default criteria; the golden text holds the full list and would not
            // match a narrowed one.
            dlg->Reset(false);
            QVERIFY(dlg->DateEdit1->text().isEmpty() && dlg->DateEdit2->text().isEmpty());
            QVERIFY(dlg->CheckListCategory->AllChecked());
            QCOMPARE(dlg->ComboBoxIncLogs->currentIndex(), 0);
            QString raised;
            const QByteArray text = ExportedText(*dlg, raised);
            // Checked before the text, so a failure shows the error itself and not a difference
            // against empty bytes.
            QCOMPARE(raised, QString());
            const QString diff = GoldenFile::Compare(QStringLiteral("ledger"), QStringLiteral("DownloadProcessLog.txt"), text);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Stamps are kept in UTC; the days typed and the times printed are the
    // desk's. In New York in May a day runs from 04:00 UTC to 04:00 UTC.
    void daysAtTheDesk_data() { EngineRows(); }
    void daysAtTheDesk()
    {
        QFETCH(TSqlEngine, engine);
        // Declared first, so the zone is put back last, after the dialog and the session are gone.
        TZoneForTest zone("America/New_York");
        // A separate agency, so the entries added here do not change what the slots on agency 741
        // expect.
        constexpr int DeskAgency = 743;
        // At the desk, four hours behind UTC, these are 23:30 on May 11, 00:30 and 23:30 on May
        // 12, and 00:30 on May 13. The middle two belong to May 12; the outer two lie half an hour
        // beyond its limits.
        const QDateTime stamps[] = {QDateTime({2026, 5, 12}, {3, 30}, Qt::UTC), QDateTime({2026, 5, 12}, {4, 30}, Qt::UTC),
                                    QDateTime({2026, 5, 13}, {3, 30}, Qt::UTC), QDateTime({2026, 5, 13}, {4, 30}, Qt::UTC)};
        // Gives the record numbers 74301 to 74304, as the number is raised before each insert.
        int no = DeskAgency * 100;
        for (const QDateTime &stamp : stamps)
            m_dbs.Exec(engine,
                       QStringLiteral("insert into Interface_Msg (RecNo, Agency_LinkNo, Time_Stamp, Msg_Source, Msg_Type, "
                                      "Msg_Category, Msg) values (:N, :A, :T, 0, 1, 4, :M)"),
                       {{"N", ++no}, {"A", DeskAgency}, {"T", stamp}, {"M", QStringLiteral("Entry %1").arg(no)}});
        TSetupSession session(m_dbs(engine), DeskAgency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // A guard resets the connection on an early return as well. It is declared before the
        // dialog and therefore runs after the dialog is destroyed.
        const auto disconnect = qScopeGuard([] { TDMAppServerClient::SetProcessConnection(nullptr); });
        std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(181, nullptr, false);
        auto *dlg = dynamic_cast<TfmDownloadProcessLogRep *>(created.get());
        QVERIFY(dlg);
        dlg->DateEdit1->SetValue(QDate(2026, 5, 12));
        dlg->DateEdit2->SetValue(QDate(2026, 5, 12));
        dlg->PrepareQuery();
        dlg->LogDM().RunQuery();
        // Entries shows the stamps in UTC, so the second one reads as the 13th although it is
        // 23:30 on the 12th at the desk.
        QCOMPARE(Entries(dlg->LogDM()), QStringLiteral("12 04:30/0 13 03:30/0"));
        QString raised;
        const QString printed = QString::fromUtf8(ExportedText(*dlg, raised));
        QCOMPARE(raised, QString());
        for (const char *time : {"05/12/2026 00:30", "05/12/2026 23:30"})
            QVERIFY2(printed.contains(QLatin1String(time)), qPrintable(printed));
        // A time printed in UTC would bring the 13th into the report, as would an entry from
        // beyond the end of the day.
        QVERIFY2(!printed.contains(QLatin1String("05/13/2026")), qPrintable(printed));
    }
};

QTEST_MAIN(tst_DownloadProcessLog)
#include "tst_DownloadProcessLog.moc"
