/*
 * Exercises check printing from its parts up to the main menu: line arithmetic, the query that
 * picks the payments, the run that prints and numbers them, and the dialog on top. Most tests save
 * payments with SaveChecks, select them through Checks or the dialog's own query module, and let a
 * TCheckWriterRun or the dialog print to files that are read back. Payments are reset before each
 * data row, but the machine settings and the files in m_dir last for the whole program. The dialog
 * tests also replace static hooks and the process-wide connection, which have to be put back
 * before the session they point to ends.
 */
#include "PaymentRecordFixture.h"

#include "payments/reports/TCheckWriterRepRaw.h"
#include "payments/reports/TCheckWriterRun.h"
#include "payments/reports/TDMLocalCheckWriterChecks.h"
#include "payments/reports/TrmCheckWriter.h"
#include "payments/reports/TfmCheckWriterDlg.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TfmReportProcessingDlg.h"
#include "platform/Exception.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalLookupLists.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/dialogs/TPrinterDefDlg.h"
#include "reporting/engines/TPrintRenderEngine.h"
#include "reporting/engines/TPrinterSelection.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "app/TMainForm.h"
#include "app/TSessionVariables.h"
#include "support/ShellDriver.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QComboBox>
#include <QSpinBox>
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reporting/layout/TSDText.h"
#include "reporting/layout/TSectionDesigner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QAction>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QScopeGuard>
#include <QtTest>

#include <poppler-qt6.h>

// The check writer over payments made by check from bank 1 of agency 1:
// which payments are checks to print and in what order, numbering from a
// starting number with each number written back after its check, the stub
// texts and merge values, raw text output byte for byte, graphic output one
// page per check, and the first-check question.
class tst_CheckWriter : public QObject
{
    Q_OBJECT

    TPaymentRecordFixture m_f;
    // Holds the machine settings file, the raw output files and the spooler script; the directory
    // is deleted together with the test object.
    QTemporaryDir m_dir;

    TTestDatabase &Db(TSqlEngine E) { return m_f.Dbs(E); }

    // Payments made by check to the vendor (200); a number makes it
    // pre-numbered. Returns their payment numbers in saving order.
    QList<qint64> SaveChecks(TSqlEngine E, const QList<QVariantMap> &Checks)
    {
        // Declared before the module, so it is destroyed after it; the module is given just the
        // bare pointer.
        auto session = m_f.Session(E);
        TdmServerPayment m;
        m.SetDatabaseDM(session.get());
        QList<qint64> numbers;
        for (const QVariantMap &c : Checks) {
            // The defaults of a check: 123.45 paid out, which is stored as minus 12345 cents, to
            // vendor 200. An empty map in the caller's list therefore means a plain check without
            // a number.
            QVariantMap values{{"PayType_LinkNo", 2}, {"PayMethod_LinkNo", 2}, {"Amount", -12345},
                               {"Profile_LinkNo", 200}, {"ProfileType_LinkCode", "V"}};
            // insert replaces the value of a key that is already there. The key has to be spelt
            // exactly as above, since another spelling would be added beside the default instead
            // of replacing it.
            for (auto it = c.cbegin(); it != c.cend(); ++it)
                values.insert(it.key(), it.value());
            numbers << m_f.Save(m, values);
        }
        return numbers;
    }

    // Layout 5 "Stock" of agency 1, 3 by 8.5 inches, with one field.
    void AddStockLayout(TSqlEngine E)
    {
        // A length of 3.0 inches makes 18 raw lines, which the line counts of the dialog tests
        // rest on. The one field is item 3, the check number, so a page or a raw job can be
        // recognised by the number printed on it.
        m_f.Dbs.ExecAll(E, {
            QStringLiteral("insert into CheckWriterSetup (CWNo, Agency_LinkNo, CWName, CheckLength, CheckWidth) "
                           "values (5, 1, 'Stock', 3.0, 8.5)"),
            QStringLiteral("insert into CheckWriterItemLink (CW_LinkNo, CWItem_LinkNo, Agency_LinkNo, CWLeft, CWTop, "
                           "CWWidth, CWHeight) values (5, 3, 1, 1.0, 0.5, 1.0, 0.2)"),
        });
    }

    // What a test asks of the query. Zero in End or PaymentNo leaves that parameter unset; the
    // other members are bound in every case.
    struct TQuery
    {
        bool PreNumbered = false;
        int Start = 0;
        int End = 0;
        QString List;
        qint64 PaymentNo = 0;
    };
    // Prepares the query before touching its parameters and stops short of running it, so a test
    // can catch what RunQuery raises. The module works over the session's connection, so the
    // session has to outlive it. Bank 1 is fixed here.
    static std::unique_ptr<TDMLocalCheckWriterChecks> Checks(TSetupSession &S, const TQuery &Q)
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCheckWriterChecks>(S.Connection.get());
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        p.ParamByName(QStringLiteral("BankNo")).SetAsInteger(1);
        p.ParamByName(QStringLiteral("StartCheckNo")).SetAsInteger(Q.Start);
        // An open-ended run leaves the parameter unset instead of passing 0 as its last number.
        if (Q.End > 0)
            p.ParamByName(QStringLiteral("EndCheckNo")).SetAsInteger(Q.End);
        p.ParamByName(QStringLiteral("PreNumbered")).SetAsBoolean(Q.PreNumbered);
        // The key is narrowed to int, so it has to fit in 32 bits.
        if (Q.PaymentNo > 0)
            p.ParamByName(QStringLiteral("PaymentNo")).SetAsInteger(int(Q.PaymentNo));
        p.ParamByName(QStringLiteral("PaymentNoList")).SetAsString(Q.List);
        return dm;
    }
    // Joins one field of all rows with commas. Blank values keep their commas, so three unnumbered
    // checks give ",,"; one blank row and no row at all both give an empty text. The dataset is
    // left at its end, so a caller that needs a current row has to move it.
    static QString Column(TClientDataSet &Ds, const char *Field)
    {
        QStringList out;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            out << Ds.FieldByName(QString::fromLatin1(Field))->AsString();
        return out.join(QLatin1Char(','));
    }
    // The position and size are in inches. QVERIFY returns from this helper alone: a failed cast
    // marks the test as failed, but the caller goes on with the next item.
    static void AddText(TSectionDesigner &D, double Left, double Top, double Width, double Height, const QString &Text)
    {
        auto *item = dynamic_cast<TSDText *>(D.AddControl(TScaleType::stInches, TChildControl::ctText, Left, Top, Width, Height));
        QVERIFY(item);
        // Raw output is made from the original text, as the placing test shows by setting nothing
        // else; the caption is given the same text.
        item->SetCaption(Text);
        item->SetOriginalText(Text);
        // This is a copy of the item's font, so the changes count only once it is set back.
        TItemFont font = item->ItemFont();
        font.Name = QStringLiteral("Courier");
        font.Size = 10;
        item->SetItemFont(font);
    }
    // A 3.5-inch check: number, payee, amount, words, name and address,
    // a text with a tab, a line longer than 80, and an item below the check.
    static void Layout(TSectionDesigner &D)
    {
        // Text between these marks is replaced by a field's value, and the number in brackets says
        // which field: «[9]» becomes the payee's name.
        D.SetFieldCharBegin(QStringLiteral("«"));
        D.SetFieldCharEnd(QStringLiteral("»"));
        // In raw output a line is a sixth of an inch and a column a tenth: 0.17 inch down is 1.02,
        // the first line, and 6.5 inches across is column 65.
        AddText(D, 6.5, 0.17, 1.0, 0.2, QStringLiteral("No «Check No [3]»"));
        AddText(D, 1.0, 0.5, 2.0, 0.2, QStringLiteral("«[9]»"));
        AddText(D, 6.5, 0.5, 1.3, 0.2, QStringLiteral("«[2]»"));
        AddText(D, 0.5, 0.84, 7.0, 0.2, QStringLiteral("«[1]»"));
        AddText(D, 1.0, 1.5, 3.0, 0.33, QStringLiteral("«[8]»"));
        AddText(D, 1.0, 2.5, 2.0, 0.2, QStringLiteral("Memo\tPaid"));
        // One hundred characters in a box of 9.5 inches, so the raw printer has to cut the line;
        // rawRun checks that no more than 80 are left.
        AddText(D, 0.1, 3.0, 9.5, 0.2, QStringLiteral("0123456789").repeated(10));
        AddText(D, 1.0, 4.0, 2.0, 0.2, QStringLiteral("below the check"));
    }
    // Compares with a file in the source tree, found through VESKO_SOURCE_DIR. With
    // VESKO_UPDATE_GOLDEN set to 1 the file is first overwritten with the actual bytes, and the
    // comparison then passes whatever they are, so the changed file has to be looked at by hand
    // before it is kept.
    void Golden(const QByteArray &Actual, const QString &Name)
    {
        const QString path = qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/payments/golden/") + Name;
        if (qEnvironmentVariableIntValue("VESKO_UPDATE_GOLDEN") == 1) {
            // The block closes the file, and so writes it out in full, before it is opened again
            // for reading.
            QFile g(path);
            QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
            g.write(Actual);
        }
        QFile expected(path);
        QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(path));
        QCOMPARE(Actual, expected.readAll());
    }
    // The text of each page of a PDF file; empty when there is none.
    static QStringList PdfPages(const QString &Path)
    {
        QStringList pages;
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(Path);
        // load gives a null document for a file that is missing or unreadable; testing doc in the
        // loop condition turns that into an empty list.
        for (int i = 0; doc && i < doc->numPages(); ++i)
            pages << doc->page(i)->text(QRectF());
        return pages;
    }
    // Returns the first visible top-level window of the type, or null. Windows that were closed
    // but not yet deleted are passed over because they are no longer visible.
    template <class T>
    static T *Shown()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
                return t;
        return nullptr;
    }
    // A file that can't be opened reads as empty bytes, so the test fails at its comparison and
    // shows what it expected.
    static QByteArray Read(const QString &Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_f.Create(QStringLiteral("checkwriter"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Gives vendor 200 a payee name and an address, which the name and address fields
            // print. AddrInstance is the row that ties address 1 to the profile.
            m_f.Dbs.ExecAll(e, {
                QStringLiteral("update Profile set PayeeName='Acme Tours' where ProfileNo=200"),
                QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Address1, Address2, City, State, Zip, Country) "
                               "values (1, 1, '12 Harbor Rd', 'Suite 4', 'Portland', 'OR', '97201', 'USA')"),
                QStringLiteral("insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, "
                               "AddrType_LinkNo) values (1, 1, 200, 1, 1)"),
            });
        }
        // Points the machine settings at a file in m_dir, so the port test writes its device paths
        // there and not into the computer's own settings.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath(QStringLiteral("machine.ini")));
    }
    void cleanupTestCase()
    {
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, QString());
        m_f.Dbs.Clear();
    }
    void init()
    {
        // QtTest calls init before each data row as well as before each test, so no row sees
        // payments of the one before. All engines are reset, whichever one the row uses.
        for (TSqlEngine e : TestDatabases::Engines())
            m_f.ResetRecords(e);
    }

    void lines_data()
    {
        // Six lines to the inch, rounded to the nearest whole line: 3.5 inches is 21, 3.59 is
        // 21.54 and becomes 22, and 3.25 is 19.5 and becomes 20.
        QTest::addColumn<double>("inches");
        QTest::addColumn<int>("lines");
        QTest::newRow("3.5") << 3.5 << 21;
        QTest::newRow("3.0") << 3.0 << 18;
        QTest::newRow("3.59") << 3.59 << 22;
        QTest::newRow("half a line up") << 3.25 << 20;
    }
    void lines()
    {
        QFETCH(double, inches);
        QFETCH(int, lines);
        QCOMPARE(TCheckWriterRepRaw::LinesForLength(inches), lines);
    }

    // Which payments a run takes and in what order; numbers in use stop a
    // numbering run, gaps or repeats a pre-numbered one.
    void selection_data()
    {
        // numbers has one entry for each payment to save, empty for a check without a number. An
        // end of 0 means that none is given, and checkNos is the CheckNo column as Column joins
        // it.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<bool>("preNumbered");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("checkNos");
        QTest::addColumn<QString>("error");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The payment that already has number 700 is not taken. Three rows remain, and their
            // blank numbers join to two commas.
            QTest::newRow(qPrintable(n + "unnumbered in payment order"))
                << e << QStringList{"", "", "", "700"} << false << 1001 << 0 << ",," << "";
            // Five checks starting at 1001 would take 1001 to 1005. 1004 is in use, so the whole
            // run is refused, although the starting number itself is free.
            QTest::newRow(qPrintable(n + "a number in use among five"))
                << e << QStringList{"", "", "", "", "", "1004"} << false << 1001 << 0 << ""
                << "Starting Check Number Already Assigned";
            // Two checks starting at 1002 take 1002 and 1003, which stops just short of the used
            // 1004.
            QTest::newRow(qPrintable(n + "the range just past a number in use"))
                << e << QStringList{"", "", "1004"} << false << 1002 << 0 << "," << "";
            // Saved out of order to show the sorting. 506 lies past the end of 505 and is left
            // out. That 504 and 505 don't exist is no error, because the numbers found, 500 to
            // 503, follow one another.
            QTest::newRow(qPrintable(n + "pre-numbered in number order"))
                << e << QStringList{"503", "500", "502", "501", "506"} << true << 500 << 505 << "500,501,502,503" << "";
            // 103 is missing between 102 and 104, so the run is refused instead of printing the
            // three that exist.
            QTest::newRow(qPrintable(n + "pre-numbered with a gap"))
                << e << QStringList{"101", "102", "104"} << true << 101 << 104 << ""
                << "Pre-Assigned Check Numbers Are Not Sequential";
        }
    }
    void selection()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QStringList, numbers);
        QFETCH(bool, preNumbered);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, checkNos);
        QFETCH(QString, error);
        QList<QVariantMap> checks;
        // An empty entry leaves CKCCNo out of the record altogether, instead of saving an empty
        // text in it.
        for (const QString &no : numbers)
            checks << (no.isEmpty() ? QVariantMap{} : QVariantMap{{"CKCCNo", no}});
        SaveChecks(engine, checks);
        TSetupSession s(Db(engine), 1);
        auto dm = Checks(s, {preNumbered, start, end});
        // RaisedText is empty when nothing was raised, so this line also checks that the valid
        // rows run without an error.
        QCOMPARE(RaisedText([&] { dm->RunQuery(); }), error);
        if (error.isEmpty()) {
            QCOMPARE(Column(*dm->GetMainQueryDataset(), "CheckNo"), checkNos);
            if (!preNumbered) {
                // Unnumbered checks have a blank CheckNo, so their order can be seen only from the
                // payment numbers.
                const QString payments = Column(*dm->GetMainQueryDataset(), "PaymentNo");
                QStringList sorted = payments.split(QLatin1Char(','));
                // Sorted by value, because as text payment 10 would come before payment 9.
                std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
                QCOMPARE(payments, sorted.join(QLatin1Char(',')));
            }
        }
    }

    // The list of payments is bound value by value: a list that is not
    // numbers never reaches the statement, and another agency's or a
    // voided payment is never a check to print.
    void paymentList_data() { EngineRows(); }
    void paymentList()
    {
        QFETCH(TSqlEngine, engine);
        const QList<qint64> p = SaveChecks(engine, {{}, {}, {}});
        // Voids the third payment after saving it. The list then names the second and third, so
        // just the second may come back: the third is voided and the first is not on the list.
        m_f.Dbs.Exec(engine, QStringLiteral("update Payment set Voided='Y' where PaymentNo=:P"), {{"P", p.at(2)}});
        TSetupSession s(Db(engine), 1);
        auto dm = Checks(s, {false, 1, 0, QStringLiteral("%1,%2").arg(p.at(1)).arg(p.at(2))});
        dm->RunQuery();
        QCOMPARE(Column(*dm->GetMainQueryDataset(), "PaymentNo"), QString::number(p.at(1)));
        // The entry starts with a real payment number but goes on with other text, so RunQuery has
        // to raise and not run with the part it can read.
        auto bad = Checks(s, {false, 1, 0, QStringLiteral("%1) or (1=1").arg(p.at(0))});
        QVERIFY(!RaisedText([&] { bad->RunQuery(); }).isEmpty());
        // The checks were saved under agency 1. This query gives no list of payments, so it is the
        // agency alone that leaves the result empty.
        TSetupSession other(Db(engine), 2);
        auto theirs = Checks(other, {false, 1});
        theirs->RunQuery();
        QVERIFY(theirs->GetMainQueryDataset()->IsEmpty());
    }

    // Stub lists of the invoices and bookings paid and the journal entry
    // lines (accounts are the agency's own), payee and merge values.
    void stubAndFields_data() { EngineRows(); }
    void stubAndFields()
    {
        QFETCH(TSqlEngine, engine);
        // 123456789 cents is 1,234,567.89, long enough to need two thousands separators and to use
        // nine different digits, so a value taken from the wrong place would show.
        const qint64 p = SaveChecks(engine, {{{"Amount", -123456789}, {"Remarks", "June rent"}}}).at(0);
        // Bookings 1001 and 1002 are updated, not inserted, so the fixture has to supply them.
        // Account 2000 is there under both agencies with different names, and the lists may show
        // just this agency's. The two entry lines are inserted with index 2 before index 1, so the
        // expected order below comes from IndexNo and not from the order of inserting.
        m_f.Dbs.ExecAll(engine, {
            QStringLiteral("update Booking set ConfirmNo='CF1', PassengerName='SMITH/ANN', RemitAmount=9000, CommAmt=1000 "
                           "where BookingNo=1001"),
            QStringLiteral("update Booking set ConfirmNo='CF2', PassengerName='JONES/BOB', RemitAmount=4500 where BookingNo=1002"),
            QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
                           "values (2000, 1, 'Accounts Payable', 'D', 'Y', 0)"),
            QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
                           "values (2000, 2, 'Elsewhere', 'D', 'Y', 0)"),
            QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
                           "values (1000, 1, 'Cash', 'D', 'Y', 0)"),
            QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, Remarks) values (7001, 1, 'Check run')"),
            QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, Branch_LinkNo, IndexNo, "
                           "DebitAmount, CreditAmount, Remarks) values (70012, 1, 7001, 1000, 4, 2, 0, 123456789, 'Bank')"),
            QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, Branch_LinkNo, IndexNo, "
                           "DebitAmount, CreditAmount) values (70011, 1, 7001, 2000, 4, 1, 123456789, 0)"),
        });
        m_f.Dbs.Exec(engine, QStringLiteral("update Payment set JERecord_LinkNo=7001 where PaymentNo=:P"), {{"P", p}});
        // One detail row for each booking, with keys 51001 and 51002, links the payment to both;
        // the stub lists follow these links.
        for (int b : {1001, 1002})
            m_f.Dbs.Exec(engine,
                         QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                        "Booking_LinkNo, Amount) values (:N, 1, :P, 1000, :B, 100)"),
                         {{"N", b + 50000}, {"P", p}, {"B", b}});
        TSetupSession s(Db(engine), 1);
        auto dm = Checks(s, {false, 1001});
        dm->RunQuery();
        // Builds the lists and field values read below for the payment the query stands on, so it
        // has to come after RunQuery.
        dm->PrepareCheck();
        QCOMPARE(dm->ConfirmNoList, QStringLiteral("CF1\r\nCF2"));
        QCOMPARE(dm->PassNameList, QStringLiteral("SMITH/ANN\r\nJONES/BOB"));
        QCOMPARE(dm->RemitAmountList, QStringLiteral("90.00\r\n45.00"));
        QCOMPARE(dm->CommAmountList, QStringLiteral("10.00\r\n"));
        QCOMPARE(dm->InvoiceNoList, QStringLiteral("1\r\n1"));
        QCOMPARE(dm->ClientList, QStringLiteral("Client\r\nClient"));
        QCOMPARE(dm->JEDtlGLNameList, QStringLiteral("Accounts Payable\r\nCash"));
        // The side without an amount gives a line with a single blank, unlike the empty line in
        // the commission list.
        QCOMPARE(dm->JEDtlDebitList, QStringLiteral("1,234,567.89\r\n "));
        QCOMPARE(dm->JEDtlCreditList, QStringLiteral(" \r\n1,234,567.89"));
        const QString blanks = QStringLiteral(" ");
        // The entry's own remarks come first, then a line for each detail: account, branch, text
        // and amount. The detail without remarks shows the account's name, and the other shows its
        // remark, "Bank", instead of "Cash". The debit starts after 34 characters and the credit
        // after 46, which is the width of 1,234,567.89 further on, so the amounts stand in two
        // columns.
        QCOMPARE(dm->JEList, QStringLiteral("Check run\r\n") + QStringLiteral("2000") + blanks.repeated(5) + QStringLiteral("4") +
                                 blanks.repeated(4) + QStringLiteral("Accounts Payable") + blanks.repeated(4) +
                                 QStringLiteral("1,234,567.89") + QStringLiteral("\r\n1000") + blanks.repeated(5) +
                                 QStringLiteral("4") + blanks.repeated(4) + QStringLiteral("Bank") + blanks.repeated(28) +
                                 QStringLiteral("1,234,567.89"));
        // The amount in words carries a tail of forty blank-and-star pairs, which is part of the
        // field's value and so has to be matched too.
        QCOMPARE(dm->FieldValue(1), QStringLiteral("One Million Two Hundred Thirty Four Thousand Five Hundred Sixty Seven "
                                                   "and 89/100's ") + QStringLiteral(" *").repeated(40));
        QCOMPARE(dm->FieldValue(2), QStringLiteral("1,234,567.89"));
        QCOMPARE(dm->FieldValue(8), QStringLiteral("Acme Tours\r\n12 Harbor Rd\r\nSuite 4\r\nPortland OR 97201 USA"));
        QCOMPARE(dm->FieldValue(9), QStringLiteral("Acme Tours"));
        QCOMPARE(dm->FieldValue(10), QStringLiteral("June rent"));
        // Field 19 is the cents alone. Field 23 is a digit word: in 1,234,567 the one 4 stands in
        // the thousands.
        QCOMPARE(dm->FieldValue(19), QStringLiteral("89"));
        QCOMPARE(dm->FieldValue(23), QStringLiteral("Four"));
        QCOMPARE(dm->FieldValue(28), QStringLiteral("12 Harbor Rd\r\nSuite 4"));
        // A number that belongs to no field gives an empty text and no error.
        QCOMPARE(dm->FieldValue(99), QString());
        QString value = QStringLiteral("kept");
        // A text without a number in brackets leaves the value as it was. With one, the value is
        // replaced whatever words stand before the bracket, and a bracket that holds something
        // other than a number raises.
        dm->ProcessField(QStringLiteral("no kind"), value);
        QCOMPARE(value, QStringLiteral("kept"));
        dm->ProcessField(QStringLiteral("Payee Name [9]"), value);
        QCOMPARE(value, QStringLiteral("Acme Tours"));
        QVERIFY(!RaisedText([&] { dm->ProcessField(QStringLiteral("[x]"), value); }).isEmpty());
    }

    // Raw printing of three checks numbered from 1001, two copies each:
    // the golden bytes, numbers written back one check at a time, and the
    // next run starting after the bank's last number.
    void rawRun_data() { EngineRows(); }
    void rawRun()
    {
        QFETCH(TSqlEngine, engine);
        const QList<qint64> p = SaveChecks(engine, {{{"Amount", -10000}}, {{"Amount", -150000000}}, {{"Amount", -100005}}});
        TSetupSession s(Db(engine), 1);
        auto dm = Checks(s, {false, 1001});
        dm->RunQuery();
        TCheckWriterRepRaw raw;
        raw.CheckHeight = TCheckWriterRepRaw::LinesForLength(3.5);
        // A path as the printer sends the raw output to that file, where it can be read back.
        raw.CheckPrinter = m_dir.filePath(QStringLiteral("checks.prn"));
        Layout(raw.SectionDesigner1());
        TCheckWriterRun run(*dm);
        run.StartCheckNo = 1001;
        run.Copies = 2;
        QStringList numberedBefore;
        // Called before each check, this notes which numbers the table holds at that moment.
        // Returning true lets the run go on.
        run.Progress = [&](const QString &) {
            numberedBefore << m_f.Dbs.Texts(engine, QStringLiteral("select CheckNo from Payment where CheckNo is not null "
                                                                   "order by PaymentNo"));
            return true;
        };
        QCOMPARE(run.PrintRaw(raw), 3);
        // Nothing is numbered before the first check, 1001 is there before the second, and 1001
        // and 1002 before the third: each number is written once its check is out and before the
        // next begins.
        QCOMPARE(numberedBefore, (QStringList{"", "1001", "1001,1002"}));
        QCOMPARE(m_f.Dbs.Texts(engine, QStringLiteral("select CheckNo from Payment order by PaymentNo")),
                 QStringLiteral("1001,1002,1003"));
        const QByteArray bytes = Read(raw.CheckPrinter);
        const QList<QByteArray> lines = bytes.split('\n');
        // Three checks of two copies with 21 lines each are 126 line ends. Splitting on them gives
        // one piece more, the empty rest after the last.
        QCOMPARE(lines.size(), 3 * 2 * 21 + 1);
        QVERIFY(lines.last().isEmpty());
        for (int i = 0; i < lines.size() - 1; ++i) {
            QVERIFY(lines.at(i).endsWith('\r'));
            // 80 characters and the carriage return that split leaves on the line.
            QVERIFY(lines.at(i).size() <= 81);
        }
        // Steps over 21 line ends, so block becomes the length in bytes of the first copy of the
        // first check. The same number of bytes after it has to be an identical second copy.
        qsizetype block = 0;
        for (int i = 0; i < 21; ++i)
            block = bytes.indexOf("\r\n", block) + 2;
        QCOMPARE(bytes.mid(0, block), bytes.mid(block, block));
        Golden(bytes, QStringLiteral("CheckWriter.raw"));

        // Prepared before the new payment is saved, but run after it. The three printed checks
        // have numbers by now and are not taken again, so one row is left.
        auto again = Checks(s, {false, 1004});
        SaveChecks(engine, {{}});
        again->RunQuery();
        QCOMPARE(again->GetMainQueryDataset()->RecordCount(), 1);
        Q_UNUSED(p);
    }

    // "No" to the first-check question: all copies of the first check are
    // out, nothing more, and it keeps no number; the file is closed.
    void pauseNo_data() { EngineRows(); }
    void pauseNo()
    {
        QFETCH(TSqlEngine, engine);
        SaveChecks(engine, {{}, {}});
        TSetupSession s(Db(engine), 1);
        auto dm = Checks(s, {false, 2001});
        dm->RunQuery();
        const QString file = m_dir.filePath(QStringLiteral("pause.prn"));
        QString asked;
        {
            // The raw printer lives in this block alone, so it is destroyed, and its file closed,
            // before the file is read below.
            TCheckWriterRepRaw raw;
            raw.CheckHeight = 18;
            raw.CheckPrinter = file;
            Layout(raw.SectionDesigner1());
            TCheckWriterRun run(*dm);
            run.StartCheckNo = 2001;
            run.Copies = 3;
            run.PauseAfterFirst = true;
            // Keeps the question for the comparison below and answers no, which makes PrintRaw
            // raise instead of returning a count.
            run.ConfirmFirstCheck = [&](const QString &Q) {
                asked = Q;
                return false;
            };
            QCOMPARE(RaisedText([&] { run.PrintRaw(raw); }), QStringLiteral("Check Printing Cancelled"));
        }
        QCOMPARE(asked, QStringLiteral("Did The First Check Print Correctly?"));
        // Three copies of 18 lines make 54 line ends, all from the first check; any part of the
        // second would add to them.
        QCOMPARE(Read(file).count("\r\n"), 3 * 18);
        // count(CheckNo) leaves out nulls, so 0 means that no payment was numbered, not that there
        // are no payments.
        QCOMPARE(m_f.Dbs.Texts(engine, QStringLiteral("select count(CheckNo) from Payment")), QStringLiteral("0"));
    }

    // Placing items: columns and lines from pixels at the screen's
    // resolution, halves to the even number; items at the edge, above or
    // below the check print nothing; lines are emptied for each check.
    void placing_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // Left 25 is 2.5 columns and goes to the even 2, so one blank stands before the text. Top
        // 25 is 1.5 lines and goes to the even 2, the second line.
        QTest::newRow("column and line halves to even")
            << 25 << 25 << 100 << 17 << "abc" << QStringList{"", " abc", "", ""};
        // Left 35 is 3.5 and goes up to 4, which leaves three blanks; top 75 is 4.5 and goes down
        // to 4, the last line. Plain rounding up would put the text on a fifth line, off the
        // check.
        QTest::newRow("other halves to even")
            << 35 << 75 << 100 << 17 << "abc" << QStringList{"", "", "", "   abc"};
        // Width 30 is three columns, so three of the six letters are left. Left 100 is column 10,
        // which puts nine blanks in front.
        QTest::newRow("width in characters") << 100 << 17 << 30 << 17 << "abcdef" << QStringList{"         abc", "", "", ""};
        // Left 4 is 0.4 and rounds to column 0, before the first one, so the item is dropped whole
        // and not moved to the edge.
        QTest::newRow("at the edge") << 4 << 17 << 100 << 17 << "abc" << QStringList{"", "", "", ""};
        // Height 33 is 1.98 lines, so there is room for two and the third text line is cut. A bare
        // line feed ends a line just as a carriage return with line feed does.
        QTest::newRow("two lines of three")
            << 10 << 17 << 200 << 33 << "one\r\ntwo\nthree" << QStringList{"one", "two", "", ""};
        QTest::newRow("trailing line end dropped") << 10 << 17 << 200 << 17 << "one\r\n" << QStringList{"one", "", "", ""};
        // The string is written in two pieces because C++ would otherwise read the b and c after
        // the \x escapes as further hex digits.
        QTest::newRow("control characters blank") << 10 << 17 << 200 << 17 << QStringLiteral("a\x01" "b\x1b" "c")
                                                  << QStringList{"a b c", "", "", ""};
        QTest::newRow("below the check") << 10 << 100 << 200 << 17 << "x" << QStringList{"", "", "", ""};
        // The output is Latin-1: ó and é have a code there and stay, while Ł and ź have none and
        // become question marks.
        QTest::newRow("non-latin becomes ?") << 10 << 17 << 200 << 17 << QStringLiteral("Łódź é") << QStringList{QStringLiteral("?ód? é"), "", "", ""};
    }
    void placing()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // The fixed resolution makes the expected columns and lines the same on any screen.
        TCheckWriterRepRaw raw(100, 100);
        raw.CheckHeight = 4;
        TSectionDesigner &d = raw.SectionDesigner1();
        auto *item = dynamic_cast<TSDText *>(d.AddControl(TScaleType::stInches, TChildControl::ctText, 0, 0, 1, 1));
        QVERIFY(item);
        item->SetOriginalText(text);
        // These bounds are in pixels and replace the inches given when the item was added.
        item->SetBounds(left, top, width, height);
        raw.InitCheck();
        QStringList got;
        for (const QByteArray &l : raw.CheckBuffer())
            got << QString::fromLatin1(l);
        QCOMPARE(got, expected);
        // A second check starts from an empty page.
        item->SetOriginalText(QString());
        raw.InitCheck();
        for (const QByteArray &l : raw.CheckBuffer())
            QVERIFY(l.isEmpty());
    }

    // "LPT1"/"lpt2:" go to their device paths from the machine settings.
    void port_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("port");
        // Neither case nor a trailing colon matters: both rows have to find the settings entry
        // named in plain capitals.
        QTest::newRow("lpt1:") << "lpt1:" << "LPT1";
        QTest::newRow("LPT2") << "LPT2" << "LPT2";
    }
    void port()
    {
        QFETCH(QString, printer);
        QFETCH(QString, port);
        const QString device = m_dir.filePath(port + QStringLiteral(".dev"));
        {
            // In a block of its own, so the settings object is gone before PortDevice looks the
            // entry up. The device it names is an ordinary file in m_dir, which takes the output.
            auto settings = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
            settings->setValue(RegistryStore::KeyPath(QStringLiteral("\\Software\\VESKO\\Ports")) + QLatin1Char('/') + port,
                               device);
        }
        QCOMPARE(TCheckWriterRepRaw::PortDevice(printer), device);
        // LPT3 has no entry in the settings, so it has no device path.
        QCOMPARE(TCheckWriterRepRaw::PortDevice(QStringLiteral("LPT3")), QString());
        TCheckWriterRepRaw raw(100, 100);
        raw.CheckHeight = 2;
        raw.CheckPrinter = printer;
        // InitPrinting settles where the output goes. PrintDirect is then true, because the port
        // has a device and no spooler job is needed.
        raw.InitPrinting();
        QVERIFY(raw.PrintDirect());
        raw.InitCheck();
        raw.PrintCheck();
        raw.DonePrinting();
        // There are no items on the check, so its two lines are two bare line ends.
        QCOMPARE(Read(device), QByteArray("\r\n\r\n"));
    }

    // Any other printer gets one raw job named "Check Printing" for the run,
    // the printer's name passed as one argument.
    void spooler()
    {
        const QString script = m_dir.filePath(QStringLiteral("lp.sh"));
        const QString out = m_dir.filePath(QStringLiteral("job"));
        {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The script writes each argument with a bar after it to job.args and its input to
            // job. A printer name broken up at its blanks would show as extra bars.
            f.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1.args'\ncat > '%1'\n").arg(out).toUtf8());
        }
        // Without the execute right the script couldn't be started as a program.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TCheckWriterRepRaw raw(100, 100);
        raw.SpoolerProgram = script;
        raw.CheckHeight = 1;
        raw.CheckPrinter = QStringLiteral("Front desk; rm -rf x");
        raw.InitPrinting();
        QVERIFY(!raw.PrintDirect());
        // One InitCheck serves both prints, so the same page goes out twice within one
        // InitPrinting and DonePrinting.
        raw.InitCheck();
        raw.PrintCheck();
        raw.PrintCheck();
        raw.DonePrinting();
        // The script overwrites its output each time it starts, so two line ends from two one-line
        // checks show that both went through a single job.
        QCOMPARE(Read(out), QByteArray("\r\n\r\n"));
        QCOMPARE(Read(out + QStringLiteral(".args")),
                 QByteArray("-d|Front desk; rm -rf x|-o|raw|-t|Check Printing|"));
        // A spooler that can't be started has to raise in InitPrinting, before any check is handed
        // to it.
        raw.SpoolerProgram = m_dir.filePath(QStringLiteral("no-such-spooler"));
        QCOMPARE(RaisedText([&] { raw.InitPrinting(); }), QStringLiteral("StartRawPrintJob Failed"));
    }

    // Graphic checks: one page per check and copy, read back from the PDF;
    // a preview numbers the checks it shows but writes no number back.
    void graphic_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("preview");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "print")) << e << false;
            QTest::newRow(qPrintable(n + "preview")) << e << true;
        }
    }
    void graphic()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, preview);
        SaveChecks(engine, {{{"Amount", -2500}}, {{"Amount", -7500}}});
        TSetupSession s(Db(engine), 1);
        auto dm = Checks(s, {false, 3001});
        dm->RunQuery();
        TrmCheckWriter report;
        // PDF output gives files whose pages can be counted and read back as text.
        report.SetOutputFormat(TReportOutputFormat::ofPDF);
        report.CheckHeightInch = 3.5;
        Layout(report.ReportHeader());
        TCheckWriterRun run(*dm);
        run.StartCheckNo = 3001;
        run.Copies = 2;
        // The result counts checks, not pages: 2 for the print as well, although that makes four
        // pages.
        QCOMPARE(run.PrintGraphic(report, preview), 2);
        // A preview: each check a document of its own, one copy.
        const QList<QStringList> documents = preview ? QList<QStringList>{{"3001"}, {"3002"}}
                                                     : QList<QStringList>{{"3001", "3001", "3002", "3002"}};
        // The print puts everything in one document, with the copies of a check next to each
        // other. The preview makes two documents of one page, although Copies is 2.
        QCOMPARE(report.Documents.size(), documents.size());
        QCOMPARE(run.Shown.size(), preview ? 2 : 0);
        for (int d = 0; d < documents.size(); ++d) {
            const QStringList pages = PdfPages(report.Documents.at(d));
            QCOMPARE(pages.size(), documents.at(d).size());
            for (int i = 0; i < pages.size(); ++i) {
                QVERIFY2(pages.at(i).contains(documents.at(d).at(i)), qPrintable(pages.at(i)));
                QVERIFY(pages.at(i).contains(QStringLiteral("Acme Tours")));
            }
            // The run lists a previewed check in Shown with its file and number, in the same order
            // as the report's documents.
            if (preview) {
                QCOMPARE(run.Shown.at(d).File, report.Documents.at(d));
                QCOMPARE(run.Shown.at(d).CheckNo, documents.at(d).first());
            }
            QFile::remove(report.Documents.at(d));
        }
        // A preview prints its numbers on the pages but must leave the payments unnumbered, so the
        // same checks can still be printed afterwards.
        QCOMPARE(m_f.Dbs.Texts(engine, QStringLiteral("select CheckNo from Payment where CheckNo is not null order by PaymentNo")),
                 preview ? QString() : QStringLiteral("3001,3002"));
    }

    // Graphic pause: the first check is its own document before the
    // question; No stops the run there.
    void graphicPauseNo_data() { EngineRows(); }
    void graphicPauseNo()
    {
        QFETCH(TSqlEngine, engine);
        SaveChecks(engine, {{}, {}});
        TSetupSession s(Db(engine), 1);
        auto dm = Checks(s, {false, 4001});
        dm->RunQuery();
        TrmCheckWriter report;
        report.SetOutputFormat(TReportOutputFormat::ofPDF);
        Layout(report.ReportHeader());
        TCheckWriterRun run(*dm);
        run.StartCheckNo = 4001;
        run.Copies = 2;
        run.PauseAfterFirst = true;
        run.ConfirmFirstCheck = [](const QString &) { return false; };
        QCOMPARE(RaisedText([&] { run.PrintGraphic(report, false); }), QStringLiteral("Check Printing Cancelled"));
        // Just the first check was made, and its document has one page for each of the two copies.
        // The second check would have needed another document.
        QCOMPARE(report.Documents.size(), 1);
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(report.Documents.first());
        QVERIFY(doc);
        QCOMPARE(doc->numPages(), 2);
        // Releases the document before the file it was read from is removed.
        doc.reset();
        QFile::remove(report.Documents.first());
        QCOMPARE(m_f.Dbs.Texts(engine, QStringLiteral("select count(CheckNo) from Payment")), QStringLiteral("0"));
    }

    void rawPrinterName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The text before the last " on " is the printer, in capitals, so a name may hold that
        // word itself. A bare port is put in capitals as it stands.
        QTest::newRow("printer on port") << "Epson LQ on LPT1:" << "EPSON LQ";
        QTest::newRow("port") << "lpt2" << "LPT2";
        QTest::newRow("last on") << "Front on desk on LPT1:" << "FRONT ON DESK";
        // A path is left alone, because on a file system that tells capitals apart a changed name
        // would be another file.
        QTest::newRow("a path keeps its case") << "/var/spool/Checks.prn" << "/var/spool/Checks.prn";
    }
    void rawPrinterName()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TfmCheckWriterDlg::RawPrinterName(text), expected);
    }

    // A graphic preview from the dialog's Preview button shows a processing
    // window naming each check; its Cancel ends the run before the next
    // check: nothing is shown and no count is reported.
    void graphicCancelled_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("cancel");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "run to the end")) << e << false;
            QTest::newRow(qPrintable(n + "cancelled at the first check")) << e << true;
        }
    }
    void graphicCancelled()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, cancel);
        // Clears layouts that other tests have left, so the one added next is the only one the
        // dialog can pick.
        m_f.Dbs.Exec(engine, QStringLiteral("delete from CheckWriterSetup"));
        TGlobalLookupLists::Instance().AllowedBankList = QStringLiteral("*");
        AddStockLayout(engine);
        SaveChecks(engine, {{}, {}});
        TSetupSession s(Db(engine), 1);
        // The dialog gets no connection from its caller and uses this process-wide one. It is set
        // back to null below, while the session it belongs to is still there.
        TDMAppServerClient::SetProcessConnection(s.Connection.get());
        QString finished;
        QStringList opened;
        const auto savedFinished = TfmCheckWriterDlg::ShowFinished;
        const auto savedOpen = TfmBaseReportDlg::OpenFile;
        // Both hooks are caught in variables, so no message box waits for an answer and no opened
        // file goes unnoticed. The saved ones are put back before the comparisons, because a
        // failing comparison leaves the test at once.
        TfmCheckWriterDlg::ShowFinished = [&](QWidget *, const QString &M) { finished = M; };
        TfmBaseReportDlg::OpenFile = [&](const QString &F) { opened << F; };
        // The bank list as a login leaves it: number, remarks, currency, rate, G/L branch, active, name.
        const QStringList savedBanks = TGlobalLookupLists::Instance().BankList;
        TGlobalLookupLists::Instance().BankList = {QStringLiteral("1\tChecking\tUSD\t1\t\tY\tFirst Bank")};
        auto restoreBanks = qScopeGuard([&] { TGlobalLookupLists::Instance().BankList = savedBanks; });
        QString raised;
        {
            // Report 87 is the check writer, as the cast below confirms. The block destroys the
            // dialog before its results are looked at.
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(87, nullptr, false);
            auto *dlg = dynamic_cast<TfmCheckWriterDlg *>(created.get());
            QVERIFY(dlg);
            dlg->EditBankNo->SetBankNo(1);
            QCOMPARE(dlg->EditBankNo->BankNo(), qint64(1));
            // Index 1 is the mode that numbers unnumbered checks; index 0 is for checks numbered
            // beforehand and needs an ending number too.
            dlg->ComboBoxPrint->setCurrentIndex(1);
            dlg->EditStartCheckNo->SetValue(5001);
            // Cancel is pressed as soon as the run's own window names the first
            // check: the window lets events through whenever it names one.
            QTimer watch;
            // The click on Preview returns only when the run is over, so Cancel has to be pressed
            // from inside it. The timer does that when the processing window lets events through,
            // and stops itself after one press.
            QObject::connect(&watch, &QTimer::timeout, [&watch] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *p = qobject_cast<TfmReportProcessingDlg *>(w); p && p->isVisible())
                        for (const QLabel *l : p->findChildren<QLabel *>())
                            if (l->text().startsWith(QLatin1String("5001 "))) {
                                p->Button1->click();
                                watch.stop();
                                return;
                            }
            });
            if (cancel)
                watch.start(0);
            try {
                // An exception is kept as text here, so that the hooks and the connection are put
                // back first and the test fails at the comparison.
                dlg->btnPreview->click();
            } catch (const Exception &E) {
                raised = E.Message();
            }
        }
        TfmCheckWriterDlg::ShowFinished = savedFinished;
        TfmBaseReportDlg::OpenFile = savedOpen;
        TDMAppServerClient::SetProcessConnection(nullptr);
        QCOMPARE(raised, QString());
        // The message comes from a finished run alone, and a cancelled one is not an error either,
        // as the empty text above shows.
        QCOMPARE(finished, cancel ? QString() : QStringLiteral("2 Check(s) Printed"));
        QCOMPARE(opened.size(), 0);
        // The preview window outlives the dialog destroyed above, so the test deletes it. After a
        // cancelled run this is null, and deleting null does nothing.
        TfmRPPPreviewMultiPDF *window = Shown<TfmRPPPreviewMultiPDF>();
        QCOMPARE(window ? window->ReportComboBox->count() : 0, cancel ? 0 : 2);
        delete window;
    }

    // The Check Writer item of the main menu opens the window. A preview
    // lists each check as a document of its own, named by its number with
    // its payee; Print is open only once a check printer is chosen and the
    // checks go to that printer, the program's own printer given back after
    // each run; choosing another printer sends the next run there.
    void fromTheMenu_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("preview");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "preview, a document per check")) << e << true;
            QTest::newRow(qPrintable(n + "print on the chosen check printers")) << e << false;
        }
    }
    void fromTheMenu()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, preview);
        m_f.Dbs.Exec(engine, QStringLiteral("delete from CheckWriterSetup"));
        TGlobalLookupLists::Instance().AllowedBankList = QStringLiteral("*");
        AddStockLayout(engine);
        SaveChecks(engine, {{}, {}});
        TSetupSession s(Db(engine), 1);
        TDMAppServerClient::SetProcessConnection(s.Connection.get());
        const QStringList savedBanks = TGlobalLookupLists::Instance().BankList;
        TGlobalLookupLists::Instance().BankList = {QStringLiteral("1\tChecking\tUSD\t1\t\tY\tFirst Bank")};
        // The system's printers: the program's own prints to office.pdf, a
        // printer chosen by name prints to "<name>.pdf".
        QTemporaryDir dir;
        const QString office = dir.filePath(QStringLiteral("office.pdf"));
        // This is the printer object the whole program shares, not a copy. Pointing it at
        // office.pdf lets the test see later whether anything was printed there and whether a run
        // gave it back unchanged.
        QPrinter &printer = TPrintRenderEngine::CurrentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(office);
        QStringList selected;
        const auto savedNames = TPrinterDefDlg::PrinterNames;
        const auto savedSelect = TPrinterSelection::Select;
        const auto savedAvailable = TfmBaseReportDlg::PrinterAvailable;
        const auto savedFinished = TfmCheckWriterDlg::ShowFinished;
        TPrinterDefDlg::PrinterNames = [] { return QStringList{"Office", "Checks A", "Checks B"}; };
        // Records each choice and turns the printer it is given into a PDF writer. The number of
        // names in selected therefore tells how many times a printer was chosen.
        TPrinterSelection::Select = [&](QPrinter &P, const QString &Name) {
            selected << Name;
            P.setOutputFormat(QPrinter::PdfFormat);
            P.setOutputFileName(dir.filePath(Name + QStringLiteral(".pdf")));
        };
        TfmBaseReportDlg::PrinterAvailable = [] { return true; };
        QStringList finished;
        TfmCheckWriterDlg::ShowFinished = [&](QWidget *, const QString &M) { finished << M; };
        // A guard, because the preview rows return early and a failed check returns too. It is
        // declared before the main window and so runs after that is destroyed, but before the
        // session and the lists the hooks write to are gone.
        auto restore = qScopeGuard([&] {
            TPrinterDefDlg::PrinterNames = savedNames;
            TPrinterSelection::Select = savedSelect;
            TfmBaseReportDlg::PrinterAvailable = savedAvailable;
            TfmCheckWriterDlg::ShowFinished = savedFinished;
            TGlobalLookupLists::Instance().BankList = savedBanks;
            TDMAppServerClient::SetProcessConnection(nullptr);
            // A window may take others with it: each is asked for once it is gone.
            QList<QPointer<QWidget>> left;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<TfmCheckWriterDlg *>(w) || qobject_cast<TfmRPPPreviewMultiPDF *>(w))
                    left << w;
            // A QPointer becomes null when its window is deleted along with another one, so no
            // window is deleted twice.
            for (const QPointer<QWidget> &w : std::as_const(left))
                delete w.data();
        });

        TSessionVariables &v = TSessionVariables::Current();
        v.Clear();
        v.LoginName = QStringLiteral("JANE");
        v.AliasName = QStringLiteral("VESKO");
        // The levels have to be set before ApplyMenuPermissions is called, because the menu items
        // are opened according to them.
        v.InvoicePermissionLevel = v.PaymentPermissionLevel = v.ProfilePermissionLevel = v.GLPermissionLevel = 2;
        v.CountryVersionNo = 1;
        TMainForm main;
        main.UserAuthorization = [] { return 0; };
        main.ApplyMenuPermissions();
        auto *item = main.findChild<QAction *>(QStringLiteral("CheckWriter1"));
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        item->trigger();
        // The menu item creates and shows the dialog itself, so the test has to look for it among
        // the open windows.
        auto *dlg = Shown<TfmCheckWriterDlg>();
        QVERIFY(dlg);
        // One entry for each name given by the PrinterNames hook above.
        QCOMPARE(dlg->cbCheckPrinter->count(), 3);
        dlg->EditBankNo->SetBankNo(1);
        dlg->ComboBoxPrint->setCurrentIndex(1);
        dlg->EditStartCheckNo->SetValue(6001);

        if (preview) {
            dlg->btnPreview->click();
            auto *window = Shown<TfmRPPPreviewMultiPDF>();
            QVERIFY(window);
            QCOMPARE(window->ReportComboBox->count(), 2);
            for (int i = 0; i < 2; ++i) {
                const QString no = QString::number(6001 + i);
                // Column 7 is the check number, 3 the payee and 1 the path of the PDF. Column 3
                // reads "Vendor" and not "Acme Tours", the PayeeName set in initTestCase and
                // printed on the check.
                QCOMPARE(window->ReportField(i, 7), no);
                QCOMPARE(window->ReportField(i, 3), QStringLiteral("Vendor"));
                const QStringList pages = PdfPages(window->ReportField(i, 1));
                QCOMPARE(pages.size(), 1);
                QVERIFY2(pages.first().contains(no), qPrintable(pages.first()));
            }
            // A preview gives the same message as a print, although no printer was chosen and no
            // payment was numbered.
            QCOMPARE(finished, QStringList{"2 Check(s) Printed"});
            QVERIFY(selected.isEmpty());
            QCOMPARE(m_f.Dbs.Texts(engine, QStringLiteral("select count(CheckNo) from Payment")), QStringLiteral("0"));
            return;
        }

        // No check printer chosen yet: nothing to print on.
        QVERIFY(!dlg->btnPrint->isEnabled());
        dlg->cbCheckPrinter->setCurrentIndex(dlg->cbCheckPrinter->findText(QStringLiteral("Checks A")));
        QVERIFY(dlg->btnPrint->isEnabled());
        dlg->btnPrint->click();
        // One choice of printer covers the whole run: two checks, one name.
        QCOMPARE(selected, QStringList{"Checks A"});
        QStringList pages = PdfPages(dir.filePath(QStringLiteral("Checks A.pdf")));
        QCOMPARE(pages.size(), 2);
        QVERIFY2(pages.at(0).contains(QStringLiteral("6001")), qPrintable(pages.at(0)));
        QVERIFY2(pages.at(1).contains(QStringLiteral("6002")), qPrintable(pages.at(1)));
        // The shared printer points at its own file again, and that file was never written, so no
        // page went to the office printer by mistake.
        QCOMPARE(printer.outputFileName(), office);
        QVERIFY(!QFile::exists(office));
        QCOMPARE(m_f.Dbs.Texts(engine, QStringLiteral("select CheckNo from Payment order by PaymentNo")),
                 QStringLiteral("6001,6002"));
        QVERIFY(dlg->btnPrint->isEnabled());

        // The next run on another printer.
        SaveChecks(engine, {{}});
        dlg->cbCheckPrinter->setCurrentIndex(dlg->cbCheckPrinter->findText(QStringLiteral("Checks B")));
        dlg->EditStartCheckNo->SetValue(6003);
        dlg->btnPrint->click();
        QCOMPARE(selected, (QStringList{"Checks A", "Checks B"}));
        pages = PdfPages(dir.filePath(QStringLiteral("Checks B.pdf")));
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pages.at(0).contains(QStringLiteral("6003")), qPrintable(pages.at(0)));
        // The first printer's file still has its two pages, so the second run didn't print there
        // again.
        QCOMPARE(PdfPages(dir.filePath(QStringLiteral("Checks A.pdf"))).size(), 2);
        QCOMPARE(printer.outputFileName(), office);
        QCOMPARE(finished, (QStringList{"2 Check(s) Printed", "1 Check(s) Printed"}));
        // A typed name that is no printer of the list closes Print again.
        dlg->cbCheckPrinter->setEditText(QStringLiteral("Nowhere"));
        QVERIFY(!dlg->btnPrint->isEnabled());
    }

    // Continuous feed on a printer queue: each check with its copies is a job of its own,
    // in the queue before the first-check question; a job the queue refuses stops the run
    // before that check keeps its number, so later payments take none.
    void queuedChecks_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("refused");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "paused after the first")) << e << false;
            QTest::newRow(qPrintable(n + "second job refused")) << e << true;
        }
    }
    void queuedChecks()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, refused);
        m_f.Dbs.Exec(engine, QStringLiteral("delete from CheckWriterSetup"));
        TGlobalLookupLists::Instance().AllowedBankList = QStringLiteral("*");
        TSetupSession s(Db(engine), 1);
        TDMAppServerClient::SetProcessConnection(s.Connection.get());
        AddStockLayout(engine);
        SaveChecks(engine, {{}, {}});
        // The queue: "lp" first on the path, keeping each job it takes as <n>.done and
        // refusing, when asked to, every job after the first.
        QTemporaryDir bin, jobs;
        {
            // The script has to be called lp, the name under which the spooler is looked up on the
            // path.
            QFile f(bin.filePath(QStringLiteral("lp")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // n is the number of files already in the folder, so the first job becomes 0.done. A
            // job is written as .part and renamed when it is complete, so a .done file is a whole
            // job. The last line sets the exit status: with a limit of 1, job 0 succeeds and job 1
            // reports failure, although its file is kept.
            f.write(QStringLiteral("#!/bin/sh\nn=$(ls '%1' | wc -l)\ncat > '%1/'$n'.part' && mv '%1/'$n'.part' '%1/'$n'.done'\n"
                                   "[ \"$n\" -lt %2 ]\n")
                        .arg(jobs.path())
                        .arg(refused ? 1 : 99)
                        .toUtf8());
        }
        QFile::setPermissions(bin.filePath(QStringLiteral("lp")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // The folder goes in front of the old path and doesn't replace it, since the script still
        // needs ls, wc, cat and mv from there.
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
        const auto savedConfirm = TfmCheckWriterDlg::ConfirmFirstCheck;
        const auto savedFinished = TfmCheckWriterDlg::ShowFinished;
        QStringList queuedWhenAsked;
        // Notes the finished jobs at the moment of the question, then answers yes so that the run
        // goes on to the second check.
        TfmCheckWriterDlg::ConfirmFirstCheck = [&](QWidget *, const QString &) {
            queuedWhenAsked = QDir(jobs.path()).entryList({QStringLiteral("*.done")}, QDir::Files, QDir::Name);
            return true;
        };
        QString finished;
        TfmCheckWriterDlg::ShowFinished = [&](QWidget *, const QString &M) { finished = M; };
        auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            TfmCheckWriterDlg::ConfirmFirstCheck = savedConfirm;
            TfmCheckWriterDlg::ShowFinished = savedFinished;
            TDMAppServerClient::SetProcessConnection(nullptr);
        });
        std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(87, nullptr, false);
        auto *dlg = dynamic_cast<TfmCheckWriterDlg *>(created.get());
        QVERIFY(dlg);
        dlg->ComboBoxPrint->setCurrentIndex(1);
        dlg->EditStartCheckNo->SetValue(5101);
        dlg->NumCheck->setValue(2);
        dlg->ComboBoxPause->setCurrentIndex(0);
        dlg->PrintContFeedCheckBox->setChecked(true);
        dlg->cbCheckPrinter->setEditText(QStringLiteral("Checks A"));
        // Does by hand what the Print button would start: prepare, set the bank, run the query,
        // then print. The bank goes straight into the parameter, because this test doesn't fill
        // the bank list.
        dlg->PrepareQuery();
        dlg->ChecksDM().GetParams().ParamByName(QStringLiteral("BankNo")).SetAsInteger(1);
        dlg->ChecksDM().RunQuery();
        const QString raised = RaisedText([&] { dlg->ExecuteReport(false); });
        // Exactly one job is complete when the question comes: the first check has been sent, and
        // the second is not sent until the answer.
        QCOMPARE(queuedWhenAsked, QStringList{"0.done"});
        // Two copies of an 18-line check in one job make 36 line ends. Copies sent as jobs of
        // their own would leave 18 in this file.
        QCOMPARE(Read(jobs.filePath(QStringLiteral("0.done"))).count("\r\n"), 2 * 18);
        QVERIFY(Read(jobs.filePath(QStringLiteral("0.done"))).contains("5101"));
        if (refused) {
            // The refusal ends the run with an error and without the closing message. 5101 stays
            // with the first check, whose job was taken; the second payment is still unnumbered
            // and can be printed again.
            QCOMPARE(raised, QStringLiteral("PrintRawData Failed"));
            QVERIFY(finished.isEmpty());
            QCOMPARE(m_f.Dbs.Texts(engine, QStringLiteral("select CheckNo from Payment where CheckNo is not null")),
                     QStringLiteral("5101"));
            return;
        }
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        QCOMPARE(finished, QStringLiteral("2 Check(s) Printed"));
        QCOMPARE(QDir(jobs.path()).entryList({QStringLiteral("*.done")}, QDir::Files, QDir::Name),
                 (QStringList{"0.done", "1.done"}));
        QVERIFY(Read(jobs.filePath(QStringLiteral("1.done"))).contains("5102"));
        QCOMPARE(m_f.Dbs.Texts(engine, QStringLiteral("select CheckNo from Payment order by PaymentNo")),
                 QStringLiteral("5101,5102"));
    }

    // Utilities > Setup > Checks on an agency with no check design yet: Add opens the
    // design's editor, Ok keeps it, and the Check Writer then offers it and prints with it.
    void designedThenUsed_data() { EngineRows(); }
    void designedThenUsed()
    {
        using namespace ShellDriver;
        QFETCH(TSqlEngine, engine);
        // Removes the layouts and their items, so that the design typed below is the only one the
        // Check Writer can offer.
        m_f.Dbs.Exec(engine, QStringLiteral("delete from CheckWriterItemLink"));
        m_f.Dbs.Exec(engine, QStringLiteral("delete from CheckWriterSetup"));
        TGlobalLookupLists::Instance().AllowedBankList = QStringLiteral("*");
        SaveChecks(engine, {{}});
        TSetupSession s(Db(engine), 1);
        TDMAppServerClient::SetProcessConnection(s.Connection.get());
        const QStringList savedBanks = TGlobalLookupLists::Instance().BankList;
        TGlobalLookupLists::Instance().BankList = {QStringLiteral("1\tChecking\tUSD\t1\t\tY\tFirst Bank")};
        const auto savedFinished = TfmCheckWriterDlg::ShowFinished;
        QStringList finished;
        TfmCheckWriterDlg::ShowFinished = [&](QWidget *, const QString &M) { finished << M; };
        // Covers a failed check at any point below. It runs after the main window is destroyed and
        // while the session is still there, so the connection is cleared in time.
        auto restore = qScopeGuard([&] {
            TfmCheckWriterDlg::ShowFinished = savedFinished;
            TGlobalLookupLists::Instance().BankList = savedBanks;
            TDMAppServerClient::SetProcessConnection(nullptr);
            QList<QPointer<QWidget>> left;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<TfmCheckWriterDlg *>(w) || qobject_cast<TfmRPPPreviewMultiPDF *>(w))
                    left << w;
            for (const QPointer<QWidget> &w : std::as_const(left))
                delete w.data();
        });
        TSessionVariables &v = TSessionVariables::Current();
        v.Clear();
        v.LoginName = QStringLiteral("JANE");
        v.AliasName = QStringLiteral("VESKO");
        v.InvoicePermissionLevel = v.PaymentPermissionLevel = v.ProfilePermissionLevel = v.GLPermissionLevel = 2;
        v.CountryVersionNo = 1;
        TMainForm main;
        main.UserAuthorization = [] { return 0; };
        main.ApplyMenuPermissions();

        TModalScript script;
        // The steps are laid down before the menu is triggered, because modal windows hold that
        // call until they close. Each step runs when the window with its name comes up.
        script.Then(QStringLiteral("fmAddModifyCheckWriterSetupDlg"), [&script](QWidget *D) {
            // Queued before AddButton is clicked: that click opens the editor and doesn't return
            // until the editor is closed, so a later step would come too late.
            script.Then(QStringLiteral("fmEditCheckWriterDlg"), [](QWidget *E) {
                Type(E, QStringLiteral("EditCWName"), QStringLiteral("Operating"));
                Type(E, QStringLiteral("EditLength"), QStringLiteral("3.50"));
                Type(E, QStringLiteral("EditWidth"), QStringLiteral("8.50"));
                Click(E, QStringLiteral("Button6"));
            });
            Click(D, QStringLiteral("AddButton"));
            // Reached once the editor is closed again, and closes the list of designs so that
            // TriggerMenu can return.
            Click(D, QStringLiteral("Button1"));
        });
        TriggerMenu(main, QStringLiteral("Checks1"));
        // An unfinished script means that a window didn't come up; the message then tells what was
        // on the screen. Failures inside the steps are collected and checked separately.
        QVERIFY2(script.Done(), qPrintable(OnScreen()));
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures.join('\n')));
        QCOMPARE(m_f.Dbs.Texts(engine, QStringLiteral("select CWName from CheckWriterSetup where Agency_LinkNo=1")),
                 QStringLiteral("Operating"));
        // Compared as a number, so 3.5 and 3.50 count as the same length on any engine.
        QCOMPARE(m_f.Dbs.Texts(engine, QStringLiteral("select CheckLength from CheckWriterSetup where Agency_LinkNo=1"))
                     .toDouble(),
                 3.5);

        TriggerMenu(main, QStringLiteral("CheckWriter1"));
        auto *dlg = Shown<TfmCheckWriterDlg>();
        QVERIFY2(dlg, qPrintable(OnScreen()));
        // The new design is already selected when the window opens, so the test prints with it
        // without choosing.
        QCOMPARE(dlg->ComboBoxCW->currentText(), QStringLiteral("Operating"));
        dlg->EditBankNo->SetBankNo(1);
        dlg->ComboBoxPrint->setCurrentIndex(1);
        dlg->EditStartCheckNo->SetValue(7001);
        dlg->btnPreview->click();
        auto *window = Shown<TfmRPPPreviewMultiPDF>();
        QVERIFY(window);
        QCOMPARE(window->ReportComboBox->count(), 1);
        QCOMPARE(window->ReportField(0, 7), QStringLiteral("7001"));
        QCOMPARE(finished, QStringList{"1 Check(s) Printed"});
    }

    // Report 87 opens the dialog: no layout at all refuses it; the numbers
    // are checked before a run; continuous feed prints the unnumbered
    // checks from the starting number and says how many; opened for one
    // numbered payment the bank and the mode are locked.
    void dialog_data() { EngineRows(); }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        m_f.Dbs.Exec(engine, QStringLiteral("delete from CheckWriterSetup"));
        TGlobalLookupLists::Instance().AllowedBankList = QStringLiteral("*");
        {
            // The other agency has no layout.
            TSetupSession other(Db(engine), 2);
            // The process connection belongs to agency 2 in this block, so the dialog sees that
            // agency's layouts. It is replaced right after the block, since this session ends
            // there.
            TDMAppServerClient::SetProcessConnection(other.Connection.get());
            std::unique_ptr<TfmBaseReportDlg> none = TReportDialogs::Create(87, nullptr, false);
            auto *dlg = dynamic_cast<TfmCheckWriterDlg *>(none.get());
            QVERIFY(dlg);
            // The dialog can be created without a layout; it is Validate that refuses to go on.
            QCOMPARE(RaisedText([&] { dlg->Validate(); }), QStringLiteral("No Checks Defined"));
        }
        TSetupSession s(Db(engine), 1);
        TDMAppServerClient::SetProcessConnection(s.Connection.get());
        AddStockLayout(engine);
        const QList<qint64> p = SaveChecks(engine, {{}, {}});
        {
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(87, nullptr, false);
            auto *dlg = dynamic_cast<TfmCheckWriterDlg *>(created.get());
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("Check Writer"));
            // 5 is the number of the layout added above, already selected as the only one.
            QCOMPARE(dlg->ComboBoxCW->Value(), qint64(5));
            QCOMPARE(dlg->NumCheck->value(), 1);
            // Nothing has been typed yet. Each call of Validate reports one missing value, so the
            // fields are filled one after the other.
            QCOMPARE(RaisedText([&] { dlg->Validate(); }), QStringLiteral("Starting Check Number Is Required"));
            // Mode 0 prints checks numbered beforehand, so a starting number alone isn't enough.
            dlg->ComboBoxPrint->setCurrentIndex(0);
            dlg->EditStartCheckNo->SetValue(5001);
            QCOMPARE(RaisedText([&] { dlg->Validate(); }), QStringLiteral("Ending Check Number Is Required"));
            dlg->ComboBoxPrint->setCurrentIndex(1);
            // In the numbering mode the last number follows from how many checks there are, so the
            // field is locked and Validate no longer asks for it.
            QVERIFY(!dlg->EditEndCheckNo->isEnabled());
            dlg->EditStartCheckNo->SetValue(5001);
            QVERIFY(dlg->Validate());
            dlg->NumCheck->setValue(2);
            dlg->PrintContFeedCheckBox->setChecked(true);
            const QString file = m_dir.filePath(QStringLiteral("dialog.prn"));
            // A path typed in place of a printer keeps its case and sends the raw output to that
            // file.
            dlg->cbCheckPrinter->setEditText(file);
            dlg->PrepareQuery();
            // The bank is set on the parameter directly, since this test doesn't fill the dialog's
            // bank list.
            dlg->ChecksDM().GetParams().ParamByName(QStringLiteral("BankNo")).SetAsInteger(1);
            dlg->ChecksDM().RunQuery();
            QString finished;
            const auto saved = TfmCheckWriterDlg::ShowFinished;
            TfmCheckWriterDlg::ShowFinished = [&](QWidget *, const QString &M) { finished = M; };
            dlg->ExecuteReport(false);
            const QString upper = file;
            TfmCheckWriterDlg::ShowFinished = saved;
            QCOMPARE(finished, QStringLiteral("2 Check(s) Printed"));
            // Two checks in two copies of 18 lines each make 72 line ends.
            QCOMPARE(Read(upper).count("\r\n"), 2 * 2 * 18);
            QVERIFY(Read(upper).contains("5002"));
            QCOMPARE(m_f.Dbs.Texts(engine, QStringLiteral("select CheckNo from Payment order by PaymentNo")),
                     QStringLiteral("5001,5002"));
        }
        {
            // Opens the dialog for the second payment, which the run above numbered 5002. The
            // block relies on that run having finished: without the number the payment wouldn't
            // count as pre-numbered.
            TfmCheckWriterDlg *dlg = TfmCheckWriterDlg::PrintCheck(QString(), p.at(1), 1, 5002, nullptr);
            QVERIFY(dlg);
            QVERIFY(!dlg->EditBankNo->isEnabled());
            QVERIFY(!dlg->ComboBoxPrint->isEnabled());
            QVERIFY(dlg->PreNumbered());
            // One check is a range of one, so its number is both the start and the end.
            QCOMPARE(dlg->EditStartCheckNo->Value(), qint64(5002));
            QCOMPARE(dlg->EditEndCheckNo->Value(), qint64(5002));
            dlg->PrepareQuery();
            dlg->ChecksDM().GetParams().ParamByName(QStringLiteral("BankNo")).SetAsInteger(1);
            dlg->ChecksDM().RunQuery();
            // The payment numbered 5001 is in the same bank but must not come along.
            QCOMPARE(Column(*dlg->ChecksDM().GetMainQueryDataset(), "PaymentNo"), QString::number(p.at(1)));
            dlg->close();
        }
        // Cleared before the session s ends, so that no later test is left with the connection of
        // a session that is gone.
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// The tests open real windows, so they need the full application object and not the one without a
// user interface that the plain tests use.
QTEST_MAIN(tst_CheckWriter)
#include "tst_CheckWriter.moc"
