/*
 * Drives the booking dialog with simulated keys and clicks and compares what it shows with what it
 * leaves in the invoice module's in-memory rows. A test is a pair: the _data function lays out
 * cases for the engines TestDatabases::Engines() returns, and the body opens a session, builds an
 * invoice with a booking, loads the dialog on it and acts. Messages raised by the controls are
 * collected in one list that init() empties before a case runs, so a body can demand exactly one
 * message or none. Session values, defaults and lookup lists are process-wide singletons, so a
 * case must set what it needs before LoadBooking reads them. Windows the dialog would open are
 * replaced by hooks and by a recording host.
 */
#include "BookingUiFixture.h"

#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboHostAgencyNo.h"
#include "controls/TVKProfileEdit.h"
#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/TNewBookingValues.h"
#include "invoices/ui/TBookingDlgHost.h"
#include "invoices/ui/TfmBookingAgentFrame.h"
#include "invoices/ui/TfmBookingDlg.h"
#include "invoices/ui/TfmBookingSegmentFrame.h"
#include "platform/RegistryStore.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "reporting/layout/ModalDriver.h"

#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace BookingUiFixture;

namespace
{
// An invoice dialog as the booking dialog sees it: what it was asked to open.
struct TTestHost : TBookingDlgHost
{
    // Not owned. It stays null unless a test lends a cursor, as stepThroughBookings does, and the
    // lent data set has to outlive the dialog.
    TClientDataSet *Cursor = nullptr;
    // Answers for CanShowInvoice and CanShowPayment. openingHooks switches both together and
    // expects the buttons that depend on them to be disabled while they are false.
    bool Invoices = false;
    bool Payments = false;
    // One log for the host calls, joined with "|" when compared, so a missing, extra or reordered
    // call shows up. openingHooks also writes its dialog hooks into this list.
    QStringList Calls;
    void ReactivateInvoiceDlg() override { Calls << QStringLiteral("reactivate"); }
    TClientDataSet *ClonedBookingCDS() override { return Cursor; }
    bool CanShowInvoice() const override { return Invoices; }
    // The two numbers are logged in parameter order: the booking 9101 on invoice 9100 gives
    // "invoice 9100 9101".
    void ShowInvoice(qint64 InvoiceNo, qint64 BookingNo) override
    {
        Calls << QStringLiteral("invoice %1 %2").arg(InvoiceNo).arg(BookingNo);
    }
    bool CanShowPayment() const override { return Payments; }
    void ShowPayment(qint64 PaymentNo) override { Calls << QStringLiteral("payment %1").arg(PaymentNo); }
};
} // namespace

// The booking dialog offscreen on the invoice client module's rows: ticket
// ranges and the next ticket offered, the statuses a booking starts and is
// saved with, a vendor-paid booking's locked fields, Cancel back to the save
// point, and the refusals shown on the first page with the field focused.
class tst_BookingDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Filled by the handler that initTestCase installs and emptied by init(). Joining it with "|"
    // and comparing with an empty string proves that nothing was refused.
    QStringList m_shown;

    // A fresh dialog with no booking loaded. Hooks that a test needs, such as PickProfile or Host,
    // are set by that test on the returned object before it calls LoadBooking.
    std::unique_ptr<TfmBookingDlg> Dialog()
    {
        auto dlg = std::make_unique<TfmBookingDlg>();
        // Answers yes at once, so a question asked through this hook cannot stop the run waiting
        // for a person.
        dlg->ConfirmContinue = [](const QString &) { return true; };
        return dlg;
    }
    // Makes the dialog the active window, which the tests need because focus and key handling
    // depend on it. QVERIFY returns from this helper alone: if the window does not become active
    // the case is recorded as failed, but the calling test still runs on.
    void Show(TfmBookingDlg &Dlg)
    {
        Dlg.show();
        QApplication::setActiveWindow(&Dlg);
        QVERIFY(QTest::qWaitForWindowActive(&Dlg));
    }
    // The current booking row given the columns.
    static void SetRow(TClientDataSet &B, const QList<QPair<const char *, QString>> &Values)
    {
        // Works on whatever row the data set stands on, so the caller positions it first. Values
        // go in as text in the stored unit, not as displayed: a fare of 105.00 is given as "10500"
        // and a rate of 5.00 as "500".
        B.Edit();
        for (const auto &v : Values)
            B.FieldByName(QString::fromLatin1(v.first))->SetAsString(v.second);
        B.Post();
    }
    // The key of the current row, not of a row the dialog remembers. After a copy or a step it
    // therefore tells where the data set now stands, which copyBooking relies on.
    static qint64 BookingNo(TDMLocalInvoice &Inv)
    {
        return Inv.BookingCDS().FieldByName(QStringLiteral("BookingNo"))->AsLargeInt();
    }
    // Bookings numbered by their confirmation "B1".."Bn", each saveable as it is.
    static std::unique_ptr<TDMLocalInvoice> InvoiceWithBookings(TSetupSession &S, const QString &InvoiceType, int Count)
    {
        // The fixture already supplies one booking, so the loop reuses that row as B1 and appends
        // from the second on. Count 3 gives B1, B2 and B3 and leaves the data set on B3.
        auto inv = NewInvoiceWithBooking(S, InvoiceType);
        for (int i = 1; i <= Count; ++i) {
            if (i > 1) {
                // The empty row is posted first because SetRow starts with Edit, which works on an
                // existing current row.
                inv->BookingCDS().Append();
                inv->BookingCDS().Post();
            }
            // Submit-to S lets the booking be saved without a ticket number; with A an empty
            // ticket number is refused, as refusalsOnFirstPage shows.
            SetRow(inv->BookingCDS(), {{"SubmitTo_LinkCode", QStringLiteral("S")},
                                       {"ConfirmNo", QStringLiteral("B%1").arg(i)},
                                       {"Vendor_LinkNo", QStringLiteral("9")},
                                       {"VendorName", QStringLiteral("Air Vendor")}});
        }
        return inv;
    }
    // A masked edit's text without the empty places after the last one filled.
    static QString Filled(QLineEdit *Edit)
    {
        // A masked edit returns its separators even where nothing was typed. Stripping slashes and
        // blanks from the end turns such a text into "YUL/CDG", while blanks in front stay, so "
        // AC/    UA" keeps its column padding.
        QString t = Edit->text();
        while (t.endsWith(u'/') || t.endsWith(u' '))
            t.chop(1);
        return t;
    }
    // Leaves the data set on the first row with this confirmation number. Without a match the loop
    // runs to Eof and nothing is reported, so the caller must pass a number that exists.
    static void GoTo(TClientDataSet &B, const QString &ConfirmNo)
    {
        for (B.First(); !B.Eof(); B.Next())
            if (Text(B, "ConfirmNo") == ConfirmNo)
                return;
    }

private slots:
    void initTestCase()
    {
        // The handler captures this object and appends to m_shown, which is how the bodies see
        // what a control refused. It has to be taken out again in cleanupTestCase.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("bookingdlg"));
        // The same rows go into each engine so that one set of expectations fits them. The
        // differences between the vendors matter: 700 has an airline number and the id SK, 702 has
        // an id but no airline number and so must not be found by airline code, and 704 has a
        // default rate of 800, shown as 8.00. Client 701 owns two travelers and the agent links,
        // of which the one to agent 703 is in force.
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs.ExecAll(e, {
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceID, "
                               "AirlineNo) values (700, 1, 'V', 'SKY AIR', 'SK', 7)"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceID) "
                               "values (702, 1, 'V', 'NEW VENDOR', 'NV')"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) "
                               "values (701, 1, 'I', 'ADAMS FAMILY')"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) "
                               "values (703, 1, 'A', 'JONES ANN')"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceID, "
                               "Rate1) values (704, 1, 'V', 'RATE VENDOR', 'RV', 800)"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) "
                               "values (705, 1, 'A', 'OLD AGENT')"),
                // The client's agents: one in force, one ended, one not started yet.
                QStringLiteral("insert into ClientAgent (RecNo, Agency_LinkNo, Client_LinkNo, Agent_LinkNo, "
                               "AgentStatus_LinkCode, Remarks, Amount, Rate) values (720, 1, 701, 703, 'I', 'Main', "
                               "500, 5000)"),
                QStringLiteral("insert into ClientAgent (RecNo, Agency_LinkNo, Client_LinkNo, Agent_LinkNo, EndDate, "
                               "AgentStatus_LinkCode, Amount, Rate) values (721, 1, 701, 705, '2000-01-01', 'O', 0, "
                               "1000)"),
                QStringLiteral("insert into ClientAgent (RecNo, Agency_LinkNo, Client_LinkNo, Agent_LinkNo, StartDate, "
                               "AgentStatus_LinkCode, Amount, Rate) values (722, 1, 701, 705, '2100-01-01', 'O', 0, "
                               "1000)"),
                QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name) values (710, 1, 'ADAMS/JOHN')"),
                QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name) values (711, 1, 'ADAMS/MARY')"),
                QStringLiteral("insert into ProfilePassenger (ProfilePassengerNo, Agency_LinkNo, Profile_LinkNo, "
                               "Passenger_LinkNo, IsPrimary) values (710, 1, 701, 710, 'Y')"),
                QStringLiteral("insert into ProfilePassenger (ProfilePassengerNo, Agency_LinkNo, Profile_LinkNo, "
                               "Passenger_LinkNo, IsPrimary) values (711, 1, 701, 711, 'N')"),
            });
    }
    void cleanupTestCase()
    {
        // An empty handler replaces the one that captured this object, before the databases are
        // dropped.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    // Qt Test runs this before each data row, not just once per test function, so a value changed
    // by one case does not reach the next.
    void init()
    {
        m_shown.clear();
        // With country version 1 neither GST nor QST controls are shown; taxControlsByCountry sets
        // other numbers itself.
        TSessionValues::Current().CountryVersionNo = 1;
        // A period end long before the issue date means the period is open. The tests of a closed
        // period move this date up to the issue date or beyond it.
        TSessionValues::Current().CachedEOPDate = QDate(2000, 1, 1);
        // The three travel type lists belong together by index, so they are emptied together. Left
        // over from another case, they would fill the travel type box and change the submit-to.
        TGlobalDefaults::Instance().SortedTravelTypeList.clear();
        TGlobalDefaults::Instance().SortedTravelTypeNoList.clear();
        TGlobalDefaults::Instance().SortedTravelTypeSubmitToList.clear();
        // An empty list also hides the host code box, which is what the cases without host codes
        // count on.
        TGlobalLookupLists::Instance().HostCodeList.clear();
        TGlobalDefaults::Instance().Tax1Code.clear();
    }

    // The ending number is typed as its last three digits only, and the dialog completes it from
    // the starting number. The cases cover the carry, both sides of the limit of 27, and an ending
    // left empty.
    void ticketRange_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::addColumn<QString>("next");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The ending 003 is lower than the start's last digits 998, so it must lie in the next
            // thousand: 0123456998 to 0123457003 is five further, and the next ticket to offer is
            // 0123457004.
            QTest::newRow(qPrintable(n + QLatin1String("carry past the thousand")))
                << e << QStringLiteral("0123456998") << QStringLiteral("003") << QStringLiteral("0123457003")
                << QStringLiteral("0123457004");
            // The largest range accepted: from 0123456999 to 0123457026 is exactly 27 further.
            QTest::newRow(qPrintable(n + QLatin1String("27 further")))
                << e << QStringLiteral("0123456999") << QStringLiteral("026") << QStringLiteral("0123457026")
                << QStringLiteral("0123457027");
            // One ticket more than the limit, 0123457027, is refused, so neither a stored ending
            // nor a next number is expected.
            QTest::newRow(qPrintable(n + QLatin1String("28 further"))) << e << QStringLiteral("0123456999")
                                                                       << QStringLiteral("027") << QString() << QString();
            // An ending equal to the start's last three digits is refused with the same message;
            // it is not taken as a range of one ticket.
            QTest::newRow(qPrintable(n + QLatin1String("a full turn"))) << e << QStringLiteral("0123456998")
                                                                        << QStringLiteral("998") << QString() << QString();
            // An ending left empty is stored as null, and the next ticket offered is simply the
            // start plus one.
            QTest::newRow(qPrintable(n + QLatin1String("single ticket")))
                << e << QStringLiteral("0123456998") << QString() << QStringLiteral("null")
                << QStringLiteral("0123456999");
        }
    }
    void ticketRange()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, start);
        QFETCH(QString, ending);
        QFETCH(QString, stored);
        QFETCH(QString, next);
        // Session, invoice module and dialog are created in this order in the tests, so they are
        // destroyed in reverse. The dialog is handed plain pointers and therefore must go before
        // the module and the session it works on.
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        auto dlg = Dialog();
        dlg->DefaultTicketNo = 0; // no suggestion
        // The fixture's own booking is removed, so the new booking is the one row left and the
        // checks below read that row.
        inv->BookingCDS().Delete();
        // A booking number of -1 starts a new booking; an existing number opens that row for
        // editing.
        dlg->LoadBooking(-1, -1, inv.get(), nullptr);
        Show(*dlg);
        // Item 0 is the submit-to stored as A, for which a ticket number is asked. If a new
        // booking began with another item the typing below would go to the wrong kind of booking.
        QCOMPARE(dlg->ComboBoxSubmitTo->currentIndex(), 0);
        // Sets name and number together, bypassing the lookup by typed name. The vendor is needed
        // for the booking to be accepted by OK.
        dlg->EditVendorName->SetProfileNameAndNo(QStringLiteral("Air Vendor"), 9);
        Type(dlg->EditStartTicketNo, start);
        Type(dlg->EditEndTicketNo, ending);
        // The ending is completed and checked when the edit is left, not while digits are typed,
        // so Tab is what triggers the refusal or the carry.
        QTest::keyClick(dlg->EditEndTicketNo, Qt::Key_Tab);
        // A refused ending is also cleared from the edit. The case stops here because there is no
        // range left to save.
        if (stored.isEmpty()) {
            QCOMPARE(m_shown.join(u'|'), QStringLiteral("To Ticket Number Can Only Be 27 Greater Than From Ticket Number."));
            QCOMPARE(dlg->EditEndTicketNo->text(), QString());
            return;
        }
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), QString());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        TClientDataSet &b = inv->BookingCDS();
        // The ending is stored with its full ten digits although three were typed: 003 becomes
        // 0123457003.
        QCOMPARE(Text(b, "StartingTicketNo") + u' ' + Text(b, "EndingTicketNo"), start + u' ' + stored);
        // The next new booking is offered the ticket after the range.
        dlg->LoadBooking(-1, -1, nullptr, nullptr);
        // The same dialog object is loaded again, because the number to offer is carried over from
        // the booking it just saved. DefaultTicketNo was 0 at the start, so the offer cannot come
        // from there.
        QCOMPARE(dlg->EditStartTicketNo->text(), next);
    }

    // A picked travel type brings its default submit-to; only ARC/BSP is offered a ticket number.
    void travelTypeBringsSubmitTo_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<int>("submitTo");
        QTest::addColumn<QString>("ticket"); // the edit; "hidden" when not shown
        QTest::addColumn<QString>("stored"); // StartingTicketNo saved
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Hotel has the default C, item 2. Leaving the first item hides the ticket edit and
            // empties it, so the number offered at the start is not saved with a hotel booking.
            QTest::newRow(qPrintable(n + QLatin1String("hotel: commission tracking")))
                << e << QStringLiteral("S") << QStringList{QStringLiteral("Hotel")} << 2 << QStringLiteral("hidden")
                << QStringLiteral("null");
            QTest::newRow(qPrintable(n + QLatin1String("cruise: supplier")))
                << e << QStringLiteral("S") << QStringList{QStringLiteral("Cruise")} << 1 << QStringLiteral("hidden")
                << QStringLiteral("null");
            // Two picks in a row: Hotel takes the offered number away, and Intl Air, whose default
            // is A, must bring the same number back instead of leaving the edit empty.
            QTest::newRow(qPrintable(n + QLatin1String("hotel, then air again")))
                << e << QStringLiteral("S") << QStringList{QStringLiteral("Hotel"), QStringLiteral("Intl Air")} << 0
                << QStringLiteral("0001234567") << QStringLiteral("0001234567");
            // Other has no default submit-to, so both the choice and the offered ticket number
            // stay.
            QTest::newRow(qPrintable(n + QLatin1String("no default: left as it was")))
                << e << QStringLiteral("S") << QStringList{QStringLiteral("Other")} << 0 << QStringLiteral("0001234567")
                << QStringLiteral("0001234567");
            // A refund follows the same defaults as a sale.
            QTest::newRow(qPrintable(n + QLatin1String("refund hotel")))
                << e << QStringLiteral("R") << QStringList{QStringLiteral("Hotel")} << 2 << QStringLiteral("hidden")
                << QStringLiteral("null");
        }
    }
    void travelTypeBringsSubmitTo()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, invoiceType);
        QFETCH(QStringList, picks);
        QFETCH(int, submitTo);
        QFETCH(QString, ticket);
        QFETCH(QString, stored);
        TGlobalDefaults &defaults = TGlobalDefaults::Instance();
        // Read the three lists by index: position 2 is Hotel, number 2, submit-to C, and position
        // 1 is Intl Air, number 11, submit-to A. An entry added to one list needs its partner in
        // the other two.
        defaults.SortedTravelTypeList = {QStringLiteral("Air"), QStringLiteral("Intl Air"), QStringLiteral("Hotel"),
                                         QStringLiteral("Cruise"), QStringLiteral("Other")};
        defaults.SortedTravelTypeNoList = {1, 11, 2, 4, 10};
        defaults.SortedTravelTypeSubmitToList = {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("C"),
                                                 QStringLiteral("S"), QString()};
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, invoiceType);
        inv->BookingCDS().Delete();
        auto dlg = Dialog();
        // The offer is padded to ten digits, so 1234567 is shown as 0001234567.
        dlg->DefaultTicketNo = 1234567;
        dlg->LoadBooking(-1, -1, inv.get(), nullptr);
        Show(*dlg);
        QCOMPARE(dlg->ComboBoxSubmitTo->currentIndex(), 0);
        QCOMPARE(dlg->EditStartTicketNo->text(), QStringLiteral("0001234567"));
        for (const QString &pick : picks) {
            dlg->ComboBoxTravelType->setFocus();
            const int at = dlg->ComboBoxTravelType->findText(pick);
            QVERIFY(at >= 0);
            // As a person picks it: typing its name into the closed list, a
            // pause after the last one.
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
            // A closed list joins keys that arrive within the input interval into one search text.
            // Without the wait before this line, the second pick would be searched as a
            // continuation of "Hotel" and "Intl Air" would not be found.
            QTest::keyClicks(dlg->ComboBoxTravelType, pick);
            QCOMPARE(dlg->ComboBoxTravelType->currentIndex(), at);
        }
        // The submit-to follows as part of the pick, before anything is saved.
        QCOMPARE(dlg->ComboBoxSubmitTo->currentIndex(), submitTo);
        QCOMPARE(dlg->EditStartTicketNo->isVisible() ? dlg->EditStartTicketNo->text() : QStringLiteral("hidden"), ticket);
        // Being hidden is not enough: the edit's text must be gone as well, since the stored
        // column is expected to be null.
        if (ticket == QLatin1String("hidden"))
            QCOMPARE(dlg->EditStartTicketNo->text(), QString());
        dlg->EditVendorName->SetProfileNameAndNo(QStringLiteral("Air Vendor"), 9);
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), QString());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        TClientDataSet &b = inv->BookingCDS();
        // Takes the one character at the item's index out of "ASC": item 0 is A, 1 is S and 2 is
        // C.
        QCOMPARE(Text(b, "SubmitTo_LinkCode"), QString::fromLatin1(&"ASC"[submitTo], 1));
        QCOMPARE(Text(b, "StartingTicketNo"), stored);
        // With several picks the last one counts: for Hotel followed by Intl Air the index is 1
        // and the stored number 11.
        QCOMPARE(Text(b, "TravelType_LinkNo"),
                 QString::number(defaults.SortedTravelTypeNoList.at(defaults.SortedTravelTypeList.indexOf(picks.last()))));
    }

    void newBookingAgainstPeriodEnd_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("eopDays"); // from the issue date
        QTest::addColumn<QString>("statuses");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The issue date itself already belongs to the closed period. Offsets 0 and 5
            // therefore give submit-to C with client status N, and only a period end before the
            // issue date, offset -1, gives A with status O. The vendor status is O in each case.
            QTest::newRow(qPrintable(n + QLatin1String("period closed on the day"))) << e << 0 << QStringLiteral("C/N/O");
            QTest::newRow(qPrintable(n + QLatin1String("period closed later"))) << e << 5 << QStringLiteral("C/N/O");
            QTest::newRow(qPrintable(n + QLatin1String("period open"))) << e << -1 << QStringLiteral("A/O/O");
        }
    }
    void newBookingAgainstPeriodEnd()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, eopDays);
        QFETCH(QString, statuses);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        inv->BookingCDS().Delete();
        // The date is read from the invoice and not taken as today, because the comparison is made
        // against the issue date.
        const QDate issue = inv->MainQueryDataset()->FieldByName(QStringLiteral("IssueDate"))->AsDateTime().date();
        // Has to be set before LoadBooking, which decides the statuses of a new booking.
        TSessionValues::Current().CachedEOPDate = issue.addDays(eopDays);
        auto dlg = Dialog();
        dlg->DefaultTicketNo = 0;
        // The name of the invoice's client is proposed as the passenger of a new booking.
        dlg->InvoiceClientName = QStringLiteral("SMITH/JOHN");
        dlg->LoadBooking(-1, -1, inv.get(), nullptr);
        TClientDataSet &b = inv->BookingCDS();
        QCOMPARE(Text(b, "SubmitTo_LinkCode") + u'/' + Text(b, "ClientPayStatus_LinkCode") + u'/' +
                     Text(b, "VendorPayStatus_LinkCode"),
                 statuses);
        // The box must agree with the row: item 2 stands for C, item 0 for A.
        QCOMPARE(dlg->ComboBoxSubmitTo->currentIndex(), statuses.startsWith(u'C') ? 2 : 0);
        QCOMPARE(dlg->ComboBoxPassenger->currentText(), QStringLiteral("SMITH/JOHN"));
        // A closed period leaves the submit-to choice alone.
        QCOMPARE(dlg->ComboBoxSubmitTo->isEnabled(), eopDays < 0);
        // The first field open to change has the focus.
        Show(*dlg);
        // In a closed period the submit-to box is disabled, so the focus moves on to the travel
        // type.
        QCOMPARE(dlg->focusWidget(), eopDays < 0 ? static_cast<QWidget *>(dlg->ComboBoxSubmitTo)
                                                 : static_cast<QWidget *>(dlg->ComboBoxTravelType));
    }

    void savedClientStatus_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<QString>("submitTo");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Saving sets the client status from the submit-to: a supplier booking that stood at N
            // goes to O. The next case shows the exception, where a status of C is kept.
            QTest::newRow(qPrintable(n + QLatin1String("supplier reopens"))) << e << QStringLiteral("S") << QStringLiteral("S")
                                                                             << QStringLiteral("N") << QStringLiteral("O");
            QTest::newRow(qPrintable(n + QLatin1String("supplier closed kept")))
                << e << QStringLiteral("S") << QStringLiteral("S") << QStringLiteral("C") << QStringLiteral("C");
            // Commission tracking has no client payment outstanding, so O is saved as N. An
            // adjustment does the same even with submit-to S, and a voided one keeps its V.
            QTest::newRow(qPrintable(n + QLatin1String("comm track"))) << e << QStringLiteral("S") << QStringLiteral("C")
                                                                       << QStringLiteral("O") << QStringLiteral("N");
            QTest::newRow(qPrintable(n + QLatin1String("adjustment"))) << e << QStringLiteral("A") << QStringLiteral("S")
                                                                       << QStringLiteral("O") << QStringLiteral("N");
            QTest::newRow(qPrintable(n + QLatin1String("adjustment voided"))) << e << QStringLiteral("A") << QStringLiteral("S")
                                                                              << QStringLiteral("V") << QStringLiteral("V");
        }
    }
    void savedClientStatus()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, invoiceType);
        QFETCH(QString, submitTo);
        QFETCH(QString, before);
        QFETCH(QString, after);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, invoiceType);
        SetRow(inv->BookingCDS(), {{"SubmitTo_LinkCode", submitTo},
                                   {"ClientPayStatus_LinkCode", before},
                                   {"Vendor_LinkNo", QStringLiteral("9")},
                                   {"VendorName", QStringLiteral("Air Vendor")}});
        auto dlg = Dialog();
        // Nothing is changed in the dialog before OK. The new status thus comes from saving alone,
        // whatever the row held before.
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        Show(*dlg);
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), QString());
        QCOMPARE(Text(inv->BookingCDS(), "ClientPayStatus_LinkCode"), after);
        // The status is adapted to the submit-to and not the other way round.
        QCOMPARE(Text(inv->BookingCDS(), "SubmitTo_LinkCode"), submitTo);
    }

    // Fields open to change by who has been paid: vendor, tickets, resubmit date, fare, face
    // value, markup, markup rate, commission, commission rate, submit-to, confirmation.
    void lockedByPayStatus_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<bool>("agentPaid");
        QTest::addColumn<QString>("open");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // One digit per control, in the order of the list that the body walks; 1 means the
            // user can change it. A control added to that list needs a digit at the same place in
            // these strings.
            QTest::newRow(qPrintable(n + QLatin1String("open"))) << e << QStringLiteral("O") << QStringLiteral("O") << false
                                                                 << QStringLiteral("11111111111");
            // Once the vendor has been paid, the confirmation number is the one control of the
            // eleven left open.
            QTest::newRow(qPrintable(n + QLatin1String("vendor paid"))) << e << QStringLiteral("O") << QStringLiteral("C")
                                                                        << false << QStringLiteral("00000000001");
            // A paid client locks fare, face value, markup, markup rate and submit-to. Vendor,
            // tickets, resubmit date, commission and its rate stay open, since they do not change
            // what the client owes.
            QTest::newRow(qPrintable(n + QLatin1String("client paid"))) << e << QStringLiteral("C") << QStringLiteral("O")
                                                                        << false << QStringLiteral("11100001101");
            // A paid agent locks the commission and its rate in addition to what a paid client
            // locks.
            QTest::newRow(qPrintable(n + QLatin1String("agent paid"))) << e << QStringLiteral("O") << QStringLiteral("O")
                                                                       << true << QStringLiteral("11100000001");
        }
    }
    void lockedByPayStatus()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, client);
        QFETCH(QString, vendor);
        QFETCH(bool, agentPaid);
        QFETCH(QString, open);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        if (agentPaid) {
            // Only a saved booking can have a paid agent.
            SetRow(inv->BookingCDS(), {{"BookingNo", QStringLiteral("9300")}});
            // The agent counts as paid because its row carries a payment number; the booking's own
            // two statuses stay at O in this case.
            inv->AgentBkgCDS().Append();
            inv->AgentBkgCDS().FieldByName(QStringLiteral("Agent_LinkNo"))->SetAsLargeInt(703);
            inv->AgentBkgCDS().FieldByName(QStringLiteral("Payment_LinkNo"))->SetAsLargeInt(88);
            inv->AgentBkgCDS().Post();
        }
        SetRow(inv->BookingCDS(), {{"SubmitTo_LinkCode", QStringLiteral("A")},
                                   {"StartingTicketNo", QStringLiteral("0123456789")},
                                   {"ClientPayStatus_LinkCode", client},
                                   {"VendorPayStatus_LinkCode", vendor}});
        auto dlg = Dialog();
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        QString states;
        for (QWidget *w : std::initializer_list<QWidget *>{dlg->EditVendorName, dlg->EditStartTicketNo,
                                                            dlg->EditReSubmitDate, dlg->EditTotalFare, dlg->EditFaceValue,
                                                            dlg->EditDiscount, dlg->EditDiscountRate, dlg->EditCommission,
                                                            dlg->EditCommRate, dlg->ComboBoxSubmitTo, dlg->EditConfirmNo}) {
            // Locking is done in two ways, by disabling and by read-only, so both are looked at.
            // The submit-to box is no line edit: the cast gives null and only its enabled state
            // counts.
            auto *line = qobject_cast<QLineEdit *>(w);
            states += QString::number(w->isEnabled() && !(line && line->isReadOnly()));
        }
        QCOMPARE(states, open);
        // The ending number is locked by a paid vendor alone; a paid client or agent leaves it
        // writable.
        QCOMPARE(dlg->EditEndTicketNo->isReadOnly(), vendor == QLatin1String("C"));
    }

    // This test has no cases of its own. The fixture's helper supplies the engine column that the
    // body fetches.
    void cancelDropsAddedRows_data() { EngineRows(); }
    void cancelDropsAddedRows()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        SetRow(inv->BookingCDS(), {{"SubmitTo_LinkCode", QStringLiteral("S")},
                                   {"Vendor_LinkNo", QStringLiteral("9")},
                                   {"VendorName", QStringLiteral("Air Vendor")}});
        auto dlg = Dialog();
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        Show(*dlg);
        // The reference stays good through the second load further down, because the dialog object
        // and its frames are reused.
        TfmBookingSegmentFrame &seg = *dlg->fmBookingSegmentFrame1;
        dlg->PageControlBooking->setCurrentIndex(TfmBookingDlg::TabSegments);
        seg.EditSDepartDate->SetValue(QDate(2026, 8, 3));
        Type(seg.EditDepartCity, QStringLiteral("YUL"));
        Type(seg.EditArrivalCity, QStringLiteral("CDG"));
        seg.EditAirline->setText(QStringLiteral("AC"));
        QTest::mouseClick(seg.AddButton, Qt::LeftButton);
        // Segments drive the dates and the itinerary.
        QCOMPARE(Filled(dlg->EditItinerary), QStringLiteral("YUL/CDG"));
        QCOMPARE(dlg->EditDepartDate->Value(), QDate(2026, 8, 3));
        // While there are segments the itinerary is derived from them, so it is closed to typing.
        QVERIFY(!dlg->EditItinerary->isEnabled());
        TfmBookingAgentFrame &ag = *dlg->fmBookingAgentFrame1;
        ag.EditAgent->SetProfileNameAndNo(QStringLiteral("Agent One"), 300);
        // Enter would press OK: the amount is committed by leaving the edit.
        Type(ag.EditAmount, QStringLiteral("5.00"));
        // Tab commits the amount. The check after it makes sure that the dialog was not closed by
        // the key.
        QTest::keyClick(ag.EditAmount, Qt::Key_Tab);
        QVERIFY(dlg->isVisible());
        QTest::mouseClick(ag.AddButton, Qt::LeftButton);
        // One segment and one agent are in the data sets now, before OK. Cancel must therefore
        // really take rows out and not just forget what was in the edits.
        QCOMPARE(inv->SegmentCDS().RecordCount() + inv->AgentBkgCDS().RecordCount(), 2);
        Type(dlg->EditConfirmNo, QStringLiteral("ABC"));
        QTest::mouseClick(dlg->BtnCancel, Qt::LeftButton);
        // Cancel goes back to the state at loading: both added rows are gone and the typed
        // confirmation number is null again, while the booking, which existed before, stays.
        QCOMPARE(QString::number(inv->SegmentCDS().RecordCount()) + u'/' + QString::number(inv->AgentBkgCDS().RecordCount()),
                 QStringLiteral("0/0"));
        QCOMPARE(Text(inv->BookingCDS(), "ConfirmNo"), QStringLiteral("null"));
        QCOMPARE(inv->BookingCDS().RecordCount(), 1);
        // Kept once OK posts them.
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        // Loads the same booking into the same dialog, which shows that a cancelled round leaves
        // nothing behind: the segment added next gets index number 1.
        Show(*dlg);
        dlg->PageControlBooking->setCurrentIndex(TfmBookingDlg::TabSegments);
        Type(seg.EditDepartCity, QStringLiteral("YUL"));
        Type(seg.EditArrivalCity, QStringLiteral("CDG"));
        QTest::mouseClick(seg.AddButton, Qt::LeftButton);
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), QString());
        QCOMPARE(Rows(inv->SegmentCDS(), {"DepartCity", "IndexNo"}), QStringLiteral("YUL/1"));
        // The edit shows YUL/CDG, but the column holds the city codes without separators.
        QCOMPARE(Text(inv->BookingCDS(), "Itinerary"), QStringLiteral("YULCDG"));
    }

    void refusalsOnFirstPage_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("ticketType");
        QTest::addColumn<int>("resubmitDays"); // from the issue date; 99: none
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // An adjustment asks for a memo number where the other invoice type asks for a ticket
            // number; both are typed into the same edit, so the same control gets the focus.
            QTest::newRow(qPrintable(n + QLatin1String("no memo number")))
                << e << QStringLiteral("A") << QString() << 1 << 99 << QStringLiteral("Memo Number Is Missing.")
                << QStringLiteral("EditStartTicketNo");
            QTest::newRow(qPrintable(n + QLatin1String("no ticket number")))
                << e << QStringLiteral("S") << QString() << 0 << 99 << QStringLiteral("Ticket Number Is Missing.")
                << QStringLiteral("EditStartTicketNo");
            // The ticket number is there, but ticket type item 1 also needs the original ticket
            // number. The check thus goes on to the next field once the first one is filled.
            QTest::newRow(qPrintable(n + QLatin1String("no original ticket")))
                << e << QStringLiteral("S") << QStringLiteral("0123456789") << 1 << 99
                << QStringLiteral("Original Ticket Number Is Missing.") << QStringLiteral("EditOriginalTicketNo");
            // The issue date itself is refused, and one day later, the case after this one, is
            // accepted: the date must be strictly later.
            QTest::newRow(qPrintable(n + QLatin1String("resubmit on the issue date")))
                << e << QStringLiteral("S") << QStringLiteral("0123456789") << 0 << 0
                << QStringLiteral("Resubmit Date Must Be Later Than Invoice Issue Date.")
                << QStringLiteral("EditReSubmitDate");
            QTest::newRow(qPrintable(n + QLatin1String("resubmit after it")))
                << e << QStringLiteral("S") << QStringLiteral("0123456789") << 0 << 1 << QString() << QString();
        }
    }
    void refusalsOnFirstPage()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, invoiceType);
        QFETCH(QString, start);
        QFETCH(int, ticketType);
        QFETCH(int, resubmitDays);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, invoiceType);
        SetRow(inv->BookingCDS(), {{"SubmitTo_LinkCode", QStringLiteral("A")},
                                   {"Vendor_LinkNo", QStringLiteral("9")},
                                   {"VendorName", QStringLiteral("Air Vendor")}});
        auto dlg = Dialog();
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        Show(*dlg);
        Type(dlg->EditStartTicketNo, start);
        dlg->ComboBoxTicketType->setCurrentIndex(ticketType);
        const QDate issue = inv->MainQueryDataset()->FieldByName(QStringLiteral("IssueDate"))->AsDateTime().date();
        // 99 is a marker for leaving the date empty and is not added to the issue date.
        if (resubmitDays != 99)
            dlg->EditReSubmitDate->SetValue(issue.addDays(resubmitDays));
        // Moves away from the first page before OK is pressed. The later check that the first page
        // is in front then proves that the refusal brought it there.
        dlg->PageControlBooking->setCurrentIndex(TfmBookingDlg::TabRemarks);
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        // The joined text must equal a single message, so the dialog stops at the first refusal
        // and does not go on to report others.
        QCOMPARE(m_shown.join(u'|'), message);
        if (message.isEmpty()) {
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
            QCOMPARE(inv->BookingCDS().FieldByName(QStringLiteral("ReSubmitDate"))->AsDateTime().date(), issue.addDays(1));
            return;
        }
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->PageControlBooking->currentIndex(), int(TfmBookingDlg::TabGeneral));
        // Compared by object name, so renaming an edit in the dialog breaks the expectations in
        // the table above.
        QCOMPARE(dlg->focusWidget()->objectName(), focused);
        // Nothing posted: the row keeps its stored ticket.
        QCOMPARE(Text(inv->BookingCDS(), "StartingTicketNo"), QStringLiteral("null"));
        // A refused resubmit date is emptied as well, so the user starts from a blank edit and not
        // from the rejected date.
        if (resubmitDays == 0)
            QVERIFY(!dlg->EditReSubmitDate->Value().isValid());
    }
    void fullCardNumberFromTheServer_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("serverRight");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Both cases have the dialog's own flag set; they differ in the right held by the
            // server side, which has the last word.
            QTest::newRow(qPrintable(n + QLatin1String("allowed"))) << e << true << QString();
            QTest::newRow(qPrintable(n + QLatin1String("refused by the server")))
                << e << false << QStringLiteral("No Permission To View Full CC Number");
        }
    }
    void fullCardNumberFromTheServer()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, serverRight);
        QFETCH(QString, message);
        const QString full = QStringLiteral("4111111111111111");
        // Rows that refer to others go first, such as Booking before Invoice. ChangeLog is emptied
        // too, because the test later compares its whole content.
        for (const char *t : {"TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking", "Invoice",
                              "Branch", "ChangeLog"})
            m_dbs.Exec(engine, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        m_dbs.Exec(engine, QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, 'Main')"));
        TSetupSession session(m_dbs(engine), 1);
        // The invoice is written to the database and read back here, instead of being built in
        // memory by the fixture, because the card number has to come from the server.
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(session.Connection.get());
        // The inserts share one transaction, and the commit comes before LoadInvoice so that the
        // saved rows are there to be read.
        inv->StartTransaction();
        qint64 recNo = 0, number = 9;
        inv->InsertInvoice(recNo, 100, QDateTime(QDate(2026, 6, 1), QTime()), 1, QString(), QString(), QString(), 4,
                           QStringLiteral("O"), QStringLiteral("S"), number, QDateTime(), QString(), 12, QString());
        TNewBookingValues v;
        v.IndexNo = 1;
        v.VendorNo = 200;
        v.SubmitTo = QStringLiteral("C");
        v.ClientPayStatus = QStringLiteral("N");
        v.VendorPayStatus = QStringLiteral("O");
        v.QuorvelCC = full;
        qint64 booking = -1;
        inv->InsertBookingFull(booking, -1, v);
        inv->InsertAgentBkg(-1, booking, 1, 300, QDateTime(), QString(), 0, 1000, QStringLiteral("I"), QString());
        inv->CommitTransaction();
        const qint64 key = inv->RecNo();
        inv->LoadInvoice(key, false);
        // This is the permission object of the session's database, separate from the dialog's flag
        // of the same name set just below.
        session.Database->KDVUserPermissions().EnableViewFullCCNo = serverRight;
        auto dlg = Dialog();
        dlg->EnableViewFullCCNo = true;
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        Show(*dlg);
        // What the edit holds after loading is already masked; it is neither empty nor the number
        // that was inserted. The text is kept for the comparisons further down.
        const QString masked = dlg->EditQuorvelCCNo->text();
        QVERIFY(!masked.isEmpty() && masked != full);
        // Only for a user with the right, on the stored masked number.
        dlg->EnableViewFullCCNo = false;
        // The menu's states are worked out when it is about to pop up, so this has to be called
        // again after the flag changes.
        dlg->PopupMenu2Popup();
        QVERIFY(!dlg->ShowFullCreditCardNumber1->isEnabled());
        dlg->EnableViewFullCCNo = true;
        dlg->PopupMenu2Popup();
        QVERIFY(dlg->ShowFullCreditCardNumber1->isEnabled());
        dlg->ShowFullCreditCardNumber1->trigger();
        QCOMPARE(m_shown.join(u'|'), message);
        // When the server refuses, the edit keeps the masked text and the message appears instead.
        QCOMPARE(dlg->EditQuorvelCCNo->text(), serverRight ? full : masked);
        // A number handed out leaves an entry in the change log, here "BOOKING/" and the booking's
        // number. A refused request leaves none.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select TableName || '/' || RecNo from ChangeLog")),
                 serverRight ? QStringLiteral("BOOKING/%1").arg(BookingNo(*inv)) : QString());
        // Leaving the edit masks it again.
        QTest::keyClick(dlg->EditQuorvelCCNo, Qt::Key_Tab);
        QCOMPARE(dlg->EditQuorvelCCNo->text(), masked);
        // Shown in full when OK is pressed: the row keeps the masked number.
        dlg->ShowFullCreditCardNumber1->trigger();
        dlg->EditVendorName->SetProfileNameAndNo(QStringLiteral("Air Vendor"), 200);
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // The full number is only on display: even with it standing in the edit when OK is
        // pressed, the row is saved with the masked text.
        QCOMPARE(Text(inv->BookingCDS(), "QuorvelCCNo"), masked);
    }
    void amountsOnCommittedFare_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The fare of 105.00 contains 5% tax: 105.00 / 1.05 is a base of 100.00, which leaves
            // 5.00 tax, and 10% commission on the base is 10.00. Stored in cents this is
            // 10500/500/1000.
            QTest::newRow(qPrintable(n + QLatin1String("sale"))) << e << QStringLiteral("S")
                                                                 << QStringLiteral("10500/500/1000");
            // A refund is typed and shown with positive amounts, and the sign is turned when the
            // row is stored.
            QTest::newRow(qPrintable(n + QLatin1String("refund"))) << e << QStringLiteral("R")
                                                                   << QStringLiteral("-10500/-500/-1000");
        }
    }
    void amountsOnCommittedFare()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, invoiceType);
        QFETCH(QString, stored);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, invoiceType);
        // The rates are stored with two decimals, so 500 is 5.00% and 1000 is 10.00%.
        SetRow(inv->BookingCDS(), {{"SubmitTo_LinkCode", QStringLiteral("S")},
                                   {"Tax1Rate", QStringLiteral("500")},
                                   {"CommRate", QStringLiteral("1000")},
                                   {"Vendor_LinkNo", QStringLiteral("9")},
                                   {"VendorName", QStringLiteral("Air Vendor")}});
        auto dlg = Dialog();
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        Show(*dlg);
        Type(dlg->EditTotalFare, QStringLiteral("105.00"));
        // Nothing moves until the fare is committed.
        QCOMPARE(dlg->EditTaxAmt[0]->Value(), qint64(0));
        // Leaving the edit commits the fare and starts the calculation.
        QTest::keyClick(dlg->EditTotalFare, Qt::Key_Tab);
        QCOMPARE(dlg->EditTaxAmt[0]->Value(), qint64(500));
        QCOMPARE(dlg->DispBaseFare->text(), QStringLiteral("100.00"));
        QCOMPARE(dlg->EditCommission->Value(), qint64(1000));
        // The agent frame receives the same commission as the edit, so that agents are worked out
        // from the current figure and not from the one loaded.
        QCOMPARE(dlg->fmBookingAgentFrame1->BookingCommission(), qint64(1000));
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), QString());
        TClientDataSet &b = inv->BookingCDS();
        QCOMPARE(Text(b, "TotalFare") + u'/' + Text(b, "Tax1Amt") + u'/' + Text(b, "CommAmt"), stored);
    }

    // The profile windows are replaced by hooks that record what was asked.
    void vendorButton_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<qint64>("picked");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("vendor");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The picker is given type index 2 and the text typed so far. It returns just a
            // number, 700, and the dialog looks up the name SKY AIR for it.
            QTest::newRow(qPrintable(n + QLatin1String("picked"))) << e << false << qint64(700)
                                                                  << QStringLiteral("pick 2 SK") << QStringLiteral("SKY AIR/700");
            // A picker result of 0 means cancelled: the typed text stays, and so does the number
            // 0.
            QTest::newRow(qPrintable(n + QLatin1String("picker cancelled"))) << e << false << qint64(0)
                                                                            << QStringLiteral("pick 2 SK") << QStringLiteral("SK/0");
            // Once the vendor is paid it cannot be changed, so the same button opens the profile
            // of vendor 702 on page 0 instead of the picker.
            QTest::newRow(qPrintable(n + QLatin1String("vendor paid shows the profile")))
                << e << true << qint64(0) << QStringLiteral("show 702 0") << QStringLiteral("NEW VENDOR/702");
        }
    }
    void vendorButton()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, paid);
        QFETCH(qint64, picked);
        QFETCH(QString, calls);
        QFETCH(QString, vendor);
        TSetupSession session(m_dbs(engine), 1);
        auto profiles = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(session.Connection.get());
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        if (paid)
            SetRow(inv->BookingCDS(), {{"VendorPayStatus_LinkCode", QStringLiteral("C")},
                                       {"Vendor_LinkNo", QStringLiteral("702")},
                                       {"VendorName", QStringLiteral("NEW VENDOR")}});
        auto dlg = Dialog();
        QStringList seen;
        dlg->PickProfile = [&](int TypeIndex, const QString &Name) {
            seen << QStringLiteral("pick %1 %2").arg(TypeIndex).arg(Name);
            return picked;
        };
        dlg->OpenProfile = [&](qint64 No, int Page) { seen << QStringLiteral("show %1 %2").arg(No).arg(Page); };
        // The profile module is passed here, unlike in most tests, because a picked number has to
        // be turned into a name.
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), profiles.get());
        // A paid booking already has its vendor; text is put in only where the picker is expected
        // to receive it.
        if (!paid)
            dlg->EditVendorName->setText(QStringLiteral("SK"));
        QTest::mouseClick(dlg->VendorButton, Qt::LeftButton);
        QCOMPARE(seen.join(u'|'), calls);
        QCOMPARE(dlg->EditVendorName->text() + u'/' + QString::number(dlg->EditVendorName->ProfileNo()), vendor);
        // A double click on the edit shows the profile only while the vendor is locked.
        seen.clear();
        Show(*dlg);
        QTest::mouseDClick(dlg->EditVendorName, Qt::LeftButton);
        // The log was emptied before the double click, so what is compared here comes from the
        // edit and not from the button.
        QCOMPARE(seen.join(u'|'), paid ? QStringLiteral("show 702 0") : QString());
        // Cancels the booking that is still open before the objects it uses go out of scope.
        dlg->reject();
    }

    void airlineCodeFindsVendor_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("submitTo");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("vendor");
        const QString question = QStringLiteral("No Matching Profile Found.  Do You Wish To Create A New Profile?");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The code is typed in lower case and still finds id SK. A match fills in the vendor
            // without asking anything.
            QTest::newRow(qPrintable(n + QLatin1String("airline profile"))) << e << QStringLiteral("sk") << 0 << false
                                                                           << QString() << QStringLiteral("SKY AIR/700");
            // A vendor with the id but no airline is no match.
            QTest::newRow(qPrintable(n + QLatin1String("not an airline, No"))) << e << QStringLiteral("NV") << 0 << false
                                                                              << question << QStringLiteral("/0");
            // Yes leads to the create hook, which gets the code in question and returns the number
            // 702; the vendor's name is then read from that profile.
            QTest::newRow(qPrintable(n + QLatin1String("none, Yes creates"))) << e << QStringLiteral("ZZ") << 0 << true
                                                                             << question + QStringLiteral("|create ZZ")
                                                                             << QStringLiteral("NEW VENDOR/702");
            // With submit-to item 1, a supplier, leaving the edit neither searches nor asks, even
            // though the code matches no profile.
            QTest::newRow(qPrintable(n + QLatin1String("supplier booking"))) << e << QStringLiteral("ZZ") << 1 << true
                                                                            << QString() << QStringLiteral("/0");
        }
    }
    void airlineCodeFindsVendor()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, code);
        QFETCH(int, submitTo);
        QFETCH(bool, answer);
        QFETCH(QString, calls);
        QFETCH(QString, vendor);
        TSetupSession session(m_dbs(engine), 1);
        auto profiles = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(session.Connection.get());
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        auto dlg = Dialog();
        QStringList seen;
        dlg->AskYesNo = [&](const QString &Question) {
            seen << Question;
            return answer;
        };
        dlg->CreateAirlineVendor = [&](const QString &Id) {
            seen << QStringLiteral("create ") + Id;
            return qint64(702);
        };
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), profiles.get());
        // Set before the dialog is shown and the code typed, because the submit-to decides whether
        // a code is looked up.
        dlg->ComboBoxSubmitTo->setCurrentIndex(submitTo);
        Show(*dlg);
        // The edit is not visible for each submit-to. Showing it here lets the keys reach it, so
        // the supplier case really runs the code that handles leaving the edit.
        if (!dlg->EditValidAL->isVisible())
            dlg->EditValidAL->show();
        Type(dlg->EditValidAL, code);
        QTest::keyClick(dlg->EditValidAL, Qt::Key_Tab);
        QCOMPARE(seen.join(u'|'), calls);
        QCOMPARE(dlg->EditVendorName->text() + u'/' + QString::number(dlg->EditVendorName->ProfileNo()), vendor);
        dlg->reject();
    }

    void travelersOfTheClient_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("client");
        QTest::addColumn<QString>("travelers");
        QTest::addColumn<QString>("shown");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The client's profile is opened on page 2 by the passenger button. Both passengers
            // linked to profile 701 are listed, the primary one and the other.
            QTest::newRow(qPrintable(n + QLatin1String("client"))) << e << qint64(701)
                                                                  << QStringLiteral("ADAMS/JOHN|ADAMS/MARY")
                                                                  << QStringLiteral("701 2");
            QTest::newRow(qPrintable(n + QLatin1String("no client"))) << e << qint64(-1) << QString() << QString();
        }
    }
    void travelersOfTheClient()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, client);
        QFETCH(QString, travelers);
        QFETCH(QString, shown);
        TSetupSession session(m_dbs(engine), 1);
        auto profiles = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(session.Connection.get());
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        auto dlg = Dialog();
        QStringList seen;
        dlg->OpenProfile = [&](qint64 No, int Page) { seen << QStringLiteral("%1 %2").arg(No).arg(Page); };
        // Without a client the invoice row is left as the fixture made it, and the number given to
        // the dialog is -1.
        if (client > 0) {
            inv->MainQueryDataset()->Edit();
            inv->MainQueryDataset()->FieldByName(QStringLiteral("Client_LinkNo"))->SetAsLargeInt(client);
            inv->MainQueryDataset()->Post();
        }
        // As the invoice dialog does: the number is set before the booking is loaded.
        dlg->InvoiceClientNo = client;
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), profiles.get());
        QStringList listed;
        for (int i = 0; i < dlg->ComboBoxPassenger->count(); ++i)
            listed << dlg->ComboBoxPassenger->itemText(i);
        // Sorted here, so the test does not depend on the order in which the box lists the
        // travelers.
        listed.sort();
        QCOMPARE(listed.join(u'|'), travelers);
        QCOMPARE(dlg->PassengerButton->isEnabled(), client > 0);
        // Calls the handler directly, which works even though the button is disabled without a
        // client. The handler must then do nothing by itself.
        dlg->PassengerButtonClick();
        QCOMPARE(seen.join(u'|'), shown);
        // After the profile has been shown the list still has the same length, so refreshing it
        // neither doubles nor drops names.
        QCOMPARE(dlg->ComboBoxPassenger->count(), int(listed.size()));
    }

    // Markup, the single tax rate and the foreign currency go to the calculator on a committed value.
    void moreAmountsCommitted_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // With a fare of 105.00, a rate of 5.00 gives a tax of 5.00 and a base fare of 100.00.
            // The fare itself does not move.
            QTest::newRow(qPrintable(n + QLatin1String("single tax rate")))
                << e << QStringLiteral("EditSingleTaxRate") << QStringLiteral("5.00") << QStringLiteral("105.00/5.00/100.00/");
            // The markup is added to the face value: 100.00 plus 10.00 makes the fare 110.00.
            QTest::newRow(qPrintable(n + QLatin1String("markup on the face value")))
                << e << QStringLiteral("EditDiscount") << QStringLiteral("10.00") << QStringLiteral("110.00/0.00/110.00/");
            // The other way round, a new face value leaves the fare alone and changes the markup:
            // 105.00 less 95.00 is 10.00.
            QTest::newRow(qPrintable(n + QLatin1String("face value lowered")))
                << e << QStringLiteral("EditFaceValue") << QStringLiteral("95.00") << QStringLiteral("105.00/0.00/105.00/");
            // The rate divides the fare: 105.00 / 2.0000 is 52.50.
            QTest::newRow(qPrintable(n + QLatin1String("currency with a rate")))
                << e << QStringLiteral("ComboBoxCurrency") << QStringLiteral("EUR")
                << QStringLiteral("105.00/0.00/105.00/EUR 2.0000 52.50");
            // A code without a rate in the list is accepted, but its rate stays blank, which gives
            // the two blanks in the expected text, and the converted fare is 0.00.
            QTest::newRow(qPrintable(n + QLatin1String("currency not listed")))
                << e << QStringLiteral("ComboBoxCurrency") << QStringLiteral("XYZ") << QStringLiteral("105.00/0.00/105.00/XYZ  0.00");
        }
    }
    void moreAmountsCommitted()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // An entry is a currency code, a tab and the rate with four decimals, so 20000 stands for
        // 2.0000 and 13500 for 1.3500.
        TGlobalLookupLists::Instance().CurrencyRateList = {QStringLiteral("USD\t13500"), QStringLiteral("EUR\t20000")};
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        SetRow(inv->BookingCDS(), {{"SubmitTo_LinkCode", QStringLiteral("S")},
                                   {"TotalFare", QStringLiteral("10500")},
                                   {"FaceValue", QStringLiteral("10000")},
                                   {"Vendor_LinkNo", QStringLiteral("9")},
                                   {"VendorName", QStringLiteral("Air Vendor")}});
        auto dlg = Dialog();
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        Show(*dlg);
        // Found by object name, so the strings in the table above must match the names given in
        // the dialog.
        auto *target = dlg->findChild<QWidget *>(edit);
        QVERIFY(target);
        // Brings the page that holds the control to the front, since a control on a hidden page
        // cannot take the focus. This works as long as the control's parent is the page itself.
        dlg->PageControlBooking->setCurrentWidget(target->parentWidget());
        // In an editable box the typing goes into its inner line edit; the other controls in the
        // table are line edits themselves.
        auto *line = qobject_cast<QComboBox *>(target) ? qobject_cast<QComboBox *>(target)->lineEdit()
                                                       : qobject_cast<QLineEdit *>(target);
        Type(line, typed);
        QTest::keyClick(line, Qt::Key_Tab);
        // An empty currency gives an empty last part, which is why the expectations of the other
        // cases end with a slash.
        const QString currency = dlg->ComboBoxCurrency->currentText().isEmpty()
                                     ? QString()
                                     : dlg->ComboBoxCurrency->currentText() + u' ' + dlg->EditConvRate->text() + u' ' +
                                           dlg->DispConvTotalFare->text();
        QCOMPARE(dlg->EditTotalFare->text() + u'/' + dlg->EditTaxAmt[0]->text() + u'/' + dlg->DispBaseFare->text() +
                     u'/' + currency,
                 shown);
        // A new face value is a new markup at once.
        if (edit == QLatin1String("EditFaceValue"))
            QCOMPARE(dlg->EditDiscount->text(), QStringLiteral("10.00"));
        // Goes on from the state just checked: the code is replaced by nothing and committed in
        // the same way as before.
        if (edit == QLatin1String("ComboBoxCurrency")) {
            // Emptying the code zeroes the converted amounts and leaves the rate blank.
            Type(line, QString());
            QTest::keyClick(line, Qt::Key_Tab);
            QCOMPARE(dlg->EditConvRate->text() + u'/' + dlg->DispConvTotalFare->text(), QStringLiteral("/0.00"));
        }
        // init() does not empty this list, so the test that filled it clears it for those that
        // follow.
        TGlobalLookupLists::Instance().CurrencyRateList.clear();
        dlg->reject();
    }

    void agentButtonPicksAgent_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("picked");
        QTest::addColumn<QString>("agent");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The hook returns a bare number, and the frame fills in the name of profile 703.
            QTest::newRow(qPrintable(n + QLatin1String("picked"))) << e << qint64(703) << QStringLiteral("JONES ANN/703");
            // With 0 the typed letters stay in the edit and no agent is chosen.
            QTest::newRow(qPrintable(n + QLatin1String("cancelled"))) << e << qint64(0) << QStringLiteral("JO/0");
        }
    }
    void agentButtonPicksAgent()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, picked);
        QFETCH(QString, agent);
        TSetupSession session(m_dbs(engine), 1);
        auto profiles = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(session.Connection.get());
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        auto dlg = Dialog();
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), profiles.get());
        TfmBookingAgentFrame &frame = *dlg->fmBookingAgentFrame1;
        QString asked;
        // The frame has a picker hook of its own, which takes just the text typed so far and no
        // type index.
        frame.PickAgent = [&](const QString &Name) {
            asked = Name;
            return picked;
        };
        frame.EditAgent->setText(QStringLiteral("JO"));
        QTest::mouseClick(frame.AgentButton, Qt::LeftButton);
        QCOMPARE(asked, QStringLiteral("JO"));
        QCOMPARE(frame.EditAgent->text() + u'/' + QString::number(frame.EditAgent->ProfileNo()), agent);
    }

    // A name nothing matches: the lookup edit asks, and Yes creates the profile through the hook.
    void newProfileFromTheLookup_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("agent");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("chosen");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // On Yes the hook is given the type letter and the typed name. The profile it returns,
            // 704, replaces the typed text, so the edit ends up with RATE VENDOR and not with
            // NOBODY.
            QTest::newRow(qPrintable(n + QLatin1String("vendor, Yes"))) << e << false << true
                                                                        << QStringLiteral("V NOBODY") << QStringLiteral("RATE VENDOR/704");
            // On No the hook is not called and the typed name stays in the edit, still without a
            // profile.
            QTest::newRow(qPrintable(n + QLatin1String("vendor, No")))
                << e << false << false << QString() << QStringLiteral("NOBODY");
            QTest::newRow(qPrintable(n + QLatin1String("agent, Yes"))) << e << true << true
                                                                       << QStringLiteral("A NOBODY") << QStringLiteral("JONES ANN/703");
            QTest::newRow(qPrintable(n + QLatin1String("agent, No")))
                << e << true << false << QString() << QStringLiteral("NOBODY");
        }
    }
    void newProfileFromTheLookup()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, agent);
        QFETCH(bool, yes);
        QFETCH(QString, asked);
        QFETCH(QString, chosen);
        TSetupSession session(m_dbs(engine), 1);
        auto profiles = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(session.Connection.get());
        auto lookups = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(session.Connection.get());
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        auto dlg = Dialog();
        QString seen;
        dlg->CreateProfile = [&](const QString &Type, const QString &Name) {
            seen = Type + u' ' + Name;
            return qint64(704);
        };
        // The agent frame's hook takes no type, so the letter A is added here to let both kinds
        // share one format in the expectations.
        dlg->fmBookingAgentFrame1->CreateAgent = [&](const QString &Name) {
            seen = QStringLiteral("A ") + Name;
            return qint64(703);
        };
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), profiles.get());
        Show(*dlg);
        TVKProfileEdit *edit = dlg->EditVendorName;
        // The agent edit is on another page, which has to be in front before the edit can be typed
        // into.
        if (agent) {
            dlg->PageControlBooking->setCurrentIndex(TfmBookingDlg::TabAgents);
            edit = dlg->fmBookingAgentFrame1->EditAgent;
        }
        QString question;
        // Has to be armed before the key press below: the message box runs its own event loop, and
        // the answer must be given from inside it.
        WhenModal<QMessageBox>([&](QMessageBox *Box) {
            question = Box->text();
            Box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        Type(edit, QStringLiteral("NOBODY"));
        QTest::keyClick(edit, Qt::Key_Tab);
        // Waits for the answer to have been given, since the question need not come up within the
        // key press itself.
        QTRY_VERIFY(!question.isEmpty());
        // The question names the kind of profile, which shows that the vendor and agent edits
        // search different types.
        QCOMPARE(question, agent ? QStringLiteral("No Matching Agent Profiles Found.  Do You Wish To Create A New Agent Profile?")
                                 : QStringLiteral("No Matching Vendor Profiles Found.  Do You Wish To Create A New Vendor Profile?"));
        QCOMPARE(seen, asked);
        // Asking an unresolved edit for its number would ask again.
        QCOMPARE(yes ? edit->text() + u'/' + QString::number(edit->ProfileNo()) : edit->text(), chosen);
        dlg->reject();
    }

    // A vendor chosen while the commission is 0 brings its default rate; an empty airline takes its id.
    void vendorDefaultCommission_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<QString>("submitTo");
        QTest::addColumn<QString>("commission"); // cents in the row
        QTest::addColumn<qint64>("vendor");
        QTest::addColumn<QString>("shown"); // rate/commission/airline
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Vendor 704 brings its rate of 8.00; on a fare of 100.00 that is a commission of
            // 8.00. The empty airline takes the vendor's id, RV.
            QTest::newRow(qPrintable(n + QLatin1String("no commission yet"))) << e << QStringLiteral("S") << QStringLiteral("S")
                                                                             << QStringLiteral("0") << qint64(704)
                                                                             << QStringLiteral("8.00/8.00/RV");
            // A commission that is already there is kept at 5.00, and for a supplier booking the
            // airline then stays empty as well.
            QTest::newRow(qPrintable(n + QLatin1String("commission kept"))) << e << QStringLiteral("S") << QStringLiteral("S")
                                                                           << QStringLiteral("500") << qint64(704)
                                                                           << QStringLiteral("5.00/5.00/");
            // With submit-to A the airline is filled from the vendor even though the commission is
            // kept, so the two rules do not depend on each other here.
            QTest::newRow(qPrintable(n + QLatin1String("ARC without airline"))) << e << QStringLiteral("S") << QStringLiteral("A")
                                                                               << QStringLiteral("500") << qint64(704)
                                                                               << QStringLiteral("5.00/5.00/RV");
            // Vendor 700 has no default rate, so rate and commission stay 0.00, but the airline
            // still takes its id.
            QTest::newRow(qPrintable(n + QLatin1String("vendor without a rate")))
                << e << QStringLiteral("S") << QStringLiteral("S") << QStringLiteral("0") << qint64(700)
                << QStringLiteral("0.00/0.00/SK");
            // On an adjustment the vendor brings neither a commission nor an airline.
            QTest::newRow(qPrintable(n + QLatin1String("adjustment"))) << e << QStringLiteral("A") << QStringLiteral("S")
                                                                      << QStringLiteral("0") << qint64(704)
                                                                      << QStringLiteral("0.00/0.00/");
        }
    }
    void vendorDefaultCommission()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, invoiceType);
        QFETCH(QString, submitTo);
        QFETCH(QString, commission);
        QFETCH(qint64, vendor);
        QFETCH(QString, shown);
        TSetupSession session(m_dbs(engine), 1);
        auto profiles = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(session.Connection.get());
        auto inv = NewInvoiceWithBooking(session, invoiceType);
        // The amounts are in cents: a fare of 100.00, or 0 for the adjustment.
        SetRow(inv->BookingCDS(), {{"SubmitTo_LinkCode", submitTo},
                                   {"TotalFare", invoiceType == QLatin1String("A") ? QStringLiteral("0") : QStringLiteral("10000")},
                                   {"CommAmt", commission}});
        // On a fare of 100.00 the rate and the amount have the same digits, 500 for 5.00% and for
        // 5.00, so a recalculation would arrive at the same commission.
        if (commission != QLatin1String("0"))
            SetRow(inv->BookingCDS(), {{"CommRate", commission}});
        auto dlg = Dialog();
        // Returns the vendor of the case whatever it is asked; vendorButton checks the arguments.
        dlg->PickProfile = [&](int, const QString &) { return vendor; };
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), profiles.get());
        QTest::mouseClick(dlg->VendorButton, Qt::LeftButton);
        QCOMPARE(dlg->EditVendorName->ProfileNo(), vendor);
        QCOMPARE(dlg->EditCommRate->text() + u'/' + dlg->EditCommission->text() + u'/' + dlg->EditValidAL->text(), shown);
    }

    // "<" and ">" post the booking and move the invoice dialog's cursor.
    void stepThroughBookings_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("enabled"); // "<" and ">" before the step
        QTest::addColumn<QString>("landed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The first digit is for "<" and the second for ">". On the first of three bookings
            // there is nothing before, so 01.
            QTest::newRow(qPrintable(n + QLatin1String("first, next"))) << e << QStringLiteral("B1") << QStringLiteral(">")
                                                                        << QStringLiteral("01") << QStringLiteral("B2");
            QTest::newRow(qPrintable(n + QLatin1String("middle, previous")))
                << e << QStringLiteral("B2") << QStringLiteral("<") << QStringLiteral("11") << QStringLiteral("B1");
            // Ctrl+PgDn and Ctrl+PgUp do the same as the two buttons.
            QTest::newRow(qPrintable(n + QLatin1String("middle, Ctrl+PgDn")))
                << e << QStringLiteral("B2") << QStringLiteral("pgdn") << QStringLiteral("11") << QStringLiteral("B3");
            QTest::newRow(qPrintable(n + QLatin1String("last, Ctrl+PgUp")))
                << e << QStringLiteral("B3") << QStringLiteral("pgup") << QStringLiteral("10") << QStringLiteral("B2");
            // At the end of the list the shortcut belongs to a disabled button, so the booking
            // stays open with what was typed and is not posted.
            QTest::newRow(qPrintable(n + QLatin1String("last, Ctrl+PgDn does nothing")))
                << e << QStringLiteral("B3") << QStringLiteral("pgdn") << QStringLiteral("10") << QStringLiteral("B3");
            // A new booking is not in the cursor yet: "<" posts it and goes to the one before it.
            QTest::newRow(qPrintable(n + QLatin1String("new, previous"))) << e << QString() << QStringLiteral("<")
                                                                          << QStringLiteral("10") << QStringLiteral("B3");
        }
    }
    void stepThroughBookings()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, start);
        QFETCH(QString, key);
        QFETCH(QString, enabled);
        QFETCH(QString, landed);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = InvoiceWithBookings(session, QStringLiteral("S"), 3);
        TClientDataSet cursor;
        // The clone shares the rows of the booking data set but has a position of its own, as the
        // cursor of an invoice dialog would.
        cursor.CloneCursor(&inv->BookingCDS(), false);
        TTestHost host;
        // Cursor and host are declared before the dialog, so they still exist when the dialog that
        // points to them is destroyed.
        host.Cursor = &cursor;
        auto dlg = Dialog();
        dlg->Host = &host;
        qint64 startNo = -1;
        // An empty start leaves the number at -1, which opens a new booking in addition to the
        // three existing ones.
        if (!start.isEmpty()) {
            GoTo(inv->BookingCDS(), start);
            startNo = BookingNo(*inv);
        }
        dlg->DefaultTicketNo = 0;
        dlg->LoadBooking(startNo, -1, inv.get(), nullptr);
        Show(*dlg);
        QCOMPARE(QString::number(dlg->BtnPrev->isEnabled()) + QString::number(dlg->BtnNext->isEnabled()), enabled);
        // Stepping posts the booking, so a new one first needs what saving requires: item 1, a
        // supplier, which needs no ticket number, and a vendor.
        if (start.isEmpty()) {
            dlg->ComboBoxSubmitTo->setCurrentIndex(1);
            dlg->EditVendorName->SetProfileNameAndNo(QStringLiteral("Air Vendor"), 9);
        }
        // The edit turns the text into capitals, which is why TYPED is looked for below.
        Type(dlg->EditConfirmNo, QStringLiteral("typed"));
        if (key == QLatin1String("<"))
            QTest::mouseClick(dlg->BtnPrev, Qt::LeftButton);
        else if (key == QLatin1String(">"))
            QTest::mouseClick(dlg->BtnNext, Qt::LeftButton);
        else {
            QTest::keyClick(dlg->EditConfirmNo, key == QLatin1String("pgup") ? Qt::Key_PageUp : Qt::Key_PageDown,
                            Qt::ControlModifier);
            // A button's shortcut clicks it a moment later.
            QTest::qWait(250);
        }
        QCOMPARE(m_shown.join(u'|'), QString());
        // The new booking has an empty start and lands on B3, so it counts as moved; the one case
        // that stays put is B3 with Ctrl+PgDn.
        const bool moved = landed != start;
        // After a step the edit shows the confirmation of the booking arrived at. Without one it
        // still shows the typed text.
        QCOMPARE(dlg->EditConfirmNo->text(), moved ? landed : QStringLiteral("TYPED"));
        QVERIFY(dlg->isVisible());
        // A new booking has another caption until it is left; once the dialog has moved to an
        // existing row the caption begins with Edit Booking.
        QCOMPARE(dlg->windowTitle().startsWith(QLatin1String("Edit Booking")), !start.isEmpty() || moved);
        // The booking left was posted with what was typed.
        QCOMPARE(Rows(inv->BookingCDS(), {"ConfirmNo"}).count(QStringLiteral("TYPED")), moved ? 1 : 0);
        // The new booking was posted as a fourth row; stepping between existing ones adds none.
        QCOMPARE(inv->BookingCDS().RecordCount(), start.isEmpty() ? 4 : 3);
        // Cancel now keeps what was posted.
        QTest::mouseClick(dlg->BtnCancel, Qt::LeftButton);
        // A step starts a new save point, so Cancel reaches back to the booking now shown and not
        // to the one left before it.
        QCOMPARE(Rows(inv->BookingCDS(), {"ConfirmNo"}).count(QStringLiteral("TYPED")), moved ? 1 : 0);
        // The invoice dialog is told once, when this dialog closes, and not for the step in
        // between.
        QCOMPARE(host.Calls.join(u'|'), QStringLiteral("reactivate"));
    }

    // Copy Booking posts the booking and starts a copy of it within the invoice.
    void copyBooking_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<QString>("fare"); // stored
        QTest::addColumn<QString>("copied"); // fare/ticket/confirmation/agents of the copy
        QTest::addColumn<bool>("closed");   // the invoice's period is closed
        QTest::addColumn<QString>("statuses"); // submit-to/client status of the copy
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The copy takes over the fare, the confirmation number and the agent but not the
            // ticket number, which belongs to one booking.
            QTest::newRow(qPrintable(n + QLatin1String("sale"))) << e << QStringLiteral("S") << QStringLiteral("10000")
                                                                 << QStringLiteral("10000/null/B1/1") << false
                                                                 << QStringLiteral("A/O");
            // A refund's copy keeps the refund's sign.
            QTest::newRow(qPrintable(n + QLatin1String("refund"))) << e << QStringLiteral("R") << QStringLiteral("-10000")
                                                                   << QStringLiteral("-10000/null/B1/1") << false
                                                                   << QStringLiteral("A/O");
            // A copy in a closed period can only track commission.
            QTest::newRow(qPrintable(n + QLatin1String("closed period"))) << e << QStringLiteral("S")
                                                                          << QStringLiteral("10000")
                                                                          << QStringLiteral("10000/null/B1/1") << true
                                                                          << QStringLiteral("C/N");
        }
    }
    void copyBooking()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, invoiceType);
        QFETCH(QString, fare);
        QFETCH(QString, copied);
        QFETCH(bool, closed);
        QFETCH(QString, statuses);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = InvoiceWithBookings(session, invoiceType, 1);
        // A period end on the issue date itself already closes the period, as in
        // newBookingAgainstPeriodEnd.
        if (closed)
            TSessionValues::Current().CachedEOPDate =
                inv->MainQueryDataset()->FieldByName(QStringLiteral("IssueDate"))->AsDateTime().date();
        // The source gets submit-to A and a ticket number, so that the copy has something to leave
        // out, and in the closed period something to change.
        SetRow(inv->BookingCDS(), {{"SubmitTo_LinkCode", QStringLiteral("A")},
                                   {"StartingTicketNo", QStringLiteral("0123456789")},
                                   {"TotalFare", fare}});
        const qint64 source = BookingNo(*inv);
        auto dlg = Dialog();
        dlg->LoadBooking(source, -1, inv.get(), nullptr);
        Show(*dlg);
        TfmBookingAgentFrame &ag = *dlg->fmBookingAgentFrame1;
        // The agent controls are on their own page, which must be in front for the typing to
        // arrive there.
        dlg->PageControlBooking->setCurrentIndex(TfmBookingDlg::TabAgents);
        ag.EditAgent->SetProfileNameAndNo(QStringLiteral("Agent One"), 300);
        Type(ag.EditAmount, QStringLiteral("5.00"));
        QTest::keyClick(ag.EditAmount, Qt::Key_Tab);
        QTest::mouseClick(ag.AddButton, Qt::LeftButton);
        dlg->PageControlBooking->setCurrentIndex(TfmBookingDlg::TabGeneral);
        // The source is posted by this click together with the agent just added, and the copy
        // becomes the current row.
        QTest::mouseClick(dlg->BtnCopyBk, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), QString());
        QCOMPARE(inv->BookingCDS().RecordCount(), 2);
        TClientDataSet &b = inv->BookingCDS();
        QVERIFY(BookingNo(*inv) != source);
        // One agent is counted although the source has one too, so the agent data set shows the
        // current booking's rows.
        QCOMPARE(Text(b, "TotalFare") + u'/' + Text(b, "StartingTicketNo") + u'/' + Text(b, "ConfirmNo") + u'/' +
                     QString::number(inv->AgentBkgCDS().RecordCount()),
                 copied);
        QCOMPARE(Text(b, "SubmitTo_LinkCode") + u'/' + Text(b, "ClientPayStatus_LinkCode"), statuses);
        // The refund case shows 100.00 here as well, while its row holds -10000.
        QCOMPARE(dlg->EditTotalFare->text(), QStringLiteral("100.00"));
        QVERIFY(dlg->windowTitle().startsWith(QLatin1String("Copy Booking")));
        // Nothing to show the history of before the invoice is saved.
        QVERIFY(!dlg->BtnHistory->isVisible());
        QCOMPARE(dlg->PageControlBooking->currentIndex(), int(TfmBookingDlg::TabGeneral));
        // Cancel drops the copy; the booking copied stays posted with its agent.
        QTest::mouseClick(dlg->BtnCancel, Qt::LeftButton);
        // Copying set a new save point after posting the source. Cancel therefore removes just the
        // copy and puts the data set back on the source.
        QCOMPARE(inv->BookingCDS().RecordCount(), 1);
        QCOMPARE(BookingNo(*inv), source);
        QCOMPARE(Rows(inv->AgentBkgCDS(), {"Agent_LinkNo"}), QStringLiteral("300"));
    }

    // The smaller fields go into their columns on OK, upper-cased where codes are kept.
    void minorFieldsStored_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Shortens the table: a case is its name, the object name of the edit, what is typed,
            // the column and the text expected in it.
            auto row = [&](const char *Name, const char *Edit, const char *Typed, const char *Column, const char *Stored) {
                QTest::newRow(qPrintable(n + QLatin1String(Name)))
                    << e << QString::fromLatin1(Edit) << QString::fromLatin1(Typed) << QString::fromLatin1(Column)
                    << QString::fromLatin1(Stored);
            };
            // Codes are stored in capitals, as here, while free text such as the description and
            // the department keeps its case.
            row("fare code", "EditFareCode", "yb", "FareCode", "YB");
            row("description", "EditDescription", "Compact", "CarDesc", "Compact");
            row("party", "EditNumberInParty", "3", "NumberInParty", "3");
            // The body first stores 7 in this column, so null proves that emptying the edit clears
            // the value and does not just leave it unset.
            row("no party", "EditNumberInParty", "", "NumberInParty", "null");
            row("rooms", "EditNumberOfRooms", "2", "NumberOfRooms", "2");
            row("ticket designator", "EditTicketDesig", "ch50", "TicketDesig", "CH50");
            row("tour code", "EditTourCode", "it123", "TourCode", "IT123");
            row("department", "EditPassengerDepartment", "Sales", "PassengerDept", "Sales");
            row("record locator", "EditRecordLocator", "abc123", "RecordLocator", "ABC123");
            row("confirmation", "EditConfirmNo", "x9y", "ConfirmNo", "X9Y");
            // The mask puts each carrier in its column as it is typed.
            row("carriers", "EditFlownCarrier", "acua", "FlownCarrier", "AC UA ");
            // Amounts are typed with decimals and stored in cents: 250.00 becomes 25000.
            row("high fare", "EditHigh", "250.00", "HighFare", "25000");
            row("low fare", "EditLow", "199.50", "LowFare", "19950");
            row("final payment", "EditFinalPayAmt", "80.00", "FinalPayAmt", "8000");
            row("final payment date", "EditFinalPayDate", "2026-09-01", "FinalPayDate", "2026-09-01");
        }
    }
    void minorFieldsStored()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = InvoiceWithBookings(session, QStringLiteral("S"), 1);
        SetRow(inv->BookingCDS(), {{"NumberInParty", QStringLiteral("7")}});
        auto dlg = Dialog();
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        Show(*dlg);
        auto *target = dlg->findChild<QLineEdit *>(edit);
        QVERIFY(target);
        dlg->PageControlBooking->setCurrentWidget(target->parentWidget());
        // A date is set through the control and not typed, so the case does not depend on the
        // display format of dates.
        if (auto *date = qobject_cast<TDateEdit *>(target))
            date->SetValue(QDate::fromString(typed, Qt::ISODate));
        else {
            // Leaving the edit commits the text, as a user's Tab would.
            Type(target, typed);
            QTest::keyClick(target, Qt::Key_Tab);
        }
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), QString());
        TField *f = inv->BookingCDS().FieldByName(column);
        // Dates are compared in ISO form whatever text the engine's field would give. The choice
        // rests on the column name ending in Date.
        const QString value = f->IsNull() ? QStringLiteral("null")
                              : column.endsWith(QLatin1String("Date")) ? f->AsDateTime().date().toString(Qt::ISODate)
                                                                        : f->AsString();
        QCOMPARE(value, stored);
        // Shown again as typed.
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        // The column holds a carrier in three characters, "AC UA ", and the mask shows it
        // right-aligned in a wider place, hence the blanks in front.
        if (column == QLatin1String("FlownCarrier"))
            QCOMPARE(Filled(target), QStringLiteral("    AC/    UA"));
    }

    // Travel types in their sort order, the host codes (hidden when there are none) and the caption.
    void travelTypeAndHostCode_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("hostCodes");
        QTest::addColumn<QString>("storedHost");
        QTest::addColumn<int>("pickHost"); // item; -1 leaves it
        QTest::addColumn<QString>("savedHost");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("host kept"))) << e << true << QStringLiteral("6") << -1
                                                                      << QStringLiteral("6");
            // Item 0 is the empty entry, so item 1 is the first code in the list, the one with
            // number 5.
            QTest::newRow(qPrintable(n + QLatin1String("host chosen"))) << e << true << QStringLiteral("6") << 1
                                                                        << QStringLiteral("5");
            // Choosing the empty entry stores null; the number that was there does not remain.
            QTest::newRow(qPrintable(n + QLatin1String("host emptied"))) << e << true << QStringLiteral("6") << 0
                                                                         << QStringLiteral("null");
            QTest::newRow(qPrintable(n + QLatin1String("no host codes"))) << e << false << QString() << -1
                                                                          << QStringLiteral("null");
        }
    }
    void travelTypeAndHostCode()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, hostCodes);
        QFETCH(QString, storedHost);
        QFETCH(int, pickHost);
        QFETCH(QString, savedHost);
        TGlobalDefaults &defaults = TGlobalDefaults::Instance();
        // The position in the sorted list differs from the number: Car is at index 1 with number
        // 3, and Hotel at index 2 with number 2. Mixing up index and number would fail here.
        defaults.SortedTravelTypeList = {QStringLiteral("Air"), QStringLiteral("Car"), QStringLiteral("Hotel")};
        defaults.SortedTravelTypeNoList = {1, 3, 2};
        // An entry is the number, the code and the name, separated by tabs. The number is stored
        // and the code is shown.
        if (hostCodes)
            TGlobalLookupLists::Instance().HostCodeList = {QStringLiteral("5\tH1\tHost one"),
                                                          QStringLiteral("6\tH2\tHost two")};
        TSetupSession session(m_dbs(engine), 1);
        auto inv = InvoiceWithBookings(session, QStringLiteral("S"), 1);
        SetRow(inv->BookingCDS(), {{"TravelType_LinkNo", QStringLiteral("2")},
                                   {"PassengerName", QStringLiteral("SMITH/JOHN")},
                                   {"FlownCarrier", QStringLiteral("AC UA DL ")}});
        if (!storedHost.isEmpty())
            SetRow(inv->BookingCDS(), {{"HomeHost_LinkNo", storedHost}});
        auto dlg = Dialog();
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        Show(*dlg);
        QCOMPARE(dlg->ComboBoxTravelType->currentText(), QStringLiteral("Hotel"));
        // The caption is put together from the passenger, the travel type and the invoice number,
        // which is unassigned before the invoice is saved.
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Edit Booking SMITH/JOHN Hotel (Invoice # Unassigned)"));
        // Three carriers of three characters are spread over the mask's places; the third place is
        // one character narrower than the others.
        QCOMPARE(Filled(dlg->EditFlownCarrier), QStringLiteral("    AC/    UA/   DL"));
        QCOMPARE(dlg->ComboBoxHostCode->isVisible(), hostCodes);
        QCOMPARE(dlg->LabelHostCode->isVisible(), hostCodes);
        if (hostCodes)
            QCOMPARE(dlg->ComboBoxHostCode->currentText(), QStringLiteral("H2"));
        if (pickHost >= 0)
            dlg->ComboBoxHostCode->setCurrentIndex(pickHost);
        // The caption must follow the newly chosen travel type at once, before the booking is
        // saved.
        dlg->ComboBoxTravelType->setCurrentIndex(1);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Edit Booking SMITH/JOHN Car (Invoice # Unassigned)"));
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), QString());
        QCOMPARE(Text(inv->BookingCDS(), "TravelType_LinkNo") + u'/' + Text(inv->BookingCDS(), "HomeHost_LinkNo"),
                 QStringLiteral("3/") + savedHost);
        // The carriers come back unchanged, with the blank after the last one, although the edit
        // shows them in another layout.
        QCOMPARE(Text(inv->BookingCDS(), "FlownCarrier"), QStringLiteral("AC UA DL "));
    }

    // What the dialog opens elsewhere goes through its hooks and the invoice dialog's.
    void openingHooks_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("hostOpens");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("calls");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // A case names the button by its object name, tells whether the host can open windows,
            // and gives the enabled state and the calls expected after the click.
            auto row = [&](const char *Name, const char *Button, bool Opens, bool Enabled, const QString &Calls) {
                QTest::newRow(qPrintable(n + QLatin1String(Name)))
                    << e << QString::fromLatin1(Button) << Opens << Enabled << Calls;
            };
            row("fare code", "Button3", false, true, QStringLiteral("fare"));
            row("history", "BtnHistory", false, true, QStringLiteral("history"));
            // The original booking is found through the ticket number 0123456789, which belongs to
            // booking 9101 on invoice 9100.
            row("original booking", "ViewOrigBookingButton", true, true, QStringLiteral("invoice 9100 9101"));
            row("original booking, no invoice window", "ViewOrigBookingButton", false, false, QString());
            row("client payment", "ClientPayStatusButton", true, true, QStringLiteral("payment 55"));
            row("client payment, no payment window", "ClientPayStatusButton", false, false, QString());
            // The row has no vendor payment, so the button is disabled even though the host could
            // show one.
            row("vendor payment not made", "VendorPayStatusButton", true, false, QString());
            row("agent payment", "ViewPymtButton", true, true, QStringLiteral("payment 77"));
            row("agent payment, no payment window", "ViewPymtButton", false, false, QString());
        }
    }
    void openingHooks()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, button);
        QFETCH(bool, hostOpens);
        QFETCH(bool, enabled);
        QFETCH(QString, calls);
        // Several cases run against the same engine, so the rows are removed before they are
        // inserted again. The booking goes before the invoice it refers to and comes back after
        // it.
        m_dbs.ExecAll(engine, {QStringLiteral("delete from Booking where BookingNo = 9101"),
                               QStringLiteral("delete from Invoice where InvoiceNo = 9100"),
                               QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceType_LinkCode, "
                                              "InvoiceNumber) values (9100, 1, 'S', 9100)"),
                               QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                                              "SubmitTo_LinkCode, StartingTicketNo) values (9101, 1, 9100, 700, 'A', "
                                              "'0123456789')")});
        TSetupSession session(m_dbs(engine), 1);
        auto inv = InvoiceWithBookings(session, QStringLiteral("R"), 1);
        // A booking saved before: only such a booking has a history.
        SetRow(inv->BookingCDS(), {{"BookingNo", QStringLiteral("9200")},
                                   {"TicketType_LinkNo", QStringLiteral("3")},
                                   {"OrigTicketNo", QStringLiteral("0123456789")},
                                   {"ClientPaymentNo", QStringLiteral("55")}});
        // The payment number 77 on the agent's row is what the payment button of the agent page
        // passes on.
        inv->AgentBkgCDS().Append();
        inv->AgentBkgCDS().FieldByName(QStringLiteral("Agent_LinkNo"))->SetAsLargeInt(703);
        inv->AgentBkgCDS().FieldByName(QStringLiteral("Payment_LinkNo"))->SetAsLargeInt(77);
        inv->AgentBkgCDS().Post();
        TTestHost host;
        host.Invoices = hostOpens;
        host.Payments = hostOpens;
        auto dlg = Dialog();
        dlg->Host = &host;
        const qint64 bookingNo = BookingNo(*inv);
        dlg->PickFareCode = [&] {
            host.Calls << QStringLiteral("fare");
            return QStringLiteral("yb");
        };
        // Logs "history" for the right booking. Any other number adds an empty entry, and the
        // comparison fails.
        dlg->ShowHistory = [&](qint64 No) { host.Calls << (No == bookingNo ? QStringLiteral("history") : QString()); };
        dlg->LoadBooking(bookingNo, -1, inv.get(), nullptr);
        Show(*dlg);
        auto *b = dlg->findChild<QPushButton *>(button);
        QVERIFY(b);
        // This button works on the agent selected in the list. The selection is cleared first, so
        // that selecting row 0 is a change even if that row was already selected.
        if (button == QLatin1String("ViewPymtButton")) {
            dlg->PageControlBooking->setCurrentIndex(TfmBookingDlg::TabAgents);
            dlg->fmBookingAgentFrame1->AddModifyListView->clearSelection();
            dlg->fmBookingAgentFrame1->AddModifyListView->SelectRow(0);
        } else
            dlg->PageControlBooking->setCurrentWidget(b->parentWidget());
        QVERIFY(b->isVisible());
        // Visible but disabled is what is expected when there is nothing to open or no window to
        // open it in.
        QCOMPARE(b->isEnabled(), enabled);
        if (enabled)
            QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), QString());
        QCOMPARE(host.Calls.join(u'|'), calls);
        // The code from the picker is put into the edit in capitals: yb becomes YB.
        if (button == QLatin1String("Button3"))
            QCOMPARE(dlg->EditFareCode->text(), QStringLiteral("YB"));
        dlg->reject();
    }

    // The tax page last used is kept for the user when the booking is saved.
    void taxPageRemembered_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("reopened");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // OK keeps page 1 for the next dialog. Cancel discards the choice, so the next one
            // starts on page 0.
            QTest::newRow(qPrintable(n + QLatin1String("OK"))) << e << true << 1;
            QTest::newRow(qPrintable(n + QLatin1String("Cancel"))) << e << false << 0;
        }
    }
    void taxPageRemembered()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, ok);
        QFETCH(int, reopened);
        QTemporaryDir dir;
        // Sends the current user's settings to a file in a new temporary folder. The case starts
        // with nothing remembered and leaves the real settings alone.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, dir.filePath(QStringLiteral("user.ini")));
        TSetupSession session(m_dbs(engine), 1);
        auto inv = InvoiceWithBookings(session, QStringLiteral("S"), 1);
        {
            // The first dialog lives in a block of its own, so it is gone before the second is
            // created.
            auto dlg = Dialog();
            QCOMPARE(dlg->PageControlTaxes->currentIndex(), 0);
            dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
            Show(*dlg);
            dlg->PageControlTaxes->setCurrentIndex(1);
            QTest::mouseClick(ok ? dlg->BtnOK : dlg->BtnCancel, Qt::LeftButton);
            QCOMPARE(m_shown.join(u'|'), QString());
        }
        auto again = Dialog();
        // No booking is loaded into the second dialog, so the remembered page is already taken up
        // while the dialog is constructed.
        QCOMPARE(again->PageControlTaxes->currentIndex(), reopened);
    }

    // An adjustment's few fields take the rows of the fare and travel fields it hides.
    void adjustmentLayout_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<QString>("captions");
        QTest::addColumn<bool>("fares");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The two captions show how the same controls are renamed: an adjustment has a memo
            // number and a commission where a sale has a ticket number and a commission amount.
            QTest::newRow(qPrintable(n + QLatin1String("sale"))) << e << QStringLiteral("S")
                                                                 << QStringLiteral("Ticket No/Comm Amt") << true;
            QTest::newRow(qPrintable(n + QLatin1String("adjustment"))) << e << QStringLiteral("A")
                                                                       << QStringLiteral("Memo No/Commission") << false;
        }
    }
    void adjustmentLayout()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, invoiceType);
        QFETCH(QString, captions);
        QFETCH(bool, fares);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = InvoiceWithBookings(session, invoiceType, 1);
        // An exchange shows the original ticket too.
        SetRow(inv->BookingCDS(), {{"SubmitTo_LinkCode", QStringLiteral("A")}, {"TicketType_LinkNo", QStringLiteral("2")}});
        auto dlg = Dialog();
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        Show(*dlg);
        QCOMPARE(dlg->LabelStartTicketNo->text() + u'/' + dlg->LabelCommission->text(), captions);
        // For an adjustment these controls are hidden, which frees the rows that the remaining
        // ones move into.
        for (QWidget *w : std::initializer_list<QWidget *>{dlg->EditTotalFare, dlg->EditDepartDate, dlg->EditItinerary,
                                                            dlg->EditCommRate, dlg->EditEndTicketNo})
            QCOMPARE(w->isVisible(), fares);
        QCOMPARE(dlg->PageControlBooking->isTabVisible(TfmBookingDlg::TabSegments), fares);
        // Ticket type and commission share the depart date's row; the original ticket and the
        // resubmit date the total fare's.
        auto rowOf = [](QWidget *W) { return W->geometry().center().y(); };
        // Centers are compared with a small tolerance, because a box and an edit in the same row
        // need not have the same height. For a sale the two must be in different rows.
        QCOMPARE(qAbs(rowOf(dlg->ComboBoxTicketType) - rowOf(dlg->EditCommission)) < 5, !fares);
        QCOMPARE(qAbs(rowOf(dlg->EditOriginalTicketNo) - rowOf(dlg->EditReSubmitDate)) < 5, !fares);
        QVERIFY(dlg->EditOriginalTicketNo->isVisible());
        if (!fares) {
            // The tab order has to follow the new arrangement as well, or Tab would jump about
            // between the moved controls.
            QCOMPARE(dlg->ComboBoxTicketType->nextInFocusChain(), static_cast<QWidget *>(dlg->EditCommission));
        }
    }

    // A new booking starts with the invoice client's agents in force on the issue date.
    void defaultAgentsOfTheClient_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<qint64>("client");
        QTest::addColumn<QString>("agents");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Agent 703 is taken over with status, remark, amount and rate. Agent 705 is missing
            // because one of its links has ended and the other has not started.
            QTest::newRow(qPrintable(n + QLatin1String("sale"))) << e << QStringLiteral("S") << qint64(701)
                                                                 << QStringLiteral("JONES ANN/703/I/Main/500/5000");
            // On a refund the amount changes its sign while the rate keeps it.
            QTest::newRow(qPrintable(n + QLatin1String("refund"))) << e << QStringLiteral("R") << qint64(701)
                                                                   << QStringLiteral("JONES ANN/703/I/Main/-500/5000");
            QTest::newRow(qPrintable(n + QLatin1String("no client"))) << e << QStringLiteral("S") << qint64(0) << QString();
        }
    }
    void defaultAgentsOfTheClient()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, invoiceType);
        QFETCH(qint64, client);
        QFETCH(QString, agents);
        TSetupSession session(m_dbs(engine), 1);
        auto profiles = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(session.Connection.get());
        auto inv = NewInvoiceWithBooking(session, invoiceType);
        // The client is set on the invoice row before a booking is started, because the default
        // agents are added while the new booking is loaded.
        if (client > 0) {
            inv->MainQueryDataset()->Edit();
            inv->MainQueryDataset()->FieldByName(QStringLiteral("Client_LinkNo"))->SetAsLargeInt(client);
            inv->MainQueryDataset()->Post();
        }
        auto dlg = Dialog();
        dlg->DefaultTicketNo = 0;
        // Passing the profile module gives the dialog access to the client's agents; the dialog is
        // not even shown, so loading alone adds the rows.
        dlg->LoadBooking(-1, -1, inv.get(), profiles.get());
        QCOMPARE(Rows(inv->AgentBkgCDS(), {"Name", "Agent_LinkNo", "AgentStatus_LinkCode", "Remarks", "Amount", "Rate"}),
                 agents);
        // Shown in the agent list; Cancel takes them away with the booking.
        QCOMPARE(dlg->fmBookingAgentFrame1->AddModifyListView->Dataset()->RecordCount(), agents.isEmpty() ? 0 : 1);
        dlg->reject();
        // The booking made by the fixture is the one that is left; the new one has been removed
        // together with its agents.
        QCOMPARE(inv->BookingCDS().RecordCount(), 1);
        QCOMPARE(Rows(inv->AgentBkgCDS(), {"Agent_LinkNo"}), QString());
    }

    // GST and QST only where the country has them; the agency's tax codes name the taxes.
    void taxControlsByCountry_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("shown"); // GST, QST
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The first digit is for GST and the second for QST. Versions 1 and 9 have neither, 2
            // has both and 5 has GST alone, so an unlisted number must simply give none.
            QTest::newRow(qPrintable(n + QLatin1String("no GST"))) << e << 1 << QStringLiteral("00");
            QTest::newRow(qPrintable(n + QLatin1String("GST and QST"))) << e << 2 << QStringLiteral("11");
            QTest::newRow(qPrintable(n + QLatin1String("GST only"))) << e << 5 << QStringLiteral("10");
            QTest::newRow(qPrintable(n + QLatin1String("beyond"))) << e << 9 << QStringLiteral("00");
        }
    }
    void taxControlsByCountry()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, country);
        QFETCH(QString, shown);
        TSessionValues::Current().CountryVersionNo = country;
        // Stored with a blank at the end, which must not appear in the caption. Only the first tax
        // gets a code, so the second keeps its general name.
        TGlobalDefaults::Instance().Tax1Code = QStringLiteral("XG ");
        TSetupSession session(m_dbs(engine), 1);
        auto inv = InvoiceWithBookings(session, QStringLiteral("S"), 1);
        auto dlg = Dialog();
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        Show(*dlg);
        QCOMPARE(QString::number(dlg->EditGSTAmt->isVisible()) + QString::number(dlg->EditQSTAmt->isVisible()), shown);
        // The client's GST is on another page; both levels of tabs are brought to the front before
        // its visibility is checked, since a control on a hidden page does not count as visible.
        dlg->PageControlBooking->setCurrentIndex(TfmBookingDlg::TabMoreTaxes);
        dlg->PageControlTaxes->setCurrentIndex(0);
        QCOMPARE(dlg->EditClientGSTAmt->isVisible(), shown.startsWith(u'1'));
        QStringList captions;
        // The caption of a tax is found as the label whose buddy is the amount edit, so the test
        // does not rely on the labels' names.
        for (QLabel *l : dlg->findChildren<QLabel *>())
            if (l->buddy() == dlg->EditTaxAmt[0] || l->buddy() == dlg->EditTaxAmt[1])
                captions << l->text();
        // Sorted because the order in which child labels are returned is of no interest; "Tax 2"
        // comes before "XG".
        captions.sort();
        QCOMPARE(captions.join(u'|'), QStringLiteral("Tax 2|XG"));
    }

    // The card number's menu offers what can be done with the edit as it is.
    void cardNumberMenu_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("enabled"); // cut, copy, paste, delete, select all
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // With neither text nor clipboard contents there is nothing that any of the five
            // entries could do.
            QTest::newRow(qPrintable(n + QLatin1String("empty"))) << e << QString() << false << QString()
                                                                  << QStringLiteral("00000");
            // Paste depends on the clipboard and Select All on there being text; without a
            // selection the other three stay disabled.
            QTest::newRow(qPrintable(n + QLatin1String("text, clipboard")))
                << e << QStringLiteral("4111") << false << QStringLiteral("x") << QStringLiteral("00101");
            // A selection enables Cut, Copy and Delete. Paste is off because the clipboard is
            // empty.
            QTest::newRow(qPrintable(n + QLatin1String("selected"))) << e << QStringLiteral("4111") << true << QString()
                                                                     << QStringLiteral("11011");
        }
    }
    void cardNumberMenu()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, text);
        QFETCH(bool, selected);
        QFETCH(QString, clipboard);
        QFETCH(QString, enabled);
        // The clipboard outlives a case, so it is set in each one, with an empty text where
        // nothing is to be pasted.
        QApplication::clipboard()->setText(clipboard);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = InvoiceWithBookings(session, QStringLiteral("S"), 1);
        auto dlg = Dialog();
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        dlg->EditQuorvelCCNo->setText(text);
        if (selected)
            dlg->EditQuorvelCCNo->selectAll();
        // Called directly instead of opening the menu, which would wait for a choice. The states
        // are read from the actions afterwards.
        dlg->PopupMenu2Popup();
        QString states;
        for (QAction *a : {dlg->Cut1, dlg->Copy1, dlg->Paste1, dlg->Delete1, dlg->SelectAll1})
            states += QString::number(a->isEnabled());
        QCOMPARE(states, enabled);
        // The text was put into the edit by hand and is not the number stored in the row, so there
        // is no full number to ask the server for.
        QVERIFY(!dlg->ShowFullCreditCardNumber1->isEnabled());
    }

    // Entering the itinerary selects it all, so typing replaces the cities; saved without the slashes.
    void itineraryReplacedOnEntry_data() { EngineRows(); }
    void itineraryReplacedOnEntry()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = InvoiceWithBookings(session, QStringLiteral("S"), 1);
        // Nine characters without separators are three cities of three letters, shown as
        // YUL/CDG/YUL.
        SetRow(inv->BookingCDS(), {{"Itinerary", QStringLiteral("YULCDGYUL")}});
        auto dlg = Dialog();
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        Show(*dlg);
        QCOMPARE(Filled(dlg->EditItinerary), QStringLiteral("YUL/CDG/YUL"));
        // A click too: a line edit selects all by itself only when tabbed into.
        dlg->EditItinerary->setFocus(Qt::MouseFocusReason);
        // Waits for the selection, which need not be there yet when setFocus returns. Typing
        // earlier would add to the old cities instead of replacing them.
        QTRY_COMPARE(dlg->EditItinerary->selectedText(), dlg->EditItinerary->displayText());
        QTest::keyClicks(dlg->EditItinerary, QStringLiteral("YYZ/LHR"));
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), QString());
        // Three cities were replaced by two, and no remainder of the third is left in the column.
        QCOMPARE(Text(inv->BookingCDS(), "Itinerary"), QStringLiteral("YYZLHR"));
    }

    void newVendorFromTheTypedName_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("created");
        QTest::addColumn<QString>("vendor");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The hook's result is looked up again, so the full name of profile 702 replaces the
            // shorter text that was typed.
            QTest::newRow(qPrintable(n + QLatin1String("saved"))) << e << qint64(702) << QStringLiteral("NEW VENDOR/702");
            // A negative number means that no profile was created: the typed name stays and no
            // vendor is set.
            QTest::newRow(qPrintable(n + QLatin1String("cancelled"))) << e << qint64(-1) << QStringLiteral("NEW V/0");
        }
    }
    void newVendorFromTheTypedName()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, created);
        QFETCH(QString, vendor);
        TSetupSession session(m_dbs(engine), 1);
        auto profiles = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(session.Connection.get());
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        auto dlg = Dialog();
        QString asked;
        dlg->CreateProfile = [&](const QString &Type, const QString &Name) {
            asked = Type + u' ' + Name;
            return created;
        };
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), profiles.get());
        dlg->EditVendorName->setText(QStringLiteral("NEW V"));
        // Calls the handler directly, without the question that newProfileFromTheLookup goes
        // through, so this test covers what happens with the created number.
        dlg->EditVendorNameCreateNew();
        QCOMPARE(asked, QStringLiteral("V NEW V"));
        QCOMPARE(dlg->EditVendorName->text() + u'/' + QString::number(dlg->EditVendorName->ProfileNo()), vendor);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_BookingDlg)
#include "tst_BookingDlg.moc"
