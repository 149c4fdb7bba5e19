/*
 * Tests which journal entries the analysis selects and how they reach the report, the mail-merge
 * file and the dialog. Fill writes a handful of entries to each engine once; Run sets the criteria
 * on the data module and queries, and Entries condenses the result to text such as "1:4000,1000".
 * The tests that print or export start from the same kind of run and compare the output with
 * golden files. The dialog test goes through the controls instead, with the process-wide
 * connection set for as long as the dialog lives.
 */
#include "../setup/SetupFixture.h"

#include "controls/TDateEdit.h"
#include "foundation/text/FormatSettings.h"
#include "ledger/ui/reports/TDMLocalJournalEntryAnalysis.h"
#include "ledger/ui/reports/TfmJournalEntryAnalysisDlg.h"
#include "ledger/ui/reports/TrmJournalEntryAnalysis.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/TReportClass.h"
#include "support/GoldenFile.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>


// The journal entry analysis over a small ledger of two agencies on each
// engine: the entries chosen by dates, type, posted state, number or a list
// of numbers, foreign-currency lines left out, the printed report against
// its golden text and the same figures in the PDF, the mail-merge file byte
// for byte, and the dialog's criteria.
class tst_JEAnalysis : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = 631;
    static constexpr int OtherAgency = 632;

    struct TLine
    {
        int GL;
        int Branch;
        // Cents. A zero is stored as NULL, so each line has a value on one side only, and the mail
        // merge must turn the missing side into 0.00.
        qint64 Debit, Credit;
        // Must point to a string, since its first character is read to decide between the text and
        // NULL.
        const char *Remarks;
        int FC = 0;
    };
    // Missing values are bound as typed nulls: an invalid posting date, a negative branch, a zero
    // amount, an empty remark and a zero currency link all become NULL. That is how an entry is
    // left unposted or a line without a branch.
    void Entry(TSqlEngine E, int AgencyNo, int No, int Type, QDate Created, QDate Posted, const char *Remarks,
               const QList<TLine> &Lines)
    {
        m_dbs.Exec(E,
                   QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, "
                                  "Remarks, PostedByBranch) values (:N, :A, :T, :C, :P, :R, 'N')"),
                   {{"N", No}, {"A", AgencyNo}, {"T", Type}, {"C", Created},
                    {"P", Posted.isValid() ? QVariant(Posted) : QVariant(QMetaType(QMetaType::QDate))},
                    {"R", QString::fromLatin1(Remarks)}});
        int line = 0;
        for (const TLine &l : Lines) {
            ++line;
            const QVariant noInt(QMetaType(QMetaType::Int));
            const QVariant noCents(QMetaType(QMetaType::LongLong));
            m_dbs.Exec(E,
                       QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, "
                                      "GL_LinkNo, DebitAmount, CreditAmount, IndexNo, Remarks, FC_LinkNo) values (:N, "
                                      ":A, :BR, :J, :G, :D, :C, :I, :R, :FC)"),
                       {{"N", No * 10 + line},
                        {"A", AgencyNo},
                        {"BR", l.Branch < 0 ? noInt : QVariant(l.Branch)},
                        {"J", No},
                        {"G", l.GL},
                        {"D", l.Debit ? QVariant(l.Debit) : noCents},
                        {"C", l.Credit ? QVariant(l.Credit) : noCents},
                        // Written in reverse order: the report follows IndexNo.
                        {"I", 10 - line},
                        {"R", *l.Remarks ? QVariant(QString::fromLatin1(l.Remarks)) : QVariant(QMetaType(QMetaType::QString))},
                        {"FC", l.FC ? QVariant(l.FC) : noInt}});
        }
    }
    // The entries are written for both agencies in one table, so the agency filter is tested along
    // with everything else. Expected strings and golden files depend on these rows.
    void Fill(TSqlEngine E)
    {
        for (int agency : {Agency, OtherAgency}) {
            // Category numbers are built from the agency, 6311 to 6313 and 6321 to 6323, so they
            // do not collide between the two.
            int cat = agency * 10;
            for (auto [type, min, max, rule] : {std::array{1, 1000, 1999, 1}, std::array{4, 4000, 4999, -1},
                                                std::array{6, 5000, 5999, 1}})
                m_dbs.Exec(E,
                           QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, "
                                          "MaxGLNo, PostRule, Name) values (:N, :A, :T, :MI, :MA, :R, 'c')"),
                           {{"N", ++cat}, {"A", agency}, {"T", type}, {"MI", min}, {"MA", max}, {"R", rule}});
            for (auto [gl, name] : {std::pair{1000, "Cash"}, std::pair{4000, "Sales"}, std::pair{5000, "Supplies"}})
                m_dbs.Exec(E,
                           QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, "
                                          "Balance) values (:G, :A, :N, 'D', 'Y', 0)"),
                           {{"G", gl}, {"A", agency}, {"N", QString::fromLatin1(name)}});
        }
        // 1: a sale of two lines; 2: posted supplies paid by payment 77; 3:
        // posted on a day before its activity date; 4: a one-line budget;
        // 5: only a foreign-currency line; 6: another agency's.
        Entry(E, Agency, 1, 1, QDate(2026, 1, 5), QDate(), "Cash sale",
              {{1000, -1, 10000, 0, "till"}, {4000, 1, 0, 10000, ""}});
        // Created on the 10th and posted on the 20th. The date tests rely on the gap to show which
        // of the two dates is compared.
        Entry(E, Agency, 2, 1, QDate(2026, 1, 10), QDate(2026, 1, 20), "Supplies for the front office, paid in cash",
              {{5000, 2, 25050, 0, ""}, {1000, -1, 0, 25050, ""}});
        Entry(E, Agency, 3, 1, QDate(2026, 1, 15), QDate(2026, 1, 12), "Posted early",
              {{1000, -1, 5000, 0, ""}, {4000, 1, 0, 5000, ""}});
        // A single credit line, which shows that the analysis also lists an entry that does not
        // balance.
        Entry(E, Agency, 4, 5, QDate(2026, 2, 1), QDate(), "Budget Entry", {{4000, 1, 0, 7500, ""}});
        // Its only line is linked to a foreign currency. With that line left out nothing remains,
        // so the whole entry is missing from every expected result.
        Entry(E, Agency, 5, 1, QDate(2026, 1, 7), QDate(), "Foreign", {{1000, -1, 999, 0, "", 2}});
        Entry(E, OtherAgency, 6, 1, QDate(2026, 1, 5), QDate(), "Other agency",
              {{1000, -1, 100, 0, ""}, {4000, 1, 0, 100, ""}});
        m_dbs.Exec(E, QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, JERecord_LinkNo) values (77, :A, 2)"),
                   {{"A", Agency}});
    }

    struct TRun
    {
        QDate From, To;
        // Zero means no restriction for each of these. Type 1 is standard and 5 a budget entry;
        // status 1 is unposted and 2 posted.
        int Type = 0, Status = 0, RecNo = 0;
        // Entry numbers separated by commas. An empty string leaves the parameter unset.
        QString List;
    };
    // Dates and the list are set only when given, while type, status and number are always sent,
    // with 0 standing for all. The values go in after PrepareQuery and before RunQuery.
    static void Run(TDMLocalJournalEntryAnalysis &Dm, const TRun &R)
    {
        Dm.PrepareQuery();
        TParams &p = Dm.GetParams();
        if (R.From.isValid())
            p.ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(R.From, QTime()));
        if (R.To.isValid())
            p.ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(R.To, QTime()));
        p.ParamByName(QStringLiteral("JEType")).SetAsInteger(R.Type);
        p.ParamByName(QStringLiteral("JEStatus")).SetAsInteger(R.Status);
        p.ParamByName(QStringLiteral("JERecNo")).SetAsInteger(R.RecNo);
        if (!R.List.isEmpty())
            p.ParamByName(QStringLiteral("JERecNoList")).SetAsString(R.List);
        Dm.RunQuery();
    }
    // "entry:account,account..." per entry in report order.
    static QString Entries(TDMLocalJournalEntryAnalysis &Dm)
    {
        QStringList out;
        TClientDataSet &main = *Dm.GetMainQueryDataset();
        for (main.First(); !main.Eof(); main.Next()) {
            QStringList lines;
            // Relies on the detail dataset following the current entry, so First starts at that
            // entry's own lines.
            for (Dm.JEDtlCDS().First(); !Dm.JEDtlCDS().Eof(); Dm.JEDtlCDS().Next())
                lines << Dm.JEDtlCDS().FieldByName(QStringLiteral("GL_LinkNo"))->AsString();
            out << main.FieldByName(QStringLiteral("JERecordNo"))->AsString() + QLatin1Char(':') +
                       lines.join(QLatin1Char(','));
        }
        return out.join(QLatin1Char(' '));
    }
private slots:
    void initTestCase()
    {
        // The golden files and the checks on printed dates expect month, day and year in this
        // order whatever the machine's setting.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        m_dbs.Create(QStringLiteral("jeanalysis"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void selection_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("recNo");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("entries");
        const QDate none;
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " everything, lines in their order, foreign lines left out")
                << e << 0 << 0 << 0 << none << none << QString() << "1:4000,1000 2:1000,5000 3:4000,1000 4:4000";
            QTest::newRow(n + " standard") << e << 1 << 0 << 0 << none << none << QString()
                                           << "1:4000,1000 2:1000,5000 3:4000,1000";
            QTest::newRow(n + " unposted") << e << 0 << 1 << 0 << none << none << QString() << "1:4000,1000 4:4000";
            QTest::newRow(n + " posted, also before its activity date")
                << e << 0 << 2 << 0 << none << none << QString() << "2:1000,5000 3:4000,1000";
            // Entry 1 of January 5 falls before the range and entry 4 of February 1 after it.
            // Entry 5 of January 7 is inside, but has only its foreign-currency line.
            QTest::newRow(n + " activity dates") << e << 0 << 0 << 0 << QDate(2026, 1, 6) << QDate(2026, 1, 31)
                                                 << QString() << "2:1000,5000 3:4000,1000";
            // The creation date decides, and the first day is included: entry 3 of January 15 is
            // in, although posted on the 12th, while entry 2 of January 10 stays out, although
            // posted on the 20th.
            QTest::newRow(n + " from a date on") << e << 0 << 0 << 0 << QDate(2026, 1, 15) << none << QString()
                                                 << "3:4000,1000 4:4000";
            // Entry 2 is a posted standard entry, so it matches neither type 5 nor status 1 and is
            // found by its number alone.
            QTest::newRow(n + " number wins over type and status")
                << e << 5 << 1 << 2 << none << none << QString() << "2:1000,5000";
            // The number does not override the dates: entry 2 was created on January 10, one day
            // before the range starts.
            QTest::newRow(n + " number outside the dates") << e << 0 << 0 << 2 << QDate(2026, 1, 11) << none
                                                           << QString() << "";
            // The list does override the dates, the number and the rest. Blanks are accepted, the
            // result comes in entry order and not in list order, and number 6 is dropped because
            // it belongs to the other agency.
            QTest::newRow(n + " list wins over everything") << e << 5 << 1 << 4 << QDate(2026, 3, 1) << none
                                                            << "3, 1,6" << "1:4000,1000 3:4000,1000";
        }
    }
    void selection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, type);
        QFETCH(int, status);
        QFETCH(int, recNo);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, list);
        QFETCH(QString, entries);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalJournalEntryAnalysis>(session.Connection.get());
        // The values are matched by position, so they have to follow the order of the fields in
        // TRun.
        Run(*dm, {from, to, type, status, recNo, list});
        QCOMPARE(Entries(*dm), entries);
    }

    // The numbers of the list are bound; anything else never reaches the statement.
    void listRefused_data() { EngineRows(); }
    void listRefused()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalJournalEntryAnalysis>(session.Connection.get());
        TRun run;
        run.List = QStringLiteral("1) or (1=1");
        // The wording is checked too, so an error raised by the database for some other reason
        // would not pass for the refusal.
        QVERIFY(RaisedText([&] { Run(*dm, run); }).contains(QStringLiteral("Invalid Journal Entry Number")));
    }

    void entryColumns_data() { EngineRows(); }
    void entryColumns()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalJournalEntryAnalysis>(session.Connection.get());
        TRun run;
        // Entry 2 is the one with a payment, a posting date and a branch, so it fills most of the
        // columns read here.
        run.RecNo = 2;
        Run(*dm, run);
        TClientDataSet &main = *dm->GetMainQueryDataset();
        QCOMPARE(main.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt(), qint64(77));
        QVERIFY(main.FieldByName(QStringLiteral("PayableNo"))->IsNull());
        QCOMPARE(main.FieldByName(QStringLiteral("PostDate"))->AsDate(), QDate(2026, 1, 20));
        // The lines come in reverse order of writing, so the last one is the first written: the
        // supplies line on branch 2 with 25050 on the debit side.
        dm->JEDtlCDS().Last();
        QCOMPARE(dm->JEDtlCDS().FieldByName(QStringLiteral("GLName"))->AsString(), QStringLiteral("Supplies"));
        QCOMPARE(dm->JEDtlCDS().FieldByName(QStringLiteral("Branch_LinkNo"))->AsInteger(), 2);
        QCOMPARE(dm->JEDtlCDS().FieldByName(QStringLiteral("DebitAmount"))->AsLargeInt(), qint64(25050));
    }

    // One line per reported entry line; an empty side reads 0.00.
    void mailmerge_data() { EngineRows(); }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalJournalEntryAnalysis>(session.Connection.get());
        Run(*dm, {});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("je.txt"));
        TDMLocalJournalEntryAnalysis::MailmergeDelimiter = QStringLiteral("\t");
        dm->GenerateMailmerge(file);
        const QString diff =
            GoldenFile::Compare(QStringLiteral("ledger"), QStringLiteral("JEAnalysis.mailmerge.txt"), GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        // Nothing found: the header alone.
        TRun none;
        none.RecNo = 99;
        // The same data module and file are used again, so this also shows that a new run replaces
        // the earlier rows and that the file is overwritten, not extended.
        Run(*dm, none);
        dm->GenerateMailmerge(file);
        // One line break means one line, the header.
        QCOMPARE(GoldenFile::Read(file).count('\n'), 1);
    }

    // The printed report as text (golden file) and the same figures in the PDF.
    void report_data() { EngineRows(); }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalJournalEntryAnalysis>(session.Connection.get());
        Run(*dm, {});
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("ledger"), QStringLiteral("JEAnalysis.txt"),
            [&]() -> std::unique_ptr<TrmBaseReport> {
                // A function and not a finished report is passed, so the check can build a new
                // report for each output while all of them read the one query result.
                auto r = std::make_unique<TrmJournalEntryAnalysis>();
                r->DMLocalJEAnalysis = dm.get();
                // Set by hand because no dialog is involved here; the dialog test covers how the
                // title is put together.
                r->ReportTitle = QStringLiteral("Journal Entry Analysis Report (All, All) ");
                return r;
            },
            {QStringLiteral("Date Entered"), QStringLiteral("G/L Name"), QStringLiteral("Cash sale"),
             QStringLiteral("250.50"), QStringLiteral("100.00"), QStringLiteral("75.00"), QStringLiteral("Supplies"),
             QStringLiteral("01/20/2026")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The dialog: its defaults, the criteria as parameters, a caller's list,
    // the title, report 91 and the mail merge it writes.
    void dialog_data() { EngineRows(); }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmJournalEntryAnalysis")));
        TSetupSession session(m_dbs(engine), Agency);
        // The dialog is created without a connection of its own, so the process-wide one has to be
        // in place first.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(91, nullptr, false);
            auto *dlg = dynamic_cast<TfmJournalEntryAnalysisDlg *>(created.get());
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Journal Entry Analysis Report"));
            QCOMPARE(dlg->ComboType->currentText(), QStringLiteral("Standard"));
            QCOMPARE(dlg->ComboStatus->currentText(), QStringLiteral("All"));
            QCOMPARE(dlg->ComboFormat->currentText(), QStringLiteral("Report"));
            dlg->ComboStatus->setCurrentIndex(2);
            dlg->PrepareQuery();
            // The reference is used again after the next PrepareQuery, so the data module has to
            // keep the same parameter object throughout.
            TParams &p = dlg->AnalysisDM().GetParams();
            QCOMPARE(p.ParamByName(QStringLiteral("JEType")).AsInteger(), 1);
            QCOMPARE(p.ParamByName(QStringLiteral("JEStatus")).AsInteger(), 2);
            QVERIFY(p.ParamByName(QStringLiteral("FromDate")).IsNull());
            QVERIFY(p.ParamByName(QStringLiteral("JERecNoList")).IsNull());
            dlg->AnalysisDM().RunQuery();
            QCOMPARE(Entries(dlg->AnalysisDM()), QStringLiteral("2:1000,5000 3:4000,1000"));
            QCOMPARE(dlg->Title(), QStringLiteral("Journal Entry Analysis Report (Standard, Posted) "));

            // A caller's list: exactly those entries, the criteria's texts kept in the title.
            dlg->JEList = {4, 1};
            // Later than the creation date of every entry, so finding entries 1 and 4 below shows
            // that the list sets the date aside.
            dlg->EditFromDate->SetValue(QDate(2026, 3, 1));
            dlg->PrepareQuery();
            QCOMPARE(p.ParamByName(QStringLiteral("JERecNoList")).AsString(), QStringLiteral("4,1"));
            dlg->AnalysisDM().RunQuery();
            QCOMPARE(Entries(dlg->AnalysisDM()), QStringLiteral("1:4000,1000 4:4000"));
            QCOMPARE(dlg->Title(), QStringLiteral("Journal Entry Analysis Report (Standard, Posted) "));

            // A number outside the dates finds nothing, and says so.
            dlg->JEList.clear();
            dlg->EditJENo->setText(QStringLiteral("2"));
            dlg->EditFromDate->SetValue(QDate(2026, 1, 11));
            // The list was cleared first, as it would otherwise win over the number. Entry 2 was
            // created on January 10, a day too early, so nothing is found.
            QCOMPARE(RaisedText([&] { dlg->GenerateReport(true); }), QStringLiteral("Record Not Found."));
            dlg->EditJENo->clear();
            dlg->EditFromDate->setText(QString());
            // The failed search left no rows behind, so the list is put back and the query run
            // again before the file is written.
            dlg->JEList = {4, 1};
            dlg->PrepareQuery();
            dlg->AnalysisDM().RunQuery();

            dlg->ComboFormat->setCurrentIndex(1);
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("je.txt"));
            const auto saved = TfmBaseReportDlg::MailmergeSaveDialog;
            // Returns a fixed path in place of the save dialog, so no window waits for input.
            TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return file; };
            TDMLocalJournalEntryAnalysis::MailmergeDelimiter = QStringLiteral("\t");
            dlg->ExecuteReport(false);
            // The replacement refers to a local variable and must not outlive this block. It is
            // undone before the checks because a failed one leaves the function.
            TfmBaseReportDlg::MailmergeSaveDialog = saved;
            const QList<QByteArray> lines = GoldenFile::Read(file).split('\n');
            QCOMPARE(lines.size(), 5); // the header, three lines, the end
            // Entry 1 fills rows 1 and 2 with its two lines, which puts the single line of entry 4
            // in row 3.
            QVERIFY(lines.at(1).startsWith("01/05/2026\t\t1\t"));
            QVERIFY(lines.at(3).startsWith("02/01/2026\t\t4\t"));
        }
        // Done after the dialog is destroyed and before the session closes, so the process keeps
        // no pointer to a closed connection.
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

QTEST_MAIN(tst_JEAnalysis)
#include "tst_JEAnalysis.moc"
