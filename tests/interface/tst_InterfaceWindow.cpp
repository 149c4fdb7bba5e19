#include "InterfaceConverterFixture.h"

#include "app/TSessionVariables.h"
#include "app/UnattendedModes.h"
#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "foundation/log/DebugLog.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "interface/client/TDMLocalInterfaceRecord.h"
#include "interface/ui/TIntfMainForm.h"
#include "interface/ui/TIntfWindowPrompter.h"
#include "interface/reports/TrmInterfaceProcessingLog.h"
#include "interface/reports/TrmInterfaceInvoiceList.h"
#include "interface/reports/TfmInterfaceRecList.h"
#include "interface/reports/TfmRecLocDlg.h"
#include "controls/TDateEdit.h"
#include <QLineEdit>
#include <QTreeWidget>
#include "controls/TNumEdit.h"
#include "framework/client/TSessionValues.h"
#include "invoices/ui/reports/TfmInvoicePrintDlg.h"
#include "platform/Exception.h"
#include "platform/RegistryStore.h"
#include "support/GoldenFile.h"
#include <QPlainTextEdit>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QScopeGuard>
#include <QtTest>

#include <ctime>

namespace
{
// A sale of invoice InvoiceNo to the ACME client with one Delta ticket;
// Fields overrides booking fields by their 1-based position.
QString Sale(const QString &InvoiceNo, const QString &Branch, const QString &Locator, const QString &Ticket,
             const QMap<int, QString> &Fields = {}, const QString &Type = QStringLiteral("0"))
{
    QStringList head(20), booking(60);
    head[0] = QStringLiteral("0");
    head[1] = InvoiceNo;
    head[3] = QStringLiteral("060126");
    head[4] = QStringLiteral("ACME CORP");
    head[5] = QStringLiteral("ACME");
    head[7] = Locator;
    head[10] = Branch;
    head[11] = Type;
    head[13] = QStringLiteral("AG");
    booking[0] = QStringLiteral("1");
    booking[1] = booking[2] = booking[43] = QStringLiteral("0");
    booking[3] = QStringLiteral("SMITH/ANN");
    booking[8] = QStringLiteral("10800");
    booking[24] = Ticket;
    booking[31] = QStringLiteral("Delta");
    booking[32] = QStringLiteral("DL");
    for (auto it = Fields.begin(); it != Fields.end(); ++it)
        booking[it.key() - 1] = it.value();
    return head.join(QLatin1Char('\t')) + QStringLiteral("\r\n") + booking.join(QLatin1Char('\t')) +
           QStringLiteral("\r\n");
}

// Three sales numbered from First, with the locators Locator + 1, 2, 3.
QString ThreeSales(int First, const QString &Locator)
{
    QString records;
    for (int i = 0; i < 3; ++i)
        records += Sale(QString::number(First + i), QStringLiteral("1"), Locator + QString::number(i + 1),
                        QStringLiteral("00%1%2").arg(First).arg(i + 1, 5, 10, QLatin1Char('0')));
    return records;
}

// The window's boxes, written down instead of shown.
struct TBoxes
{
    QStringList Shown;
    int Prompts = 0;

    void Attach(TIntfMainForm &F)
    {
        F.ShowInformation = [this](const QString &T) { Shown << T; };
        F.ShowError = [this](const QString &T) { Shown << QStringLiteral("error: ") + T; };
        F.Prompter().OnErrPrompt = [this](const QString &, bool) {
            ++Prompts;
            return TIntfPrompter::epAbort;
        };
    }
};
} // namespace

// The processing window on both engines: automatic polls, Cancel during a
// run, and the two unattended modes of the program.
class tst_InterfaceWindow : public QObject
{
    Q_OBJECT

    TInterfaceConverterDatabases m_dbs;
    QTemporaryDir m_dir;
    // What the window's error boxes would show.
    QStringList m_shown;

    QString Text(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }

    void ClearRecords(TSqlEngine E)
    {
        m_dbs.ClearInvoices(E);
        m_dbs.Exec(E, QStringLiteral("delete from Interface_Msg"));
        m_dbs.Exec(E, QStringLiteral("delete from Interface_Text"));
    }

    // A session that may read the stored texts (they may hold card numbers).
    static std::unique_ptr<TConverterSession> Session(TTestDatabase &Db)
    {
        auto s = std::make_unique<TConverterSession>(Db);
        s->Session.Database->KDVUserPermissions().EnableViewFullCCNo = true;
        s->Session.Database->KDVUserPermissions().EnableCCReportGenerator = true;
        return s;
    }

    static void Store(TConverterSession &S, const QString &Records, int Count)
    {
        QCOMPARE(S.Converter->DMLocalInterfaceRecord().ImportFromString(Records.toLatin1()), Count);
    }

    // The pending list's invoice numbers in list order.
    static QString ListedInvoices(TIntfMainForm &F)
    {
        QVector<qint64> numbers;
        F.CDSListView1->BuildRecNoList(false, QStringLiteral("InvoiceNo"), numbers);
        QStringList texts;
        for (qint64 n : numbers)
            texts << QString::number(n);
        return texts.join(QLatin1Char(','));
    }
    static int ColumnOf(TIntfMainForm &F, const QString &Caption)
    {
        QAbstractItemModel *m = F.CDSListView1->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == Caption)
                return c;
        return -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath(QStringLiteral("machine.ini")));
        m_dbs.Create(QStringLiteral("ifwindow"));
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs.ExecAll(e, {QStringLiteral("update Profile set InterfaceId='ACME' where ProfileNo=100"),
                              QStringLiteral("update Profile set InterfaceId='DL' where ProfileNo=200")});
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        // The invoice print dialog's branch list.
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        g.AllowIFNewClient = g.AllowIFNewAgent = g.AllowIFMultiAgent = false;
        g.AllowIFDupeTicketNo = 1;
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    // Automatic: the first poll takes every record and asks nothing; a
    // record it cannot process stays with its message; later polls ask only
    // for newer records and leave out those processed once.
    void automaticPolls_data() { EngineRows(); }
    void automaticPolls()
    {
        QFETCH(TSqlEngine, engine);
        ClearRecords(engine);
        auto s = Session(m_dbs(engine));
        Store(*s, Sale("601", "7", "LOCBAD", "0016000001") + Sale("602", "1", "LOCOK", "0016000002"), 2);
        TIntfMainForm f(nullptr, s->Session.Connection.get());
        TBoxes boxes;
        boxes.Attach(f);
        f.Initialize();
        QCOMPARE(f.PendingCount, 2);
        QCOMPARE(f.Label1->text(), QStringLiteral("Pending Records: 2"));

        f.CheckBoxAutomatic->click();
        QVERIFY(f.Timer1->isActive());
        QCOMPARE(f.Timer1->interval(), TIntfMainForm::AutomaticInterval);
        QVERIFY(!f.BtnProcess->isEnabled());
        QCOMPARE(boxes.Shown, QStringList());
        QCOMPARE(boxes.Prompts, 0);
        QCOMPARE(Text(engine, QStringLiteral("select InvoiceNumber from Invoice")), QStringLiteral("602"));
        QCOMPARE(Text(engine, QStringLiteral("select RecLoc || '=' || Process_ErrorMsg from Interface_Text where "
                                             "IF_Type=1")),
                 QStringLiteral("LOCBAD=Invalid Branch Number: 7"));
        QVERIFY(f.LastTimeStamp.isValid());
        QCOMPARE(f.Label1->text(), QStringLiteral("Pending Records: 1"));

        // The failed record is not taken again.
        const QString messages = Text(engine, QStringLiteral("select count(*) from Interface_Msg"));
        const QString stamped = Text(engine, QStringLiteral("select Process_TimeStamp from Interface_Text where "
                                                            "RecLoc='LOCBAD'"));
        const QDateTime polled = f.LastTimeStamp;
        f.Timer1Timer();
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Interface_Msg")), messages);
        QCOMPARE(Text(engine, QStringLiteral("select Process_TimeStamp from Interface_Text where RecLoc='LOCBAD'")),
                 stamped);
        QCOMPARE(f.LastTimeStamp, polled);

        // A record that arrives later is taken by the next poll.
        QTest::qWait(20);
        Store(*s, Sale("603", "1", "LOCNEW", "0016000003"), 1);
        f.Timer1Timer();
        QCOMPARE(Text(engine, QStringLiteral("select InvoiceNumber from Invoice order by InvoiceNumber")),
                 QStringLiteral("602,603"));
        QVERIFY(f.LastTimeStamp > polled);
        QVERIFY(f.Timer1->isActive());
        QCOMPARE(boxes.Shown, QStringList());

        f.CheckBoxAutomatic->click();
        QVERIFY(!f.Timer1->isActive());
        QVERIFY(f.BtnProcess->isEnabled());
        // Each run stores its log.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Interface_Text where IF_Type=4")),
                 QStringLiteral("2"));
    }

    // On a desk away from UTC every stamp of the interface store is written in
    // UTC (the stored record, the set-aside time, its message, the run's log),
    // the window shows them on the desk's clock, and a poll still takes a
    // record that arrives after the last one it saw.
    void stampsInUtcAwayFromUtc_data() { EngineRows(); }
    void stampsInUtcAwayFromUtc()
    {
        QFETCH(TSqlEngine, engine);
        const QByteArray zone = qgetenv("TZ");
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "America/New_York");
        tzset();
        const auto restore = qScopeGuard([&] {
            if (hadZone)
                qputenv("TZ", zone);
            else
                qunsetenv("TZ");
            tzset();
        });
        ClearRecords(engine);
        auto s = Session(m_dbs(engine));
        Store(*s, Sale("651", "7", "LOCBAD", "0016500001") + Sale("652", "1", "LOCOK", "0016500002"), 2);
        TIntfMainForm f(nullptr, s->Session.Connection.get());
        TBoxes boxes;
        boxes.Attach(f);
        f.Initialize();
        QCOMPARE(f.PendingCount, 2);
        const auto near = [](const QDateTime &A, const QDateTime &B) { return qAbs(A.secsTo(B)) < 300; };
        // The stored wall clock, read as UTC.
        const auto stored = [&](const QString &Sql) {
            const QDateTime v = m_dbs.Value(engine, Sql).toDateTime();
            return QDateTime(v.date(), v.time(), Qt::UTC);
        };
        const auto shown = [&](const QString &Caption) {
            const int c = ColumnOf(f, Caption);
            const QString text = f.CDSListView1->model()->index(0, c).data().toString();
            return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        };
        const QDateTime local = QDateTime::currentDateTime();
        const QDateTime wall(local.date(), local.time());
        QVERIFY2(near(shown(QStringLiteral("Date/Time Received")), wall),
                 qPrintable(shown(QStringLiteral("Date/Time Received")).toString()));

        f.CheckBoxAutomatic->click();
        QCOMPARE(boxes.Shown, QStringList());
        QCOMPARE(Text(engine, QStringLiteral("select InvoiceNumber from Invoice")), QStringLiteral("652"));
        const QDateTime utc = QDateTime::currentDateTimeUtc();
        for (const QString &sql :
             {QStringLiteral("select Time_Stamp from Interface_Text where RecLoc='LOCBAD'"),
              QStringLiteral("select Process_TimeStamp from Interface_Text where RecLoc='LOCBAD'"),
              QStringLiteral("select max(M.Time_Stamp) from Interface_Msg M join Interface_Text T on "
                             "T.RecNo=M.Interface_LinkNo where T.RecLoc='LOCBAD'"),
              QStringLiteral("select max(Time_Stamp) from Interface_Text where IF_Type=4")})
            QVERIFY2(near(stored(sql), utc), qPrintable(sql + QStringLiteral(": ") + stored(sql).toString()));
        QCOMPARE(f.PendingCount, 1);
        QVERIFY2(near(shown(QStringLiteral("Last Processed Date/Time")), wall),
                 qPrintable(shown(QStringLiteral("Last Processed Date/Time")).toString()));

        // A later record is taken by the next poll, the one set aside is not.
        const QDateTime polled = f.LastTimeStamp;
        QVERIFY(polled.isValid());
        QTest::qWait(20);
        Store(*s, Sale("653", "1", "LOCNEW", "0016500003"), 1);
        f.Timer1Timer();
        f.CheckBoxAutomatic->click();
        QCOMPARE(Text(engine, QStringLiteral("select InvoiceNumber from Invoice order by InvoiceNumber")),
                 QStringLiteral("652,653"));
        QVERIFY(f.LastTimeStamp > polled);
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Interface_Text where IF_Type=1")),
                 QStringLiteral("1"));
    }

    // Nothing is dropped or cut: a void that the voids setting refuses and
    // a ticket number longer than ten digits both stay pending, each with
    // its reason; the sale with a good ticket is invoiced.
    void refusedRecordsStayPending_data() { EngineRows(); }
    void refusedRecordsStayPending()
    {
        QFETCH(TSqlEngine, engine);
        ClearRecords(engine);
        m_dbs.Setting(engine, 1012, QStringLiteral("N"));
        auto restore = qScopeGuard([&] { m_dbs.Setting(engine, 1012, QString()); });
        auto s = Session(m_dbs(engine));
        QStringList voidLines = Sale(QString(), QStringLiteral("1"), QStringLiteral("VOIDRQ"),
                                     QStringLiteral("0016000011"))
                                    .split(QStringLiteral("\r\n"));
        QStringList head = voidLines[0].split(QLatin1Char('\t'));
        head[14] = QStringLiteral("V");
        voidLines[0] = head.join(QLatin1Char('\t'));
        Store(*s,
              Sale("611", "1", "SOLDOK", "0016000011") + voidLines.join(QStringLiteral("\r\n")) +
                  Sale("612", "1", "LONGTK", "0016000012345"),
              3);
        TIntfMainForm f(nullptr, s->Session.Connection.get());
        TBoxes boxes;
        boxes.Attach(f);
        f.Initialize();
        QCOMPARE(f.PendingCount, 3);
        f.CheckBoxAutomatic->click();
        f.CheckBoxAutomatic->click();
        QCOMPARE(boxes.Shown, QStringList());
        QCOMPARE(Text(engine, QStringLiteral("select InvoiceNumber from Invoice")), QStringLiteral("611"));
        QCOMPARE(Text(engine, QStringLiteral("select StartingTicketNo || ClientPayStatus_LinkCode from Booking")),
                 QStringLiteral("0016000011O"));
        QCOMPARE(Text(engine, QStringLiteral("select RecLoc || '=' || Process_ErrorMsg from Interface_Text where "
                                             "IF_Type=1 order by RecLoc")),
                 QStringLiteral("LONGTK=Invalid Ticket Number: 0016000012345,"
                                "VOIDRQ=Unable To Void Ticket: Interfacing Voids Is Disabled In Global Defaults."));
        QCOMPARE(f.Label1->text(), QStringLiteral("Pending Records: 2"));
    }

    // "Print Log": the log pane whole as one row, under the ARC number the
    // filter shows.
    void printLog()
    {
        auto s = Session(m_dbs(TSqlEngine::Firebird));
        TIntfMainForm f(nullptr, s->Session.Connection.get());
        f.Memo1->setPlainText(QStringLiteral("Processing Invoice: 601 LOCBAD AG\nInvalid Branch Number: 7"));
        f.DispARCNo->setText(QStringLiteral("12345678"));
        std::unique_ptr<TrmInterfaceProcessingLog> r = f.MakeLogReport();
        QCOMPARE(r->ReportSubTitle, QStringLiteral("ARC No: 12345678"));
        r->SetOutputFormat(TReportOutputFormat::ofText);
        r->GenerateReport();
        // Without a header layout of the agency the report's own title band
        // carries the title and the subtitle.
        const QByteArray printed = GoldenFile::Read(r->ReportFileName());
        const QString differs = GoldenFile::Compare(QStringLiteral("interface"), QStringLiteral("ProcessingLog.txt"),
                                                    printed);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        r = f.MakeLogReport();
        r->SetOutputFormat(TReportOutputFormat::ofPDF);
        r->GenerateReport();
        const QString pdf = GoldenFile::PdfText(r->ReportFileName());
        QVERIFY2(pdf.contains(QStringLiteral("Invalid Branch Number: 7")), qPrintable(pdf));
        // Title and subtitle go to the agency's header layout.
        QCOMPARE(r->ReportTitle, QStringLiteral("Interface Processing Error Log"));
    }

    // The invoice list of the pending records: itineraries in city groups,
    // a refund of taxes only with the taxes as its fare.
    void invoiceList_data() { EngineRows(); }
    void invoiceList()
    {
        QFETCH(TSqlEngine, engine);
        ClearRecords(engine);
        auto s = Session(m_dbs(engine));
        Store(*s,
              Sale("901", "1", "LOCIT", "0019000001", {{6, QStringLiteral("ATLDFWLAX")}, {27, QStringLiteral("UA")}}) +
                  Sale("902", "1", "LOCTAX", "0019000002",
                       {{6, QStringLiteral("ATLDFWL")}, {9, QString()}, {10, QStringLiteral("0")},
                        {11, QStringLiteral("500")}, {12, QStringLiteral("300")}},
                       QStringLiteral("1")),
              2);
        s->Converter->RunImportQuery(QDateTime(), -1, false, true);
        TrmInterfaceInvoiceList r(false);
        r.DMInterface = s->Converter.get();
        r.SetOutputFormat(TReportOutputFormat::ofText);
        r.GenerateReport();
        const QString text = QString::fromUtf8(GoldenFile::Read(r.ReportFileName()));
        for (const char *part : {"ATL/DFW/LAX", "ATL/DFW/L", "108.00", "8.00", "Refund", "Sale", "LOCTAX", "ARC     UA"})
            QVERIFY2(text.contains(QString::fromLatin1(part)), qPrintable(part + QStringLiteral("\n") + text));
    }

    // The record list written to a text file: a To date takes its whole day,
    // each text ends with a form feed, and the file opens in the text viewer.
    void recordListFile_data() { EngineRows(); }
    void recordListFile()
    {
        QFETCH(TSqlEngine, engine);
        ClearRecords(engine);
        auto s = Session(m_dbs(engine));
        TDMAppServerClient::SetProcessConnection(s->Session.Connection.get());
        TDMLocalInterfaceRecord &store = s->Converter->DMLocalInterfaceRecord();
        QString none;
        store.LoadInterfaceRecord(-1, QDateTime(), none);
        store.WriteRec(0, 0, QStringLiteral("LOCMAY"), 0, 0, 0, -1, 0, QStringLiteral("MAY RECORD"), QString(), QString());
        store.WriteRec(0, 0, QStringLiteral("LOCJUN"), 0, 0, 0, -1, 0, QStringLiteral("JUNE RECORD"), QString(),
                       QString());
        store.SaveInterfaceRecords();
        for (auto [loc, stamp] : {std::pair{"LOCMAY", QDateTime(QDate(2026, 5, 31), QTime(23, 30))},
                                  std::pair{"LOCJUN", QDateTime(QDate(2026, 6, 1), QTime(0, 30))}})
            m_dbs.Exec(engine, QStringLiteral("update Interface_Text set Time_Stamp=:T where RecLoc=:L"),
                       {{QStringLiteral("T"), stamp}, {QStringLiteral("L"), QString::fromLatin1(loc)}});
        QString viewed;
        const auto keep = TfmInterfaceRecList::OpenTextViewer();
        TfmInterfaceRecList::OpenTextViewer() = [&viewed](const QString &F) { viewed = F; };
        const QString file = m_dir.filePath(QStringLiteral("records.txt"));
        {
            TfmInterfaceRecList dlg;
            dlg.DateEdit1->SetValue(QDate(2026, 5, 1));
            dlg.DateEdit2->SetValue(QDate(2026, 5, 31));
            dlg.Edit1->setText(file);
            dlg.PrepareQuery();
            dlg.RunQuery(nullptr);
            QVERIFY(!dlg.TestEmptyReport());
            dlg.ExecuteReport(true);
        }
        TfmInterfaceRecList::OpenTextViewer() = keep;
        TDMAppServerClient::SetProcessConnection(nullptr);
        QCOMPARE(viewed, file);
        QCOMPARE(GoldenFile::Read(file), QByteArray("MAY RECORD\f"));
    }

    // The record viewer lists stored reservation records only: a locator
    // whose only rows are pending records shows nothing.
    void recordLocators_data() { EngineRows(); }
    void recordLocators()
    {
        QFETCH(TSqlEngine, engine);
        ClearRecords(engine);
        auto s = Session(m_dbs(engine));
        TDMLocalInterfaceRecord &store = s->Converter->DMLocalInterfaceRecord();
        QString none;
        store.LoadInterfaceRecord(-1, QDateTime(), none);
        store.WriteRec(0, 0, QStringLiteral("LOCSRC"), 0, 0, 0, -1, 0, QStringLiteral("SOURCE TEXT"), QString(),
                       QString());
        store.SaveInterfaceRecords();
        Store(*s, Sale("951", "1", "LOCPND", "0019500001"), 1);
        TfmRecLocDlg dlg(nullptr, s->Session.Connection.get());
        QVERIFY(dlg.LocatorSetting(QStringLiteral("LOCSRC"), -1));
        QCOMPARE(dlg.ListView1->topLevelItemCount(), 1);
        QCOMPARE(dlg.Memo1->toPlainText(), QStringLiteral("SOURCE TEXT"));
        QVERIFY(!dlg.LocatorSetting(QStringLiteral("LOCPND"), -1));
        QVERIFY(!ShowRecordLocators(nullptr, QStringLiteral("LOCPND"), -1, s->Session.Connection.get()));
    }

    // "Delete" removes the selected records once the user agrees, and the
    // list is read again for every ARC number.
    void deleteSelected_data() { EngineRows(); }
    void deleteSelected()
    {
        QFETCH(TSqlEngine, engine);
        ClearRecords(engine);
        auto s = Session(m_dbs(engine));
        Store(*s, Sale("961", "1", "LOCD1", "0019600001") + Sale("962", "1", "LOCD2", "0019600002"), 2);
        TIntfMainForm f(nullptr, s->Session.Connection.get());
        TBoxes boxes;
        boxes.Attach(f);
        int asked = 0;
        bool agree = false;
        f.AskYesNo = [&](const QString &) {
            ++asked;
            return agree;
        };
        f.Initialize();
        f.CDSListView1->selectAll();
        QVERIFY(f.BtnDelete->isEnabled());
        f.BtnDelete->click();
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Interface_Text where IF_Type=1")),
                 QStringLiteral("2"));
        agree = true;
        f.CDSListView1->selectAll();
        f.BtnDelete->click();
        QCOMPARE(asked, 2);
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Interface_Text where IF_Type=1")),
                 QStringLiteral("0"));
        QCOMPARE(f.PendingCount, 0);
    }

    // "Cancel" during a run: the run ends after the record in hand, the
    // others stay untouched, and the user is told.
    void cancelEndsTheRun_data() { EngineRows(); }
    void cancelEndsTheRun()
    {
        QFETCH(TSqlEngine, engine);
        ClearRecords(engine);
        auto s = Session(m_dbs(engine));
        Store(*s, ThreeSales(701, QStringLiteral("LOC")), 3);
        TIntfMainForm f(nullptr, s->Session.Connection.get());
        TBoxes boxes;
        boxes.Attach(f);
        f.Initialize();
        QString captionDuringRun;
        QTimer::singleShot(0, &f, [&] {
            captionDuringRun = f.BtnCancel->text();
            f.BtnCancel->click();
        });
        f.BtnProcess->click();
        QCOMPARE(captionDuringRun, QStringLiteral("Cancel"));
        QCOMPARE(f.BtnCancel->text(), QStringLiteral("Close"));
        QCOMPARE(boxes.Shown, QStringList{QStringLiteral("Processing Canceled")});
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Interface_Text where IF_Type=1 and "
                                             "Process_TimeStamp is null")),
                 QStringLiteral("2"));
        QVERIFY(Text(engine, QStringLiteral("select count(*) from Invoice")).toInt() <= 1);

        // Processing again finishes the list.
        boxes.Shown.clear();
        f.BtnProcess->click();
        QCOMPARE(boxes.Shown, QStringList{QStringLiteral("Processing Completed.")});
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Interface_Text where IF_Type=1")),
                 QStringLiteral("0"));
        QCOMPARE(Text(engine, QStringLiteral("select InvoiceNumber from Invoice order by InvoiceNumber")),
                 QStringLiteral("701,702,703"));

        // Nothing left: the user is told and nothing starts.
        boxes.Shown.clear();
        f.BtnProcess->click();
        QCOMPARE(boxes.Shown, QStringList{QStringLiteral("No Pending Interface Records To Process")});
    }

    // "Print Invoice": each invoice made is printed at once through the
    // invoice print dialog on its record number alone; a record left
    // pending prints nothing. The Spanish-speaking version prints the
    // "Servicio" form only.
    void printInvoice_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("print");
        QTest::addColumn<int>("country");
        QTest::addColumn<bool>("fails");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " off") << e << false << 1 << false;
            QTest::newRow(n + " on") << e << true << 1 << false;
            QTest::newRow(n + " on, Spanish-speaking") << e << true << 3 << false;
            QTest::newRow(n + " printing fails") << e << true << 1 << true;
        }
    }
    void printInvoice()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, print);
        QFETCH(int, country);
        QFETCH(bool, fails);
        ClearRecords(engine);
        auto s = Session(m_dbs(engine));
        TDMAppServerClient::SetProcessConnection(s->Session.Connection.get());
        TSessionValues::Current().CountryVersionNo = country;
        Store(*s, Sale("611", "1", "LOCPR", "0016100001") + Sale("612", "7", "LOCPRB", "0016100002"), 2);
        TIntfMainForm f(nullptr, s->Session.Connection.get());
        TBoxes boxes;
        boxes.Attach(f);
        QStringList printed;
        f.PrintInvoice = [&](qint64 RecNo) {
            if (fails)
                throw Exception(QStringLiteral("Printer Not Ready"));
            TfmInvoicePrintDlg dlg(nullptr, true);
            TIntfMainForm::SetupInvoicePrint(dlg, RecNo);
            printed << QStringLiteral("%1-%2 %3%4%5")
                           .arg(dlg.NumEditRecordNoMin->Value())
                           .arg(dlg.NumEditRecordNoMax->Value())
                           .arg(int(dlg.CheckPrintInvoice->isChecked()))
                           .arg(int(dlg.CheckPrintServicio->isChecked()))
                           .arg(int(dlg.CheckPrintFactura->isChecked()));
        };
        f.Initialize();
        QVERIFY(f.CheckBoxPrintInvoice->isEnabled());
        f.CheckBoxPrintInvoice->setChecked(print);
        f.BtnProcess->click();
        TSessionValues::Current().CountryVersionNo = 1;
        TDMAppServerClient::SetProcessConnection(nullptr);
        // A failed print is shown; the invoice and its record are done.
        QVERIFY2(m_shown == (fails ? QStringList{QStringLiteral("Printer Not Ready")} : QStringList()),
                 qPrintable(m_shown.join(QLatin1Char('\n'))));
        QCOMPARE(Text(engine, QStringLiteral("select InvoiceNumber from Invoice")), QStringLiteral("611"));
        QCOMPARE(Text(engine, QStringLiteral("select RecLoc from Interface_Text where IF_Type=1")),
                 QStringLiteral("LOCPRB"));
        const QString invoice = Text(engine, QStringLiteral("select InvoiceNo from Invoice"));
        QCOMPARE(printed.size(), print && !fails ? 1 : 0);
        if (print && !fails) {
            QVERIFY(printed.first().startsWith(invoice + QLatin1Char('-') + invoice + QLatin1Char(' ')));
            if (country == 3)
                QVERIFY2(printed.first().endsWith(QStringLiteral(" 010")), qPrintable(printed.first()));
        }
    }

    // A run starts at the selected row and goes to the end of the list;
    // rows above it wait. During the run one row is selected, the one after
    // the record just processed.
    void startsAtSelectedRow_data() { EngineRows(); }
    void startsAtSelectedRow()
    {
        QFETCH(TSqlEngine, engine);
        ClearRecords(engine);
        auto s = Session(m_dbs(engine));
        Store(*s, ThreeSales(621, QStringLiteral("LOCS")), 3);
        TIntfMainForm f(nullptr, s->Session.Connection.get());
        TBoxes boxes;
        boxes.Attach(f);
        f.Initialize();
        QCOMPARE(ListedInvoices(f), QStringLiteral("621,622,623"));
        // The selection during the run, seen as each invoice is printed.
        QStringList seen;
        f.PrintInvoice = [&](qint64) {
            seen << QStringLiteral("%1%2").arg(f.CDSListView1->ItemIndex()).arg(
                        f.CDSListView1->selectionMode() == QAbstractItemView::SingleSelection ? "s" : "m");
        };
        f.CheckBoxPrintInvoice->setChecked(true);
        f.CDSListView1->SelectRow(1);
        f.BtnProcess->click();
        QCOMPARE(seen, (QStringList{QStringLiteral("2s"), QStringLiteral("2s")}));
        QCOMPARE(f.CDSListView1->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(boxes.Shown, QStringList{QStringLiteral("Processing Completed.")});
        QCOMPARE(Text(engine, QStringLiteral("select InvoiceNumber from Invoice order by InvoiceNumber")),
                 QStringLiteral("622,623"));
        QCOMPARE(Text(engine, QStringLiteral("select RecLoc from Interface_Text where IF_Type=1")),
                 QStringLiteral("LOCS1"));
        QCOMPARE(ListedInvoices(f), QStringLiteral("621"));
    }

    // A click on a column header sorts by that column and then by record
    // number, the invoice numbers by their sortable form; a second click on
    // the same column changes nothing, and the sort outlives a refresh.
    void columnSort_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("order");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " locator") << e << "Record Locator" << "RecLoc;RecNo" << "632,633,631";
            QTest::newRow(n + " invoice number") << e << "Invoice Number" << "sortinvoiceno;invoiceno;recno"
                                                 << "631,632,633";
            QTest::newRow(n + " agent, then record number") << e << "Agent ID" << "AgentId;RecNo"
                                                            << "631,632,633";
        }
    }
    void columnSort()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, column);
        QFETCH(QString, fields);
        QFETCH(QString, order);
        ClearRecords(engine);
        auto s = Session(m_dbs(engine));
        // Locators in another order than the numbers: 631 LOC3, 632 LOC1, 633 LOC2.
        Store(*s, ThreeSales(631, QStringLiteral("LOC")), 3);
        m_dbs.Exec(engine, QStringLiteral("update Interface_Text set RecLoc=case RecLoc when 'LOC1' then 'LOC3' when "
                                          "'LOC2' then 'LOC1' else 'LOC2' end where IF_Type=1"));
        QCOMPARE(TIntfMainForm::ColumnSortFields(QStringLiteral("InvoiceNo")),
                 QStringLiteral("sortinvoiceno;invoiceno;recno"));
        TIntfMainForm f(nullptr, s->Session.Connection.get());
        f.Initialize();
        const int c = ColumnOf(f, column);
        QVERIFY(c >= 0);
        emit f.CDSListView1->header()->sectionClicked(c);
        QCOMPARE(f.DMInterface().MainQueryDataset()->IndexFieldNames(), fields);
        QCOMPARE(ListedInvoices(f), order);
        emit f.CDSListView1->header()->sectionClicked(c);
        QCOMPARE(ListedInvoices(f), order);
        f.RefreshList(-1, QDateTime());
        QCOMPARE(ListedInvoices(f), order);
    }

    // The window's placement is stored when it closes and is where the
    // next window opens.
    void placement()
    {
        auto s = Session(m_dbs(TSqlEngine::Firebird));
        TSessionValues::Current().LoginName = QStringLiteral("CLERK");
        {
            TIntfMainForm f(nullptr, s->Session.Connection.get());
            f.show();
            // The user sizes the window once it is on the screen (as it appears it grows to
            // show its list's columns).
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            f.resize(701, 503);
            QCoreApplication::processEvents();
            f.close();
        }
        TIntfMainForm g(nullptr, s->Session.Connection.get());
        QCOMPARE(g.size(), QSize(701, 503));
    }

    // The program's unattended modes: a file imported into the pending list
    // and deleted only once its records are stored; then every pending
    // record processed with nobody asked and the run's log stored.
    void unattended_data() { EngineRows(); }
    void unattended()
    {
        QFETCH(TSqlEngine, engine);
        ClearRecords(engine);
        auto s = Session(m_dbs(engine));
        TDMAppServerClient::SetProcessConnection(s->Session.Connection.get());

        // A file that cannot be read is kept and the reason logged.
        const QString unreadable = m_dir.filePath(QStringLiteral("folder.txt"));
        QVERIFY(QDir().mkpath(unreadable));
        TSessionVariables bad;
        bad.InterfaceFileName = unreadable;
        QCOMPARE(UnattendedModes::Run(bad, nullptr), int(UnattendedModes::ecWorkFailed));
        QVERIFY(QFileInfo::exists(unreadable));
        QVERIFY(!DebugLog().LogList().contains(QStringLiteral("Interface Import File Deleted: ") + unreadable));

        const QString file = m_dir.filePath(QStringLiteral("import.txt"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write((Sale("801", "7", "LOCBAD", "0018000001") + Sale("802", "1", "LOCOK", "0018000002")).toLatin1());
        }
        TSessionVariables v;
        v.BatchMode = true;
        v.InterfaceFileName = file;
        QCOMPARE(UnattendedModes::Run(v, nullptr), int(UnattendedModes::ecDone));
        QVERIFY(!QFileInfo::exists(file));
        const QString log = DebugLog().LogList();
        QVERIFY2(log.contains(QStringLiteral("Records Imported: 2")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("Interface Import File Deleted: ") + file), qPrintable(log));
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Interface_Text where IF_Type=1")),
                 QStringLiteral("2"));
        // Imported only: nothing processed in that mode.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Invoice")), QStringLiteral("0"));

        TSessionVariables a;
        a.BatchMode = a.AutoInterface = true;
        a.EnableViewFullCCNo = a.EnableCCReportGenerator = true;
        // The processing window is shown for the run, shows its log and is
        // closed and freed after it.
        struct TWindowWatch : QObject
        {
            int Shown = 0;
            QString LogAtClose;
            bool eventFilter(QObject *O, QEvent *E) override
            {
                if (auto *f = qobject_cast<TIntfMainForm *>(O)) {
                    if (E->type() == QEvent::Show)
                        ++Shown;
                    else if (E->type() == QEvent::Hide)
                        LogAtClose = f->Memo1->toPlainText();
                }
                return false;
            }
        } watch;
        qApp->installEventFilter(&watch);
        const int result = UnattendedModes::Run(a, nullptr);
        qApp->removeEventFilter(&watch);
        QCOMPARE(result, int(UnattendedModes::ecDone));
        QCOMPARE(watch.Shown, 1);
        QVERIFY2(watch.LogAtClose.contains(QStringLiteral("Invalid Branch Number: 7")), qPrintable(watch.LogAtClose));
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TIntfMainForm *>(w));
        QVERIFY2(DebugLog().LogList().contains(QStringLiteral("2 Records Processed")),
                 qPrintable(DebugLog().LogList()));
        QCOMPARE(Text(engine, QStringLiteral("select InvoiceNumber from Invoice")), QStringLiteral("802"));
        QCOMPARE(Text(engine, QStringLiteral("select RecLoc || '=' || Process_ErrorMsg from Interface_Text where "
                                             "IF_Type=1")),
                 QStringLiteral("LOCBAD=Invalid Branch Number: 7"));
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Interface_Text where IF_Type=4")),
                 QStringLiteral("1"));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

QTEST_MAIN(tst_InterfaceWindow)
#include "tst_InterfaceWindow.moc"
