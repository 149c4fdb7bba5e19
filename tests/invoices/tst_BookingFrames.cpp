/*
 * Drives four entry frames of the booking screen with simulated typing and clicks, and compares
 * what lands in their datasets. Each test opens a session on one engine, makes a new invoice with
 * a booking, binds a frame to one of the invoice module's datasets and reads the rows back as
 * slash-separated text. A handler set once for the whole run gathers the messages of refused input
 * in m_shown, which init() empties before each data row. Where a test gives a frame an invoice
 * type, it does so before Initialize() and SetDataset().
 */
#include "BookingUiFixture.h"

#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "invoices/ui/TFmBookingUDIDFrame.h"
#include "invoices/ui/TfmBookingAgentFrame.h"
#include "invoices/ui/TfmBookingSegmentFrame.h"
#include "invoices/ui/TfmBookingTaxDetailsFrame.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace BookingUiFixture;

// The segment, agent, UDID and tax-detail frames of the booking screen
// offscreen on the invoice client module's rows: segment numbering, dates
// without a time, agent shares of the commission on sales and refunds, and
// the refusals of each frame.
class tst_BookingFrames : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Texts of the refusals since the last init(), in the order they came; a test that expects no
    // refusal checks that this is empty.
    QStringList m_shown;

    // Builds a frame without a parent, so the caller owns it. The frame keeps working on Ds, which
    // belongs to the invoice module, so the module has to be declared before the frame and outlive
    // it. Tests that call SetInvoiceType() build the frame themselves, because that call goes
    // before Initialize().
    template <class T> std::unique_ptr<T> Frame(TClientDataSet &Ds)
    {
        auto f = std::make_unique<T>();
        f->Initialize(nullptr);
        f->SetDataset(&Ds);
        f->resize(800, 500);
        f->show();
        return f;
    }

    // Types the two cities and presses Add; a date or time has to be in the fields before this is
    // called, since the click stores the row. A QVERIFY that fails here leaves this helper and
    // marks the test failed, but does not by itself end the calling test.
    void AddSegment(TfmBookingSegmentFrame &F, const QString &From, const QString &To)
    {
        Type(F.EditDepartCity, From);
        Type(F.EditArrivalCity, To);
        QVERIFY(F.AddButton->isEnabled());
        QTest::mouseClick(F.AddButton, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // The handler writes into this object, so cleanupTestCase() takes it out again before the
        // object goes.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("bookingframes"));
        // The position in this list is the UDID number less one: Department is 1, Cost Centre 2,
        // Project 3. The UDID test counts on these three entries for its drop-down.
        TGlobalDefaults::Instance().UDIDDescList = {QStringLiteral("Department"), QStringLiteral("Cost Centre"),
                                                    QStringLiteral("Project")};
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init()
    {
        // Qt Test calls init() before each data row, not just once per test, so messages of one
        // row cannot show up in the next.
        m_shown.clear();
        TSessionValues::Current().CountryVersionNo = 1;
    }

    // EngineRows() supplies the engine column that the test fetches, so the same steps run once
    // for each row it adds.
    void segmentsNumberedAfterTheLast_data() { EngineRows(); }
    void segmentsNumberedAfterTheLast()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        auto f = Frame<TfmBookingSegmentFrame>(inv->SegmentCDS());
        TClientDataSet &seg = inv->SegmentCDS();
        AddSegment(*f, QStringLiteral("yul"), QStringLiteral("cdg"));
        // The cities are typed in small letters and stored in capitals. The first segment of an
        // empty list gets number 1, and Connection is O though nothing was chosen for it.
        QCOMPARE(Rows(seg, {"DepartCity", "ArriveCity", "IndexNo", "Connection"}), QStringLiteral("YUL/CDG/1/O"));
        AddSegment(*f, QStringLiteral("CDG"), QStringLiteral("FCO"));
        AddSegment(*f, QStringLiteral("FCO"), QStringLiteral("YUL"));
        // The middle one goes; the next one still follows the last.
        f->AddModifyListView->clearSelection();
        // Row 1 is the CDG to FCO segment with number 2. The selection is cleared first so that
        // Delete takes this one row.
        f->AddModifyListView->SelectRow(1);
        QTest::mouseClick(f->DeleteButton, Qt::LeftButton);
        AddSegment(*f, QStringLiteral("YUL"), QStringLiteral("YYZ"));
        // The new number is the last one plus one, 3 + 1 = 4. Counting the rows instead would give
        // 2 + 1 = 3, which the FCO segment already has.
        QCOMPARE(Rows(seg, {"DepartCity", "IndexNo"}), QStringLiteral("YUL/1 FCO/3 YUL/4"));
        // An updated row keeps its number.
        f->AddModifyListView->clearSelection();
        // Selecting the row loads it into the fields, so Update changes the arrival city and
        // leaves the number 1 as it was.
        f->AddModifyListView->SelectRow(0);
        Type(f->EditArrivalCity, QStringLiteral("LHR"));
        QTest::mouseClick(f->UpdateButton, Qt::LeftButton);
        QCOMPARE(Rows(seg, {"ArriveCity", "IndexNo"}), QStringLiteral("LHR/1 YUL/3 YYZ/4"));
        QTest::mouseClick(f->DeleteAllButton, Qt::LeftButton);
        QCOMPARE(seg.RecordCount(), 0);
        // With the list empty there is no last number to follow, so the numbering starts at 1
        // again.
        AddSegment(*f, QStringLiteral("YUL"), QStringLiteral("YVR"));
        QCOMPARE(Rows(seg, {"IndexNo"}), QStringLiteral("1"));
        QVERIFY(m_shown.isEmpty());
    }

    void segmentDateAndTime_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // Typed digits of the departure time without a colon; empty leaves the field blank.
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // A date without a time is stored as midnight of that day and is not refused.
            QTest::newRow(qPrintable(n + QLatin1String(" no time"))) << e << QString() << QStringLiteral("2026-07-01 00:00");
            QTest::newRow(qPrintable(n + QLatin1String(" 09:30"))) << e << QStringLiteral("0930")
                                                                   << QStringLiteral("2026-07-01 09:30");
        }
    }
    void segmentDateAndTime()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, time);
        QFETCH(QString, stored);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        auto f = Frame<TfmBookingSegmentFrame>(inv->SegmentCDS());
        // Date and time go in before AddSegment(), which presses Add at its end and stores
        // whatever the fields hold by then.
        f->EditSDepartDate->SetValue(QDate(2026, 7, 1));
        Type(f->EditDepartTime, time);
        AddSegment(*f, QStringLiteral("YUL"), QStringLiteral("CDG"));
        TClientDataSet &seg = inv->SegmentCDS();
        QCOMPARE(seg.FieldByName(QStringLiteral("DepartDateTime"))->AsDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")),
                 stored);
        // An arrival left blank is stored as null and is not filled from the departure.
        QVERIFY(seg.FieldByName(QStringLiteral("ArriveDateTime"))->IsNull());
        // Read back into the fields.
        f->AddModifyListView->clearSelection();
        f->AddModifyListView->SelectRow(0);
        // The last five characters of the expected text are the time, so 09:30 comes back as
        // typed, while a blank time comes back as 00:00.
        QCOMPARE(f->EditDepartTime->text(), stored.right(5));
        QCOMPARE(f->EditSDepartDate->Value(), QDate(2026, 7, 1));
    }

    void agentShareOfCommission_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoiceType");
        // Amount in hundredths with its stored sign: the same share of 6.18 is kept as 618 on a
        // sale and as -618 on a refund.
        QTest::addColumn<qint64>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + QLatin1String(" sale"))) << e << QStringLiteral("S") << qint64(618);
            QTest::newRow(qPrintable(n + QLatin1String(" refund"))) << e << QStringLiteral("R") << qint64(-618);
        }
    }
    void agentShareOfCommission()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, invoiceType);
        QFETCH(qint64, stored);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, invoiceType);
        // Built by hand and not through Frame(), because the invoice type, which decides the sign
        // of the stored amount, is set ahead of Initialize() and SetDataset().
        auto f = std::make_unique<TfmBookingAgentFrame>();
        f->SetInvoiceType(invoiceType);
        f->Initialize(nullptr);
        f->SetDataset(&inv->AgentBkgCDS());
        f->show();
        // The commission goes in as a positive 12.35 for the refund as well; the frame turns the
        // sign when it stores the row.
        f->SetBookingCommission(1235);
        f->EditAgent->SetProfileNameAndNo(QStringLiteral("Agent One"), 300);
        QVERIFY(f->AddButton->isEnabled());
        // 50.00 % of 12.35 is 6.175: halves go away from zero.
        Commit(f->EditPercent, QStringLiteral("50"));
        // 1235 times 50 % is 617.5 hundredths, rounded to 618. The field shows it positive on both
        // invoice types.
        QCOMPARE(f->EditAmount->Value(), qint64(618));
        QTest::mouseClick(f->AddButton, Qt::LeftButton);
        TClientDataSet &a = inv->AgentBkgCDS();
        QCOMPARE(Rows(a, {"Agent_LinkNo", "Name", "Amount", "Rate", "AgentStatus_LinkCode", "Action_LinkCode"}),
                 QStringLiteral("300/Agent One/%1/5000/I/null").arg(stored));
        // The total is shown without the refund's sign, so both rows expect the same text.
        QCOMPARE(f->DispAgentCommission->text(), QStringLiteral("6.18"));
        QVERIFY(f->AgentBkgChange);
        // Shown positive again; a typed amount drops the rate.
        f->AddModifyListView->clearSelection();
        f->AddModifyListView->SelectRow(0);
        QCOMPARE(f->EditAmount->Value(), qint64(618));
        // Seven units typed by hand no longer match 50 %, so the percent field has to go blank and
        // the stored rate has to become 0.
        Commit(f->EditAmount, QStringLiteral("7.00"));
        QVERIFY(f->EditPercent->IsBlank());
        f->ButtonOutside->setChecked(true);
        // The third entry of the action list is the one stored as T.
        f->ComboBoxAction->setCurrentIndex(2);
        QTest::mouseClick(f->UpdateButton, Qt::LeftButton);
        // stored / 618 is 1 for the sale and -1 for the refund, so the expected amount is 700 or
        // -700.
        QCOMPARE(Rows(a, {"Amount", "Rate", "AgentStatus_LinkCode", "Action_LinkCode"}),
                 QStringLiteral("%1/0/O/T").arg(stored / 618 * 700));
        QCOMPARE(f->DispAgentCommission->text(), QStringLiteral("7.00"));
        QVERIFY(m_shown.isEmpty());
    }

    void udidOncePerBooking_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("add");
        // Rows that add give -1 here, and the test then leaves the list unselected.
        QTest::addColumn<int>("row");  // selected for an update
        QTest::addColumn<int>("udid"); // drop-down position
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("rows");
        const QString dup = QStringLiteral("Duplicate Entry -- UDID Already Exists");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Two rows, 1/A and 2/B, are there before each case. Position 2 in the drop-down is
            // UDID 3, which is still free.
            QTest::newRow(qPrintable(n + QLatin1String("add a new one"))) << e << true << -1 << 2 << QString()
                                                                          << QStringLiteral("1/A 2/B 3/V");
            QTest::newRow(qPrintable(n + QLatin1String("add a used one"))) << e << true << -1 << 1 << dup
                                                                           << QStringLiteral("1/A 2/B");
            // Row 1 holds UDID 2, and position 1 is UDID 2 again. The row being updated must not
            // count as a duplicate of itself, so the new value V goes through.
            QTest::newRow(qPrintable(n + QLatin1String("update to its own"))) << e << false << 1 << 1 << QString()
                                                                              << QStringLiteral("1/A 2/V");
            // Position 0 is UDID 1, held by the other row, so the update is refused and both rows
            // keep their values.
            QTest::newRow(qPrintable(n + QLatin1String("update to another's"))) << e << false << 1 << 0 << dup
                                                                                << QStringLiteral("1/A 2/B");
        }
    }
    void udidOncePerBooking()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, add);
        QFETCH(int, row);
        QFETCH(int, udid);
        QFETCH(QString, shown);
        QFETCH(QString, rows);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        auto f = Frame<TFmBookingUDIDFrame>(inv->UdidCDS());
        QCOMPARE(f->UDIDSel->count(), 3);
        for (int i = 0; i < 2; ++i) {
            f->UDIDSel->setCurrentIndex(i);
            // Gives value A to UDID 1 and B to UDID 2, the starting rows that the expected texts
            // build on.
            Type(f->EditUdidValue, QString(QChar(u'A' + i)));
            QTest::mouseClick(f->AddButton, Qt::LeftButton);
        }
        if (!add) {
            f->AddModifyListView->clearSelection();
            f->AddModifyListView->SelectRow(row);
            // Selecting a row sets the drop-down to its UDID. Position and row agree here because
            // the two were added in the order of the list.
            QCOMPARE(f->UDIDSel->currentIndex(), row);
        }
        f->UDIDSel->setCurrentIndex(udid);
        Type(f->EditUdidValue, QStringLiteral("V"));
        QPushButton *button = add ? f->AddButton : f->UpdateButton;
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // Joining turns an empty list into an empty text, so one comparison covers both the
        // refusal and the case where nothing may be shown.
        QCOMPARE(m_shown.join(u'|'), shown);
        QCOMPARE(Rows(inv->UdidCDS(), {"UDIDNo", "UDID"}), rows);
        // The description column follows the number.
        QCOMPARE(f->AddModifyListView->model()->index(1, 1).data().toString(),
                 rows.contains(QLatin1String("2/")) ? QStringLiteral("Cost Centre") : QStringLiteral("Department"));
    }

    void taxDetailChecks_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The code is trimmed and put in capitals before it is stored, so a blank followed by
            // xg becomes XG; 7.25 becomes 725 hundredths.
            QTest::newRow(qPrintable(n + QLatin1String("sale"))) << e << QStringLiteral("S") << QStringLiteral(" xg")
                                                                 << QStringLiteral("7.25") << QString()
                                                                 << QStringLiteral("XG/725");
            // The amount is typed positive on a refund too and stored as -725.
            QTest::newRow(qPrintable(n + QLatin1String("refund"))) << e << QStringLiteral("R") << QStringLiteral("XG")
                                                                   << QStringLiteral("7.25") << QString()
                                                                   << QStringLiteral("XG/-725");
            // A code of blanks alone counts as missing, since what remains after trimming is
            // empty.
            QTest::newRow(qPrintable(n + QLatin1String("blank code"))) << e << QStringLiteral("S") << QStringLiteral("  ")
                                                                       << QStringLiteral("7.25")
                                                                       << QStringLiteral("Tax Code Cannot Be Blank")
                                                                       << QString();
            QTest::newRow(qPrintable(n + QLatin1String("zero amount"))) << e << QStringLiteral("S") << QStringLiteral("XG")
                                                                        << QStringLiteral("0")
                                                                        << QStringLiteral("Tax Amount Cannot Be Zero")
                                                                        << QString();
        }
    }
    void taxDetailChecks()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, invoiceType);
        QFETCH(QString, code);
        QFETCH(QString, amount);
        QFETCH(QString, shown);
        QFETCH(QString, rows);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, invoiceType);
        auto f = std::make_unique<TfmBookingTaxDetailsFrame>();
        f->SetInvoiceType(invoiceType);
        f->Initialize(nullptr);
        f->SetDataset(&inv->TaxDetailCDS());
        f->show();
        Type(f->EditTaxCode, code);
        Type(f->EditAmount, amount);
        // The button is enabled for the faulty input as well: the refusal comes from the click,
        // not from a button that is off.
        QVERIFY(f->AddButton->isEnabled());
        QTest::mouseClick(f->AddButton, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), shown);
        // A refused line leaves the dataset empty, which reads as an empty text.
        QCOMPARE(Rows(inv->TaxDetailCDS(), {"Code", "Amount"}), rows);
        if (!shown.isEmpty()) {
            // Refused: the fields stay as typed and the faulty one has the focus.
            QCOMPARE(f->EditTaxCode->text(), code.toUpper());
            QCOMPARE(f->focusWidget(),
                     shown.contains(QLatin1String("Code")) ? static_cast<QWidget *>(f->EditTaxCode) : f->EditAmount);
        } else {
            // The list shows 7.25 for the refund too, although -725 is stored.
            QCOMPARE(f->AddModifyListView->model()->index(0, 1).data().toString(), QStringLiteral("7.25"));
        }
    }

    void readOnlyBookingRefusesTaxLines_data() { EngineRows(); }
    void readOnlyBookingRefusesTaxLines()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        // The line is put in through the invoice module, so there is something to delete before
        // the frame is locked.
        inv->InsertTaxDetail(inv->BookingCDS().FieldByName(QStringLiteral("BookingNo"))->AsLargeInt(),
                             QStringLiteral("XG"), 500);
        auto f = Frame<TfmBookingTaxDetailsFrame>(inv->TaxDetailCDS());
        f->SetTaxReadOnly(true);
        f->AddModifyListView->clearSelection();
        f->AddModifyListView->SelectRow(0);
        QVERIFY(!f->EditTaxCode->isEnabled());
        QVERIFY(!f->EditAmount->isEnabled());
        QVERIFY(!f->AddButton->isEnabled());
        QVERIFY(!f->DeleteButton->isEnabled());
        QVERIFY(!f->DeleteAllButton->isEnabled());
        // The handlers are called directly, past the disabled buttons, so each of them has to
        // refuse on its own when the booking is read only. The Delete key in the list is a further
        // way in and must do nothing either.
        f->AddButtonClick();
        f->DeleteButtonClick();
        f->DeleteAllButtonClick();
        QTest::keyClick(f->AddModifyListView, Qt::Key_Delete);
        // The one line is still there, unchanged, after the add, both deletes and the key.
        QCOMPARE(Rows(inv->TaxDetailCDS(), {"Code", "Amount"}), QStringLiteral("XG/500"));
        // The lock can be lifted on the same frame; the row is selected afresh before the delete
        // buttons are looked at.
        f->SetTaxReadOnly(false);
        f->AddModifyListView->clearSelection();
        f->AddModifyListView->SelectRow(0);
        QVERIFY(f->DeleteButton->isEnabled());
        QVERIFY(f->DeleteAllButton->isEnabled());
    }
};

// The frames are widgets, so the program needs the full application object that QTEST_MAIN makes.
// The moc file is included below because the class with Q_OBJECT is declared in a source file and
// not in a header.
QTEST_MAIN(tst_BookingFrames)
#include "tst_BookingFrames.moc"
