/*
 * Opens the invoice window on stored or new invoices, works it by clicks, typing and direct calls
 * of its handlers, and checks both what the window shows and what the database then holds. Most
 * tests empty the invoice tables with Clean(), write a starting invoice with Store(), build a
 * window with Dialog() or through the shell's actions, and load a record before touching it.
 * Questions and follow-up windows are replaced by function members, hooks or registered actions,
 * so nothing waits for a user. Warnings and control errors end up together in m_shown, emptied
 * before each data row.
 */
#include "BookingUiFixture.h"
#include "support/ShellDriver.h"

#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TFmColFieldsDlg.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboARCNo.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "platform/RegistryStore.h"
#include "invoices/client/TNewBookingValues.h"
#include "invoices/ui/TfmBookingDlg.h"
#include "invoices/ui/TfmInvoiceDlg.h"
#include "invoices/ui/TfmInvoiceQueryDlg.h"
#include "profiles/ui/TfmAddModifyAttachmentsFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTemporaryDir>

using namespace BookingUiFixture;

// The invoice window offscreen on both engines: a sale entered with its
// booking and saved with a drawn or typed number, the header's refusals in
// their order, what OK does after the save, the rights, the closed period,
// voiding bookings, the booking list's texts and the quick edit of a booking
// from another window.
class tst_InvoiceDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Filled from two sides: the control errors caught in initTestCase() and the warnings of the
    // windows made by Dialog(). Tests compare the whole list, so an unexpected message fails them
    // too.
    QStringList m_shown;
    // Holds the ini file that takes the place of the user's settings, so the tests neither read
    // nor change the real ones. The directory is removed with this object.
    QTemporaryDir m_registry;

    // What a test wants to set on a stored booking; the rest of the values are fixed in Store().
    // Left as it is, it describes an open supplier booking with a fare of 100.00 and a commission
    // of 10.00. Amounts are in hundredths.
    struct TBkg {
        QString SubmitTo = QStringLiteral("S");
        QString ClientStatus = QStringLiteral("O"), VendorStatus = QStringLiteral("O");
        qint64 TotalFare = 10000, CommAmt = 1000;
        QString Ticket, OrigTicket;
        int TicketType = 0;
        int IndexNo = 0; // 0: the booking's place
        // In hundredths of a percent, so 1500 is 15 %. With 0 no agent booking is stored at all,
        // and AgentPaid then has no effect.
        int AgentRate = 0;
        // Stores the agent booking with the invoice's issue date as its pay date; otherwise the
        // pay date stays null.
        bool AgentPaid = false;
    };
    // A stored invoice of the type with the bookings; its key.
    qint64 Store(TSetupSession &S, const QString &Type, const QDate &Issue, const QList<TBkg> &Bookings,
                 qint64 Number = 900)
    {
        // Works through the invoice module and not through the window, so neither the window's
        // checks nor its rights stand in the way. Everything is written in one transaction, and
        // the key is asked for after the commit.
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(S.Connection.get());
        inv->StartTransaction();
        qint64 recNo = 0, number = Number;
        inv->InsertInvoice(recNo, 701, QDateTime(Issue, QTime()), 1, QString(), QString(), QString(), -1,
                           QStringLiteral("O"), Type, number, QDateTime(), QString(), -1, QString());
        int index = 0;
        for (const TBkg &b : Bookings) {
            TNewBookingValues v;
            ++index;
            // A booking without an index of its own takes its place in the list, counted from 1.
            // headerSort() gives indexes to store bookings in another order than the invoice shows
            // them.
            v.IndexNo = b.IndexNo ? b.IndexNo : index;
            v.VendorNo = 700;
            v.SubmitTo = b.SubmitTo;
            v.ClientPayStatus = b.ClientStatus;
            v.VendorPayStatus = b.VendorStatus;
            v.TotalFare = b.TotalFare;
            v.CommAmt = b.CommAmt;
            v.StartTicketNo = b.Ticket;
            v.OrigTicketNo = b.OrigTicket;
            v.TicketTypeNo = b.TicketType;
            v.TravelTypeNo = 1;
            qint64 booking = -1;
            inv->InsertBookingFull(booking, -1, v);
            // The agent line gets an amount of 0 beside its rate. It stays 0 until something works
            // it out, which is why quickEdit() expects 1000/0 where the commission did not change.
            if (b.AgentRate)
                inv->InsertAgentBkg(-1, booking, 1, 703, b.AgentPaid ? QDateTime(Issue, QTime()) : QDateTime(),
                                    QString(), 0, b.AgentRate, QStringLiteral("I"), QString());
        }
        inv->CommitTransaction();
        return inv->RecNo();
    }
    // Brings the database back to a known start: no invoices, bookings or payments, and fixed
    // counters. Branches and profiles stay, as they are inserted once for the whole run.
    void Clean(TSqlEngine E)
    {
        // Lines that hang on a booking, an invoice or a payment are deleted before the record they
        // point to.
        for (const char *t : {"TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking", "Invoice",
                              "ChangeLog"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // Sales and refunds draw from separate counters, set to 500 and 700 so that a stored
        // number tells which one was used. Branch 1 is the one that has these values reset.
        m_dbs.Exec(E, QStringLiteral("update Branch set SalesInvoiceNextNo=500, RefundInvoiceNextNo=700, "
                                     "TicketNo='0000001000' where BranchNo=1"));
    }
    // Makes a window on the session's connection with the given invoice level; payments are at
    // level 2. The rights are set before the window is built. The session has to outlive the
    // window, so tests declare it first. Nothing is loaded yet: members such as InvoiceType or
    // InvoiceView are set between this and LoadRecord().
    std::unique_ptr<TfmInvoiceDlg> Dialog(TSetupSession &S, int Level = 2)
    {
        S.Database->KDVUserPermissions().InvoicePermissions = Level;
        S.Database->KDVUserPermissions().PaymentPermissions = 2;
        auto dlg = std::make_unique<TfmInvoiceDlg>(nullptr, true, S.Connection.get());
        // Warnings are gathered and not shown, because a message box would wait for a click that
        // does not come.
        dlg->ShowWarning = [this](const QString &Text) { m_shown << Text; };
        return dlg;
    }
    // Waits until the window is active, since keyboard focus and the events that hang on it need
    // an active window, offscreen too.
    static void Show(QWidget &W)
    {
        W.show();
        QApplication::setActiveWindow(&W);
        QVERIFY(QTest::qWaitForWindowActive(&W));
    }
    // The texts of the column defined as Col, in list order.
    static QString Column(TfmInvoiceDlg &D, int Col)
    {
        // A column is found by the tag it was defined with and not by its position, because users
        // can hide and move columns. The row texts are joined with a bar, so two rows read like
        // Open|Voided.
        TCDSListView &l = *D.BookingListView;
        int shown = -1;
        for (int c = 0; c < l.VisibleColumnCount(); ++c)
            if (l.ColumnTag(c) == Col)
                shown = c;
        // A hidden column gives a text of its own, so it cannot be mistaken for an empty list.
        if (shown < 0)
            return QStringLiteral("(not shown)");
        QStringList t;
        for (int r = 0; r < l.ItemCount(); ++r)
            t << l.model()->index(r, shown).data().toString();
        return t.join(u'|');
    }
    // Row selected alone, as a click on it does.
    static void Pick(TfmInvoiceDlg &D, int Row)
    {
        // Goes through the selection model, which clears the old selection and marks the whole
        // row. The buttons that depend on the selection follow from that, without a mouse position
        // being needed.
        TCDSListView &l = *D.BookingListView;
        l.selectionModel()->setCurrentIndex(l.model()->index(Row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The window as the main window's menu and the other windows open it: through the
    // shell's action, modeless.
    static std::unique_ptr<TfmInvoiceDlg> OpenByShell(const QString &Action, const QVariantMap &Args)
    {
        // The action returns no window, so the window is looked for among the visible top-level
        // ones. The first one found is taken, so an earlier invoice window has to be closed before
        // this is called again. The caller becomes the owner, and null means that none opened.
        TShellActions::Run(Action, nullptr, Args);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfmInvoiceDlg *>(w); d && d->isVisible())
                return std::unique_ptr<TfmInvoiceDlg>(d);
        return nullptr;
    }
    // The headings of the visible columns from left to right, which shows both the choice and the
    // order of the columns.
    static QStringList Captions(TCDSListView &L)
    {
        QStringList c;
        for (int i = 0; i < L.model()->columnCount(); ++i)
            c << L.model()->headerData(i, Qt::Horizontal).toString();
        return c;
    }
    // A mouse click on the heading of that caption.
    static bool ClickHeader(TfmInvoiceDlg &D, const QString &Caption)
    {
        TCDSListView &l = *D.BookingListView;
        const int column = int(Captions(l).indexOf(Caption));
        // A caption that is not among the visible columns gives false and no click, so the caller
        // can name the missing heading.
        if (column < 0)
            return false;
        // The heading is scrolled into view first, because the click goes to a point in the
        // visible part of the header.
        l.scrollTo(l.model()->index(0, column));
        QHeaderView *h = l.header();
        // Aims at the middle of the section: near its edges a press would take hold of the border
        // to resize the column.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
        return true;
    }
    // One booking through the booking dialog: supplier, vendor, fare, OK.
    void AddBooking(TfmInvoiceDlg &D, const QString &Fare)
    {
        // Needs a window that is loaded and shown, as it clicks its buttons. The new booking goes
        // into the window's list and reaches the database only when the invoice itself is saved.
        QTest::mouseClick(D.BtnNew, Qt::LeftButton);
        TfmBookingDlg *b = D.fmBookingDlg();
        QVERIFY(b && b->isVisible());
        // BookingDlgShowing has to follow the booking dialog: set while it is open, cleared after
        // OK.
        QVERIFY(D.BookingDlgShowing);
        // Answers each question of the booking dialog with yes, so that OK goes through without a
        // message box.
        b->ConfirmContinue = [](const QString &) { return true; };
        b->ComboBoxSubmitTo->setCurrentIndex(1);
        // The change handler is called by hand after the index is set, so the dialog has taken in
        // the supplier choice before the vendor is entered.
        b->ComboBoxSubmitToChange(1);
        b->EditVendorName->SetProfileNameAndNo(QStringLiteral("SKY AIR"), 700);
        Commit(b->EditTotalFare, Fare);
        QTest::mouseClick(b->BtnOK, Qt::LeftButton);
        QVERIFY(!b->isVisible());
        QVERIFY(!D.BookingDlgShowing);
    }

private slots:
    void initTestCase()
    {
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        QVERIFY(m_registry.isValid());
        // From here on settings of the current user go to the temporary file. cleanupTestCase()
        // sets the path back to empty before the directory disappears.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_registry.filePath(QStringLiteral("user.ini")));
        m_dbs.Create(QStringLiteral("invoicedlg"));
        // The fixed records that the tests refer to by number: branches 1 and 2, vendor 700,
        // client 701 and agent 703.
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs.ExecAll(e, {
                QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, 'Main')"),
                QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (2, 1, 'Old')"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceID) "
                               "values (700, 1, 'V', 'SKY AIR', 'SK')"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) "
                               "values (701, 1, 'I', 'ADAMS FAMILY')"),
                QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) "
                               "values (703, 1, 'A', 'JONES ANN')"),
            });
        // Each entry is a tab-separated line ending in Y or N for active or not. Branch 2 is the
        // inactive one, which refusals() counts on.
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        // Branch 9 is offered but has no row: its counters cannot be written.
        l.BranchList = {QStringLiteral("1\t1\tMain\t\tY"), QStringLiteral("2\t2\tOld\t\tN"),
                        QStringLiteral("9\t9\tGhost\t\tY")};
        l.AllowedBranchList = QStringLiteral("*");
        // Two different bank numbers, so that the bank offered after OK shows which default was
        // used: 3 for money received on a sale, 7 for money paid out on a refund.
        TGlobalDefaults::Instance().ReceiptBankNo = 3;
        TGlobalDefaults::Instance().DisbursementBankNo = 7;
        TGlobalDefaults::Instance().AutoCashPay = true;
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, QString());
        // Lookup lists and error handler are shared by the whole process, so they are emptied
        // before the databases go.
        TGlobalLookupLists::Instance().Clear();
        m_dbs.Clear();
    }
    void init()
    {
        m_shown.clear();
        TSessionValues::Current().CountryVersionNo = 1;
        // The last closed day is 31 January 2026. An invoice issued on that day is still in the
        // closed period, one issued on 1 February is not.
        TSessionValues::Current().CachedEOPDate = QDate(2026, 1, 31);
    }

    void saleThroughDialog_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // The invoice number entered by hand; empty leaves the number to be drawn from the
        // branch's counter.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("branch");
        QTest::addColumn<QString>("number");   // stored
        QTest::addColumn<QString>("counter");  // the branch's next afterwards
        QTest::addColumn<QString>("warning");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // A drawn number moves the counter past itself, from 500 to 501. A typed number is
            // stored as the counter as it stands, so 4242 leaves 4242 and not 4243. The ten-digit
            // number is above what 32 bits can hold, so it would be spoiled by a narrower integer
            // on its way. Branch 9 has no row to write a counter to, so branch 1 keeps its 500.
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("drawn number, counter only moved by the draw")))
                << e << "" << 1 << "500" << "501" << "";
            QTest::newRow(qPrintable(n + QLatin1String("typed number becomes the branch's next")))
                << e << "4242" << 1 << "4242" << "4242" << "";
            QTest::newRow(qPrintable(n + QLatin1String("typed ten-digit number kept whole")))
                << e << "9999999999" << 1 << "9999999999" << "9999999999" << "";
            QTest::newRow(qPrintable(n + QLatin1String("counter that cannot follow is a warning, invoice saved")))
                << e << "4243" << 9 << "4243" << "500"
                << "The invoice was saved, but the next invoice number was not stored: Unable To Set Next Invoice "
                   "Number";
        }
    }
    void saleThroughDialog()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, typed);
        QFETCH(int, branch);
        QFETCH(QString, number);
        QFETCH(QString, counter);
        QFETCH(QString, warning);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dlg = Dialog(session);
        // A first argument of -1 asks for a new invoice; the second one names an invoice to copy
        // from, and -1 means none.
        dlg->LoadRecord(-1, -1);
        Show(*dlg);
        // Printing is switched off so that OK ends with the save and starts no printing
        // afterwards.
        dlg->CheckBoxPrintInv->setChecked(false);
        // The key is there as soon as the new invoice is loaded, while its number is still
        // unassigned as the title says. The same key finds the stored row later on.
        const qint64 key = dlg->RecNo();
        QVERIFY(key > 0);
        QVERIFY(dlg->windowTitle().startsWith(QStringLiteral("Create New Sale Invoice #(Unassigned)")));
        dlg->EditIssueDate->SetValue(QDate(2026, 3, 2));
        dlg->EditBranch->SetBranchNo(branch);
        dlg->EditClientName->SetProfileNameAndNo(QStringLiteral("ADAMS FAMILY"), 701);
        // Set on the booking dialog before it is first opened; AddBooking() sets the same answer
        // again on the open one.
        dlg->BookingDlg().ConfirmContinue = [](const QString &) { return true; };
        // Tab leaves the field and so takes in the typed number. Enter is avoided, as it would
        // press the window's OK button.
        if (!typed.isEmpty()) {
            Type(dlg->EditInvoiceNumber, typed);
            QTest::keyClick(dlg->EditInvoiceNumber, Qt::Key_Tab);
        }
        AddBooking(*dlg, QStringLiteral("250.00"));
        QCOMPARE(Column(*dlg, TfmInvoiceDlg::colTotalFare), QStringLiteral("250.00"));
        QCOMPARE(dlg->DispTotalOpen->text(), QStringLiteral("250.00"));
        // With a booking in the list the invoice type is locked.
        QVERIFY(!dlg->ComboBoxInvoiceType->isEnabled());
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        // In the last case the warning comes after the save, so the window still ends as accepted
        // and the row is there.
        QCOMPARE(m_shown.join(u'|'), warning);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // The key as a named parameter for the queries below. Texts() gives the result as one
        // text, with the rows separated by commas.
        const QVariantMap k{{QStringLiteral("No"), key}};
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceNumber || '/' || Client_LinkNo || '/' || "
                                                    "Branch_LinkNo from Invoice where InvoiceNo=:No"), k),
                 number + QStringLiteral("/701/%1").arg(branch));
        // The fare typed as 250.00 is stored as 25000, with the supplier code S and the vendor's
        // number.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select TotalFare || '/' || SubmitTo_LinkCode || '/' || Vendor_LinkNo "
                                                    "from Booking where Invoice_LinkNo=:No"), k),
                 QStringLiteral("25000/S/700"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select SalesInvoiceNextNo from Branch where BranchNo=1")), counter);
        // A supplier booking uses no ticket: the branch's next ticket stays.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select TicketNo from Branch where BranchNo=1")),
                 QStringLiteral("0000001000"));
        // The booking now carries the server's key.
        QVERIFY(Column(*dlg, TfmInvoiceDlg::colBookingNo).toLongLong() > 0);
        // A second window reads the saved invoice from the database, which shows that the number
        // also survives the way back. The comparison is made in 64 bits for the ten-digit case.
        auto again = Dialog(session);
        again->LoadRecord(key, -1);
        QCOMPARE(again->EditInvoiceNumber->Value(), number.toLongLong());
    }

    void refusals_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // A null date stands for an issue date left empty.
        QTest::addColumn<QDate>("issue");
        QTest::addColumn<qint64>("client");
        QTest::addColumn<int>("branch");
        QTest::addColumn<QString>("refusal");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Each row leaves the later faults in place, so the message shows which check comes
            // first. The first one has a closed date, no client and an inactive branch, and is
            // refused for the date. Each following row mends the fault named before it, until the
            // branch alone is wrong.
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("closed period first")))
                << e << QDate(2026, 1, 31) << qint64(0) << 2 << "Cannot enter invoice in a closed End-Of-Period.";
            QTest::newRow(qPrintable(n + QLatin1String("issue date next")))
                << e << QDate() << qint64(0) << 2 << "Issue Date Is Missing.";
            QTest::newRow(qPrintable(n + QLatin1String("client next")))
                << e << QDate(2026, 2, 1) << qint64(0) << 2 << "Client Name Is Missing.";
            QTest::newRow(qPrintable(n + QLatin1String("inactive branch last")))
                << e << QDate(2026, 2, 1) << qint64(701) << 2 << "Cannot Create An Invoice For An Inactive Branch";
        }
    }
    void refusals()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, issue);
        QFETCH(qint64, client);
        QFETCH(int, branch);
        QFETCH(QString, refusal);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dlg = Dialog(session);
        // Branch 2 is inactive and can be chosen only while inactive branches are listed. The
        // switch is set before the load and once more after it, so it holds whatever the load does
        // to the field.
        dlg->EditBranch->SetShowInactive(true);
        dlg->LoadRecord(-1, -1);
        dlg->EditBranch->SetShowInactive(true);
        Show(*dlg);
        dlg->EditIssueDate->SetValue(issue);
        dlg->EditBranch->SetBranchNo(branch);
        // A client of 0 leaves the name field as the new invoice has it, which is empty.
        if (client > 0)
            dlg->EditClientName->SetProfileNameAndNo(QStringLiteral("ADAMS FAMILY"), client);
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        // Exactly one message: the first fault ends the checks, and the others are not listed with
        // it.
        QCOMPARE(m_shown, QStringList{refusal});
        QVERIFY(dlg->isVisible());
        // The window is still open and has no result, so the user can correct the entry. No row
        // was written, and branch 1 kept its 500: a refused save does not use up a number.
        QCOMPARE(dlg->result(), 0);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Invoice")), QStringLiteral("0"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select SalesInvoiceNextNo from Branch where BranchNo=1")),
                 QStringLiteral("500"));
    }

    void afterOk_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("print");
        // The order is that of PromptForPayment() below: the amount in hundredths, the payment
        // type, the bank and the method, where -1 is no method chosen.
        QTest::addColumn<QString>("prompt"); // amount/type/bank/method, empty: not offered
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The refund's fare of -12000 is offered as a positive 12000, with type 1 and the bank
            // for paying out. The sale has type 0 and the bank for receipts.
            QTest::newRow(qPrintable(n + QLatin1String("unchanged refund: payment made, printed")))
                << e << "R" << true << "12000/1/7/-1";
            QTest::newRow(qPrintable(n + QLatin1String("unchanged sale: payment received, not printed")))
                << e << "S" << false << "12000/0/3/-1";
        }
    }
    void afterOk()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(bool, print);
        QFETCH(QString, prompt);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        TBkg b;
        b.TotalFare = type == u"R" ? -12000 : 12000;
        const qint64 key = Store(session, type, QDate(2026, 3, 2), {b});
        // The stored setting starts as the opposite of what the test will choose. So the box is
        // seen to follow the setting when the window opens, and the setting is seen to change when
        // OK is pressed.
        SessionRoutines::SetPerUserRegString(QStringLiteral("PrintInvAfterSaving"), print ? QStringLiteral("N") : QStringLiteral("Y"));
        auto dlg = Dialog(session);
        QStringList offered;
        QList<qint64> printed;
        // Records what the window offers in place of opening a payment window. The invoice was not
        // changed, so the offer does not depend on an edit.
        dlg->PromptForPayment = [&](const TInvoicePaymentPrompt &P) {
            offered << QStringLiteral("%1/%2/%3/%4").arg(P.Amount).arg(P.PayType).arg(P.BankNo).arg(P.PayMethod);
        };
        // Gets the key of the invoice to print. The list kept here also shows that it is called
        // once and not at all when the box is clear.
        dlg->PrintInvoice = [&](qint64 No) { printed << No; };
        dlg->LoadRecord(key, -1);
        Show(*dlg);
        QCOMPARE(dlg->CheckBoxPrintInv->isChecked(), !print);
        dlg->CheckBoxPrintInv->setChecked(print);
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // OK writes the state of the box back as the user's new default.
        QCOMPARE(SessionRoutines::GetPerUserRegString(QStringLiteral("PrintInvAfterSaving")), print ? QStringLiteral("Y") : QStringLiteral("N"));
        QCOMPARE(offered.join(u' '), prompt);
        QCOMPARE(printed, print ? QList<qint64>{key} : QList<qint64>());
    }

    void printAfterSave_data() { EngineRows(); }
    void printAfterSave()
    {
        QFETCH(TSqlEngine, engine);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        // The printing dialog works on the session's connection.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // The guard runs at the end of the test, also when a check fails and returns early. It is
        // declared after the session, so the process connection is reset before the session it
        // points to is gone.
        const auto unset = qScopeGuard([] { TDMAppServerClient::SetProcessConnection(nullptr); });
        const qint64 key = Store(session, QStringLiteral("S"), QDate(2026, 3, 2), {TBkg()});
        auto dlg = Dialog(session);
        dlg->LoadRecord(key, -1);
        Show(*dlg);
        // PrintInvoice is left alone here, so OK goes the whole way to the program's own printing.
        dlg->CheckBoxPrintInv->setChecked(true);
        // Typed, not committed: Enter would press OK already, and the click a second time.
        Type(dlg->EditRecordLocator, QStringLiteral("ABC123"));
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), QString());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // The printing dialog printed this invoice alone, once, after the save.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select RecNo from ChangeLog where TableName='INVOICE' "
                                                    "and Description='Reprint'")),
                 QString::number(key));
        // The locator was still being typed when OK was clicked, and it must be in the stored
        // invoice nevertheless.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select RecordLocator from Invoice where InvoiceNo=:No"),
                             {{QStringLiteral("No"), key}}),
                 QStringLiteral("ABC123"));
    }

    void rights_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        // The text raised when a window is asked for a new invoice, and in the next column when it
        // is asked for a stored one. Empty means that the load goes through.
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("open");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The levels are codes and not a rising scale: 0 reads, 1 reads and writes, 3 may do
            // nothing, 4 may create but not view. Comparing them by size would therefore give
            // wrong rights.
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("create level creates but does not open")))
                << e << 4 << "" << "You Do Not Have Permission To View Invoices";
            QTest::newRow(qPrintable(n + QLatin1String("read only opens but does not create")))
                << e << 0 << "You Do Not Have Permission To Create Invoices" << "";
            QTest::newRow(qPrintable(n + QLatin1String("none does neither")))
                << e << 3 << "You Do Not Have Permission To Create Invoices"
                << "You Do Not Have Permission To View Invoices";
            QTest::newRow(qPrintable(n + QLatin1String("read/write does both"))) << e << 1 << "" << "";
        }
    }
    void rights()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(QString, create);
        QFETCH(QString, open);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        // The invoice is stored before Dialog() puts the level under test on the session's rights.
        const qint64 key = Store(session, QStringLiteral("S"), QDate(2026, 3, 2), {TBkg()});
        {
            // A window of its own for the create attempt, gone at the end of the block, so the
            // state it leaves does not touch the attempt to open.
            auto dlg = Dialog(session, level);
            QCOMPARE(RaisedText([&] { dlg->LoadRecord(-1, -1); }), create);
        }
        auto dlg = Dialog(session, level);
        QCOMPARE(RaisedText([&] { dlg->LoadRecord(key, -1); }), open);
        // OK is switched off for the read-only level. At levels 3 and 4 the load was refused with
        // an exception and the button is still as the window was built.
        QCOMPARE(dlg->BtnOK->isEnabled(), level != 0);
    }

    void closedPeriod_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("issue");
        QTest::addColumn<bool>("headerEnabled");
        // One digit for each booking in list order, 1 when the void button is on while that
        // booking is selected.
        QTest::addColumn<QString>("voidEnabled"); // per booking: supplier, commission tracking
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The date of 15 January lies before the end of the closed period. The header fields
            // are locked then, and so is voiding the supplier booking, while the commission
            // tracking booking can still be voided.
            QTest::newRow(qPrintable(n + QLatin1String("closed: header locked, only commission tracking voids")))
                << e << QDate(2026, 1, 15) << false << "0 1";
            QTest::newRow(qPrintable(n + QLatin1String("open period: all free"))) << e << QDate(2026, 2, 15) << true
                                                                                 << "1 1";
        }
    }
    void closedPeriod()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, issue);
        QFETCH(bool, headerEnabled);
        QFETCH(QString, voidEnabled);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        TBkg ct;
        // Submit-to C with client status N makes this a commission tracking booking. It is stored
        // second, so it is the second digit of the expected text.
        ct.SubmitTo = QStringLiteral("C");
        ct.ClientStatus = QStringLiteral("N");
        const qint64 key = Store(session, QStringLiteral("S"), issue, {TBkg(), ct});
        auto dlg = Dialog(session);
        dlg->LoadRecord(key, -1);
        Show(*dlg);
        QCOMPARE(dlg->EditIssueDate->isEnabled(), headerEnabled);
        QCOMPARE(dlg->EditARCNo->isEnabled(), headerEnabled);
        QCOMPARE(dlg->EditBranch->isEnabled(), headerEnabled);
        QStringList enabled;
        for (int i = 0; i < dlg->BookingListView->ItemCount(); ++i) {
            // The void button follows the selection, so each row is selected by itself before the
            // button is read.
            Pick(*dlg, i);
            enabled << (dlg->BtnVoid->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"));
        }
        QCOMPARE(enabled.join(u' '), voidEnabled);
    }

    void voidBookings_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("secondVendor");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<QString>("open");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The bookings are voided one after the other in list order. When the second one turns
            // out to be paid, the first is already voided and stays so: of the 300.00 open at the
            // start, 100.00 goes and 200.00 remains.
            QTest::newRow(qPrintable(n + QLatin1String("second paid: first voided, then refused")))
                << e << "C" << "Invoice Has Been Paid -- Void Payment(s) First." << "Voided|Open" << "200.00";
            QTest::newRow(qPrintable(n + QLatin1String("both open: both voided")))
                << e << "O" << "" << "Voided|Voided" << "0.00";
        }
    }
    void voidBookings()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, secondVendor);
        QFETCH(QString, refusal);
        QFETCH(QString, statuses);
        QFETCH(QString, open);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        TBkg paid;
        // Vendor status C means that the vendor has been paid, which is enough to refuse the void
        // even though the client's side is open.
        paid.VendorStatus = secondVendor;
        paid.TotalFare = 20000;
        const qint64 key = Store(session, QStringLiteral("S"), QDate(2026, 3, 2), {TBkg(), paid});
        auto dlg = Dialog(session);
        dlg->LoadRecord(key, -1);
        Show(*dlg);
        // The open total adds the two fares, 100.00 and 200.00.
        QCOMPARE(dlg->DispTotalOpen->text(), QStringLiteral("300.00"));
        dlg->BookingListView->selectAll();
        // The handler is called directly with both rows selected, so it has to look at each
        // booking itself and cannot count on the button's state.
        dlg->BtnVoidClick();
        QCOMPARE(m_shown.join(u'|'), refusal);
        QCOMPARE(Column(*dlg, TfmInvoiceDlg::colClientStatus), statuses);
        QCOMPARE(dlg->DispTotalOpen->text(), open);
        // Nothing is saved until OK.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Booking where ClientPayStatus_LinkCode='V'")),
                 QStringLiteral("0"));
    }

    void bookingList_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<QString>("ticketNo");
        QTest::addColumn<QString>("ticketConfirm");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // One ticket feeds two columns: the ticket number is filled with zeros to ten digits,
            // while the combined ticket and confirmation column shows it as entered.
            QTest::newRow(qPrintable(n + QLatin1String("ticket 123"))) << e << "123" << "0000000123" << "123";
        }
    }
    void bookingList()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, ticket);
        QFETCH(QString, ticketNo);
        QFETCH(QString, ticketConfirm);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        TBkg b;
        b.SubmitTo = QStringLiteral("A");
        b.Ticket = ticket;
        // A rate makes Store() add the agent booking, without which the column of the first agent
        // would be empty.
        b.AgentRate = 1000;
        const qint64 key = Store(session, QStringLiteral("S"), QDate(2026, 3, 2), {b});
        auto dlg = Dialog(session);
        dlg->LoadRecord(key, -1);
        // The list has its texts as soon as the record is loaded; the window is not shown in this
        // test.
        QCOMPARE(Column(*dlg, TfmInvoiceDlg::colTicketNo), ticketNo);
        QCOMPARE(Column(*dlg, TfmInvoiceDlg::colTicketConfirmNo), ticketConfirm);
        QCOMPARE(Column(*dlg, TfmInvoiceDlg::colAgent1), QStringLiteral("JONES ANN (I)"));
        // The stored code A is shown as ARC. The agent column above puts the agent's status in
        // brackets after the name in the same way.
        QCOMPARE(Column(*dlg, TfmInvoiceDlg::colSubmitTo), QStringLiteral("ARC"));
        // The title carries the default number of Store(), 900, and the client's name.
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Edit Sale Invoice #900 ADAMS FAMILY"));
    }

    // From an exchange ticket's booking the list's menu queries the invoice
    // of the ticket it replaced; from the replaced ticket's booking the
    // invoice of the exchange. Each item is offered only on its own kind of
    // booking.
    void queryTicketInvoices_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("fromExchange");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("original of an exchange"))) << e << true;
            QTest::newRow(qPrintable(n + QLatin1String("exchange of an original"))) << e << false;
        }
    }
    void queryTicketInvoices()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, fromExchange);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        TBkg original;
        original.SubmitTo = QStringLiteral("A");
        original.Ticket = QStringLiteral("1234567890");
        // The ticket type tells the two kinds apart here: 1 for the original ticket, 2 for the
        // exchange, which also names the ticket it replaced.
        original.TicketType = 1;
        TBkg exchange = original;
        exchange.Ticket = QStringLiteral("2234567890");
        exchange.OrigTicket = original.Ticket;
        exchange.TicketType = 2;
        // A supplier booking that also has ticket type 1. It shows that the type alone does not
        // make the menu offer an invoice: the booking has to be submitted as a ticket too.
        TBkg other;
        other.Ticket = QStringLiteral("9");
        other.TicketType = 1;
        // The two tickets are on separate invoices, so the key that the query lists shows whether
        // it followed the link in the right direction.
        const qint64 originalKey = Store(session, QStringLiteral("S"), QDate(2026, 3, 2), {original, other}, 900);
        const qint64 exchangeKey = Store(session, QStringLiteral("S"), QDate(2026, 3, 9), {exchange}, 901);
        // As in the program, the session's connection is the process's.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // Declared after the session and before the window, so the window goes first, then the
        // process connection is reset, and the session is closed last.
        const auto restore = qScopeGuard([] { TDMAppServerClient::SetProcessConnection(nullptr); });
        auto dlg = Dialog(session);
        dlg->LoadRecord(fromExchange ? exchangeKey : originalKey, -1);
        Show(*dlg);
        // The menu is found by its object name, as it is not reached through a member of the
        // window here. Renaming it would make the check below fail.
        QMenu *menu = dlg->findChild<QMenu *>(QStringLiteral("PopupMenu1"));
        QVERIFY(menu);
        // Finds an item by its visible text and gives null when there is none, so a changed
        // caption is caught before the item is used.
        auto item = [&](const QString &Text) -> QAction * {
            for (QAction *a : menu->actions())
                if (a->text() == Text)
                    return a;
            return nullptr;
        };
        QAction *queryOriginal = item(QStringLiteral("Query Original Invoice"));
        QAction *queryExchange = item(QStringLiteral("Query Exchange Invoice"));
        QVERIFY(queryOriginal && queryExchange);
        // The supplier booking of the original invoice offers neither.
        if (!fromExchange) {
            // Row 1 exists on the original invoice alone; the exchange invoice has a single
            // booking.
            Pick(*dlg, 1);
            QVERIFY(!queryOriginal->isEnabled());
            QVERIFY(!queryExchange->isEnabled());
        }
        Pick(*dlg, 0);
        QCOMPARE(queryOriginal->isEnabled(), fromExchange);
        QCOMPARE(queryExchange->isEnabled(), !fromExchange);

        // The query window is modal and gone again when trigger() returns, so what is to be
        // checked is copied out of it while it is open.
        QString title;
        QVector<qint64> listed;
        int page = -1;
        ShellDriver::TModalScript script;
        // Has to be registered before the menu item is triggered, because trigger() does not come
        // back until the modal window is closed.
        script.Then(QStringLiteral("TfmInvoiceQueryDlg"), [&](QWidget *W) {
            auto *q = qobject_cast<TfmInvoiceQueryDlg *>(W);
            title = q->windowTitle();
            page = q->CriteriaTabs->currentIndex();
            q->GetRecNoList(false, listed, QStringLiteral("InvoiceNo"));
            // Closes the query without choosing anything, which lets the waiting trigger() return.
            q->reject();
        });
        (fromExchange ? queryOriginal : queryExchange)->trigger();
        // Checks inside the script would not end the test, so it is verified here that the step
        // ran and that no failure was noted on the way.
        QVERIFY2(script.Done(), "the invoice query did not open");
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures.join('|')));
        QCOMPARE(m_shown, QStringList());
        // Both titles name the same ticket, 1234567890: seen from the exchange it is the ticket
        // replaced, seen from the original it is the booking's own.
        QVERIFY2(title.endsWith(fromExchange ? QStringLiteral(": Original Invoice For Ticket # 1234567890")
                                             : QStringLiteral(": Exchanged Invoice For Ticket # 1234567890")),
                 qPrintable(title));
        QCOMPARE(page, 1);
        // Exactly one invoice is listed, and it is the other one, not the one the window has open.
        QCOMPARE(listed, QVector<qint64>{fromExchange ? originalKey : exchangeKey});
    }

    // The client payment button's menu voids the selected booking's payment
    // (a user whose payment level may delete): the invoice is saved first,
    // read again afterwards, and the booking stays selected. The void itself
    // is the payments area's, not linked into this program: a stand-in
    // removes the payment's line as the void does.
    void voidPaymentItem_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // The payment level of the user: 2 may void, 1 may read and write but not void.
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("confirmed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("voided"))) << e << 2 << true;
            QTest::newRow(qPrintable(n + QLatin1String("not confirmed"))) << e << 2 << false;
            // The item is disabled at this level, so nobody is asked and the payment stays;
            // confirmed is therefore false.
            QTest::newRow(qPrintable(n + QLatin1String("read/write payments"))) << e << 1 << false;
        }
    }
    void voidPaymentItem()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(bool, confirmed);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        TBkg open, paid;
        // Client status C marks the second booking as paid. The payment it refers to is inserted
        // further down, once the booking's key is known.
        paid.ClientStatus = QStringLiteral("C");
        const qint64 key = Store(session, QStringLiteral("S"), QDate(2026, 3, 2), {open, paid}, 321);
        qint64 paidBooking = 0;
        {
            // A module of its own finds the key of the paid booking. It is closed at the end of
            // the block, before the window loads the same invoice.
            auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(session.Connection.get());
            inv->LoadInvoice(key, false);
            TClientDataSet &b = inv->BookingCDS();
            for (b.First(); !b.Eof(); b.Next())
                if (b.FieldByName(QStringLiteral("ClientPayStatus_LinkCode"))->AsString() == u"C")
                    paidBooking = b.FieldByName(QStringLiteral("BookingNo"))->AsLargeInt();
        }
        QVERIFY(paidBooking > 0);
        // A payment of 100.00 with number 123 and one line that ties it to the invoice and the
        // booking. The window finds the number through that line and shows it as Closed (123).
        m_dbs.Exec(engine, QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, "
                                          "Profile_LinkNo, Amount, EquivAmount, ConvRate, PaymentDate, Voided, AppExCr) "
                                          "values (123, 1, 1, 1, 701, 10000, 10000, 10000, :D, 'N', 0)"),
                   {{QStringLiteral("D"), QDateTime(QDate(2026, 3, 5), QTime())}});
        m_dbs.Exec(engine, QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                          "Booking_LinkNo, ProfileType_LinkCode, Amount) values (1, 1, 123, :I, :B, 'C', 10000)"),
                   {{QStringLiteral("I"), key}, {QStringLiteral("B"), paidBooking}});
        QList<qint64> asked;
        const auto restore = qScopeGuard([] { TfmInvoiceDlg::VoidPaymentHook() = {}; });
        // The hook belongs to the class and not to one window, so the guard above clears it for
        // the tests that follow. Its answer tells the window whether the payment was voided; after
        // a true one the window has to show what the database holds by then.
        TfmInvoiceDlg::VoidPaymentHook() = [&](qint64 PaymentNo, QWidget *, TDMAppServerClient *Connection) {
            asked << PaymentNo;
            if (!confirmed)
                return false;
            m_dbs.Exec(engine, QStringLiteral("delete from PayDtl where Payment_LinkNo=:P"), {{QStringLiteral("P"), PaymentNo}});
            m_dbs.Exec(engine, QStringLiteral("update Booking set ClientPayStatus_LinkCode='O' where BookingNo=:B"),
                       {{QStringLiteral("B"), paidBooking}});
            // The window must hand over its connection; a null one would count as not voided and
            // fail the confirmed case.
            return Connection != nullptr;
        };
        // Registers the payment window's action, with nothing behind it, for the length of this
        // test. The guard takes it out again, as registered actions are shared by the whole
        // process.
        TShellActions::Register(QStringLiteral("TfmPaymentDlg"), [](QWidget *, const QVariantMap &) {});
        const auto unregister = qScopeGuard([] { TShellActions::Unregister(QStringLiteral("TfmPaymentDlg")); });
        auto dlg = Dialog(session);
        // Dialog() gives each window payment level 2, so the level under test is put on the
        // window's rights afterwards, before the record is loaded.
        dlg->Rights.PaymentPermissions = level;
        dlg->LoadRecord(key, -1);
        Show(*dlg);
        Pick(*dlg, 1);
        QCOMPARE(Column(*dlg, TfmInvoiceDlg::colClientStatus), QStringLiteral("Open|Closed (123)"));
        QMenu *menu = dlg->BtnClientPayment->menu();
        QVERIFY(menu);
        QAction *voidItem = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == u"Void")
                voidItem = a;
        QVERIFY(voidItem && voidItem->isVisible());
        // At level 1 the item can be seen but not used; it is not hidden.
        QCOMPARE(voidItem->isEnabled(), level == 2);
        // An edit not yet saved. Where it ends up tells whether the window saved the invoice
        // before asking about the void.
        dlg->EditRemarks->setPlainText(QStringLiteral("Kept before the void"));
        // A disabled QAction ignores trigger(), so at level 1 neither the save nor the question
        // takes place.
        voidItem->trigger();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(asked, level == 2 ? QList<qint64>{123} : QList<qint64>{});
        QCOMPARE(Column(*dlg, TfmInvoiceDlg::colClientStatus),
                 confirmed ? QStringLiteral("Open|Open") : QStringLiteral("Open|Closed (123)"));
        // The booking is still the selected one by its key, also after the list was read again.
        QCOMPARE(dlg->SelectedBookings(), QList<qint64>{paidBooking});
        // Saved before the void: the stored remarks carry the edit.
        const QVariant stored = m_dbs.Value(engine, QStringLiteral("select Remarks from Invoice where InvoiceNo=:I"),
                                            {{QStringLiteral("I"), key}});
        // The remarks are stored in the case that was not confirmed as well, because the save
        // comes before the question. At level 1 nothing was started, so they stay empty.
        QCOMPARE(stored.toString(), level == 2 ? QStringLiteral("Kept before the void") : QString());
    }

    void quickEdit_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("agentPaid");
        // The new commission in hundredths; the fare is passed unchanged in each case.
        QTest::addColumn<qint64>("comm");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("stored"); // booking commission / agent amount
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The agent's share is worked out anew from the new commission: -8000 at 15 % is
            // -1200.
            QTest::newRow(qPrintable(n + QLatin1String("refund commission -80.00 at 15 % gives -12.00")))
                << e << "R" << false << qint64(-8000) << "" << "-8000/-1200";
            // The stored commission is 1000, so 8000 is a change and is refused once an agent is
            // paid. Booking and agent line keep 1000 and 0.
            QTest::newRow(qPrintable(n + QLatin1String("paid agent blocks a commission change")))
                << e << "S" << true << qint64(8000)
                << "One Or More Agents Are Paid -- Cannot Update Taxes/Commission" << "1000/0";
            // Passing the same 1000 is no change, so the edit goes through. The agent's amount is
            // not worked out again and stays at the 0 that Store() wrote.
            QTest::newRow(qPrintable(n + QLatin1String("paid agent lets the rest change")))
                << e << "S" << true << qint64(1000) << "" << "1000/0";
        }
    }
    void quickEdit()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(bool, agentPaid);
        QFETCH(qint64, comm);
        QFETCH(QString, refusal);
        QFETCH(QString, stored);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        session.Database->KDVUserPermissions().InvoicePermissions = 2;
        TBkg b;
        // Fare and commission are negative on a refund, as the window would have stored them.
        b.TotalFare = type == u"R" ? -10000 : 10000;
        b.CommAmt = type == u"R" ? -1000 : 1000;
        b.AgentRate = 1500;
        b.AgentPaid = agentPaid;
        const qint64 key = Store(session, type, QDate(2026, 3, 2), {b});
        const qint64 booking =
            m_dbs.Value(engine, QStringLiteral("select BookingNo from Booking where Invoice_LinkNo=:No"),
                        {{QStringLiteral("No"), key}})
                .toLongLong();
        // The question that the quick edit depends on is checked by itself first, on the stored
        // booking.
        QCOMPARE(IsBookingAgentPaid(booking, key, session.Connection.get()), agentPaid);
        TInvoiceBookingEdits::TQuickEdit v;
        // The confirmation number is new in each case. It therefore shows whether the edit was
        // stored: QK9 after a success, empty after a refusal, so a refused edit leaves nothing
        // half written.
        v.ConfNo = QStringLiteral("QK9");
        v.CommAmt = comm;
        v.TotalFare = b.TotalFare;
        // An empty text means that the call raised nothing.
        QCOMPARE(RaisedText([&] { QuickEditBooking(v, booking, key, session.Connection.get()); }), refusal);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select b.CommAmt || '/' || coalesce(a.Amount, 0) from Booking b "
                                                    "join AgentBkg a on a.Booking_LinkNo=b.BookingNo where "
                                                    "b.BookingNo=:No"),
                             {{QStringLiteral("No"), booking}}),
                 stored);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select coalesce(ConfirmNo, '') from Booking where BookingNo=:No"),
                             {{QStringLiteral("No"), booking}}),
                 refusal.isEmpty() ? QStringLiteral("QK9") : QString());
    }

    void showInvoiceOnBooking_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("bookingOpened");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("sale opens the booking"))) << e << "S" << true;
            // A voucher shows no booking list and opens no booking dialog, but the wanted booking
            // must be selected all the same.
            QTest::newRow(qPrintable(n + QLatin1String("voucher only selects it"))) << e << "V" << false;
        }
    }
    void showInvoiceOnBooking()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(bool, bookingOpened);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        session.Database->KDVUserPermissions().InvoicePermissions = 2;
        const qint64 key = Store(session, type, QDate(2026, 3, 2), {TBkg(), TBkg()});
        // The second booking was inserted last, so it has the highest key. Asking for it and not
        // for the first shows that the selection really follows the argument.
        const qint64 second = m_dbs.Value(engine, QStringLiteral("select max(BookingNo) from Booking")).toLongLong();
        // The call returns 0 while the window stays open, so the window has to be looked for among
        // the top-level widgets afterwards.
        QCOMPARE(ShowInvoice(false, key, second, nullptr, nullptr, session.Connection.get()), 0);
        TfmInvoiceDlg *dlg = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfmInvoiceDlg *>(w); d && d->isVisible())
                dlg = d;
        QVERIFY(dlg);
        // Takes over the window, so it is destroyed at the end of the test and is not found by a
        // later search for an open invoice window.
        const std::unique_ptr<TfmInvoiceDlg> owned(dlg);
        QCOMPARE(dlg->SelectedBookings(), QList<qint64>{second});
        QCOMPARE(dlg->fmBookingDlg() && dlg->fmBookingDlg()->isVisible(), bookingOpened);
        QCOMPARE(dlg->BookingDlgShowing, bookingOpened);
        QCOMPARE(dlg->BookingListView->isVisible(), type != u"V");
    }

    void branchWarning_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // The branch in which the two paid bookings were paid; newBranch is the one chosen for the
        // invoice afterwards.
        QTest::addColumn<int>("payBranch");
        QTest::addColumn<int>("newBranch");
        QTest::addColumn<QStringList>("shown");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Two bookings are paid in branch 1, yet the change to branch 9 gives one message and
            // not one for each booking.
            QTest::newRow(qPrintable(n + QLatin1String("paid in another branch: told once")))
                << e << 1 << 9 << QStringList{QStringLiteral("Invoice Branch And Payment Branch are Different")};
            QTest::newRow(qPrintable(n + QLatin1String("paid in the same branch: nothing")))
                << e << 9 << 9 << QStringList();
        }
    }
    void branchWarning()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, payBranch);
        QFETCH(int, newBranch);
        QFETCH(QStringList, shown);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        TBkg paid;
        paid.ClientStatus = QStringLiteral("C");
        const qint64 key = Store(session, QStringLiteral("S"), QDate(2026, 3, 2), {TBkg(), paid, paid});
        auto dlg = Dialog(session);
        dlg->LoadRecord(key, -1);
        // Store() records no payment, so the payment's branch is written into the rows the window
        // has loaded. The database is not touched by this.
        TClientDataSet &b = dlg->DMInvoice().BookingCDS();
        for (b.First(); !b.Eof(); b.Next())
            if (b.FieldByName(QStringLiteral("ClientPayStatus_LinkCode"))->AsString() == u"C") {
                b.Edit();
                b.FieldByName(QStringLiteral("ClientPayBranchNo"))->SetAsInteger(payBranch);
                b.Post();
            }
        dlg->EditBranch->SetBranchNo(newBranch);
        // Called by hand so that the check runs on the number just set, without depending on the
        // field's own signals.
        dlg->EditBranchChange();
        QCOMPARE(m_shown, shown);
    }

    void newClient_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // The answer to the question for the kind of client: 0 an individual, 1 a commercial one,
        // -1 cancel.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("created"); // type asked for, empty: none
        QTest::addColumn<qint64>("client");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("first choice an individual"))) << e << 0 << "I BAKER" << qint64(701);
            QTest::newRow(qPrintable(n + QLatin1String("second choice a commercial"))) << e << 1 << "C BAKER" << qint64(701);
            QTest::newRow(qPrintable(n + QLatin1String("cancel creates nothing"))) << e << -1 << "" << qint64(0);
        }
    }
    void newClient()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, kind);
        QFETCH(QString, created);
        QFETCH(qint64, client);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dlg = Dialog(session);
        dlg->LoadRecord(-1, -1);
        dlg->EditClientName->setText(QStringLiteral("BAKER"));
        QString asked;
        // Question and profile window are both replaced: the first gives the row's answer, the
        // second notes what it was asked for and returns the key of the profile it is said to have
        // made.
        dlg->AskClientKind = [&] { return kind; };
        dlg->CreateProfile = [&](const QString &Type, const QString &Name) {
            asked = Type + u' ' + Name;
            return qint64(701);
        };
        // The field's signal is emitted directly, as if the user had chosen to create a client
        // that was not found.
        emit dlg->EditClientName->OnCreateNew(dlg->EditClientName);
        QCOMPARE(asked, created);
        QCOMPARE(dlg->EditClientName->ProfileNo(), client);
        // The key 701 belongs to ADAMS FAMILY, so the typed BAKER must give way to the name of the
        // profile with the returned key.
        if (client > 0)
            QCOMPARE(dlg->EditClientName->text(), QStringLiteral("ADAMS FAMILY"));
    }

    void copyIntoRefund_data() { EngineRows(); }
    void copyIntoRefund()
    {
        QFETCH(TSqlEngine, engine);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        TBkg b;
        b.TotalFare = 30000;
        b.CommAmt = 3000;
        const qint64 source = Store(session, QStringLiteral("S"), QDate(2026, 3, 2), {b});
        auto dlg = Dialog(session);
        // The type is set before the load, which copies the source invoice given as second
        // argument into a new one of that type.
        dlg->InvoiceType = QStringLiteral("R");
        dlg->LoadRecord(-1, source);
        Show(*dlg);
        dlg->CheckBoxPrintInv->setChecked(false);
        dlg->EditIssueDate->SetValue(QDate(2026, 3, 9));
        // The copy remembers which sale it came from, and its type can no longer be changed.
        QCOMPARE(dlg->OriginalInvoiceNo, source);
        QVERIFY(!dlg->ComboBoxInvoiceType->isEnabled());
        QCOMPARE(dlg->ComboBoxInvoiceType->currentText(), QStringLiteral("Refund"));
        QCOMPARE(dlg->EditClientName->text(), QStringLiteral("ADAMS FAMILY"));
        QCOMPARE(dlg->BookingListView->ItemCount(), 1);
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // Read from the window after the save. It has to differ from the source, or the refund
        // would have been written over the sale.
        const qint64 key = dlg->RecNo();
        QVERIFY(key != source);
        const QVariantMap k{{QStringLiteral("No"), key}};
        // The number 700 comes from the refund counter; the sales counter would have given 500.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceType_LinkCode || '/' || InvoiceNumber || '/' || "
                                                    "Client_LinkNo from Invoice where InvoiceNo=:No"), k),
                 QStringLiteral("R/700/701"));
        // Fare and commission are copied with the sign turned, from 30000 and 3000 to -30000 and
        // -3000.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select TotalFare || '/' || CommAmt from Booking where "
                                                    "Invoice_LinkNo=:No"), k),
                 QStringLiteral("-30000/-3000"));
        // The sale stays as it was.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Booking")), QStringLiteral("2"));
    }

    void splitBooking_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("submitTo");
        // What the user answers to the question for the new fare: true accepts it, false cancels.
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("fares"); // fare/split count per booking in the list's order
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // 100.00 is split off a fare of 300.00. The old booking keeps 20000 and becomes part
            // 1, the new one gets 10000 and becomes part 2.
            QTest::newRow(qPrintable(n + QLatin1String("supplier booking split in two")))
                << e << "S" << true << "20000/1 10000/2";
            QTest::newRow(qPrintable(n + QLatin1String("cancel leaves it"))) << e << "S" << false << "30000/null";
            // The answer would be yes here, so the booking stays whole because of its kind and not
            // because of a cancel.
            QTest::newRow(qPrintable(n + QLatin1String("commission tracking is not split")))
                << e << "C" << true << "30000/null";
        }
    }
    void splitBooking()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, submitTo);
        QFETCH(bool, answer);
        QFETCH(QString, fares);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        TBkg b;
        b.SubmitTo = submitTo;
        b.TotalFare = 30000;
        if (submitTo == u"C")
            b.ClientStatus = QStringLiteral("N");
        const qint64 key = Store(session, QStringLiteral("S"), QDate(2026, 3, 2), {b});
        auto dlg = Dialog(session);
        dlg->LoadRecord(key, -1);
        Show(*dlg);
        QCOMPARE(dlg->BtnSplitBooking->isEnabled(), submitTo == u"S");
        qint64 offered = 0;
        // The new fare is filled in for the cancel as well, so the window has to go by the
        // returned answer and not by the amount. It is not called for a booking that cannot be
        // split, and offered then stays 0.
        dlg->AskSplitFare = [&](qint64 Current, qint64 &NewFare) {
            offered = Current;
            NewFare = 10000;
            return answer;
        };
        // Called directly, past the button, which is off for commission tracking; the handler has
        // to refuse such a booking itself.
        dlg->BtnSplitBookingClick();
        QCOMPARE(m_shown, QStringList());
        const bool split = answer && submitTo == u"S";
        QCOMPARE(offered, submitTo == u"S" ? qint64(30000) : qint64(0));
        QCOMPARE(dlg->fmBookingDlg() && dlg->fmBookingDlg()->isVisible(), split);
        // An accepted split opens the booking dialog on the new part with its fare filled in. OK
        // there completes the split.
        if (split) {
            dlg->fmBookingDlg()->ConfirmContinue = [](const QString &) { return true; };
            QCOMPARE(dlg->fmBookingDlg()->EditTotalFare->Value(), qint64(10000));
            QTest::mouseClick(dlg->fmBookingDlg()->BtnOK, Qt::LeftButton);
        }
        // The split count of a booking that was never split is null and not 0.
        QCOMPARE(Rows(dlg->DMInvoice().BookingCDS(), {"TotalFare", "SplitCount"}), fares);
        QCOMPARE(dlg->BookingListView->ItemCount(), split ? 2 : 1);
        dlg->CheckBoxPrintInv->setChecked(false);
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown, QStringList());
        // The order by fare makes the two rows come in a fixed order, and coalesce turns the
        // missing split count into 0, since a null would make the whole joined text null.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select TotalFare || '/' || coalesce(SplitCount, 0) from Booking "
                                                    "order by TotalFare desc")),
                 split ? QStringLiteral("20000/1,10000/2") : QStringLiteral("30000/0"));
    }

    void attachments_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("read only"))) << e << 0;
            QTest::newRow(qPrintable(n + QLatin1String("read/write"))) << e << 1;
        }
    }
    void attachments()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        const qint64 key = Store(session, QStringLiteral("S"), QDate(2026, 3, 2), {TBkg()});
        auto dlg = Dialog(session, level);
        dlg->LoadRecord(key, -1);
        Show(*dlg);
        // The attachments page is brought to the front as a user would do before the frame is
        // looked at.
        dlg->PageControl->setCurrentWidget(dlg->TabSheetAttachments);
        // Compares addresses: the frame has to work on the window's own dataset, so that
        // attachments are part of the invoice being edited.
        QCOMPARE(dlg->fmAddModifyAttachmentsFrame1->Dataset(), &dlg->DMInvoice().AttachmentsCDS());
        // Read-only users may see the page but not add a file.
        QCOMPARE(dlg->fmAddModifyAttachmentsFrame1->BrowseButton->isEnabled(), level != 0);
    }

    void paymentWindow_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("yes");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("yes opens the payment"))) << e << true;
            QTest::newRow(qPrintable(n + QLatin1String("no offers nothing more"))) << e << false;
        }
    }
    void paymentWindow()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, yes);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        // One open refund of -120.00 and one paid booking with the default fare of 100.00. The
        // amount offered later is 12000, so the paid booking is left out of it.
        TBkg refund;
        refund.TotalFare = -12000;
        TBkg paid;
        paid.ClientStatus = QStringLiteral("C");
        const qint64 key = Store(session, QStringLiteral("R"), QDate(2026, 3, 2), {refund, paid}, 321);
        // The group is not among the values Store() sets, so it is written straight into the row
        // before the window reads it.
        m_dbs.Exec(engine, QStringLiteral("update Invoice set InvoiceGroup='TOURS' where InvoiceNo=:No"),
                   {{QStringLiteral("No"), key}});
        // The payment window of the program, as the invoice window reaches it.
        QList<QVariantMap> opened;
        // Notes the arguments in place of opening a payment window. PromptForPayment is not
        // replaced in this test, so the window takes its usual way through the question and the
        // action.
        TShellActions::Register(QStringLiteral("TfmPaymentDlg"),
                                [&](QWidget *, const QVariantMap &Args) { opened << Args; });
        const auto unregister = qScopeGuard([] { TShellActions::Unregister(QStringLiteral("TfmPaymentDlg")); });
        auto dlg = Dialog(session);
        QStringList asked;
        dlg->AskYesNo = [&](const QString &Q) {
            asked << Q;
            return yes;
        };
        dlg->LoadRecord(key, -1);
        Show(*dlg);
        dlg->CheckBoxPrintInv->setChecked(false);
        // The paid booking's payment (as the server reads it) opens from its button.
        TClientDataSet &b = dlg->DMInvoice().BookingCDS();
        for (b.First(); !b.Eof(); b.Next())
            if (b.FieldByName(QStringLiteral("ClientPayStatus_LinkCode"))->AsString() == u"C") {
                b.Edit();
                // A payment number is put into the loaded row, as the test stores no payment.
                // ReactivateInvoiceDlg() then has the window take in the changed row.
                b.FieldByName(QStringLiteral("ClientPaymentNo"))->SetAsLargeInt(55);
                b.Post();
            }
        dlg->ReactivateInvoiceDlg();
        QVERIFY(dlg->BtnClientPayment->isVisible());
        Pick(*dlg, 1);
        QVERIFY(dlg->BtnClientPayment->isEnabled());
        // The payment is the client's, so the vendor's button stays off for the same booking.
        QVERIFY(!dlg->BtnVendorPayment->isEnabled());
        QTest::mouseClick(dlg->BtnClientPayment, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        // takeFirst() also removes the entry, so the count after OK covers the new payment alone.
        QCOMPARE(opened.takeFirst().value("RecNo").toLongLong(), qint64(55));
        // The other booking is not paid, so there is no payment to open and the button goes off.
        Pick(*dlg, 0);
        QVERIFY(!dlg->BtnClientPayment->isEnabled());
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(asked, QStringList{QStringLiteral("Enter a payment for this invoice?")});
        // Answering no ends the matter: the invoice is saved, but no payment window is opened.
        QCOMPARE(opened.size(), yes ? 1 : 0);
        if (yes) {
            // The new payment is filled in from the invoice: 12000 without the refund's sign, the
            // type for money paid out, the disbursement bank 7, client, branch and group, the
            // invoice's number in the remarks, and its issue date as the pay date.
            const QVariantMap &a = opened.first();
            QCOMPARE(a.value("Amount").toLongLong(), qint64(12000));
            QCOMPARE(a.value("PayType").toInt(), int(TInvoicePaymentPrompt::ptMade));
            QCOMPARE(a.value("BankNo").toInt(), 7);
            QCOMPARE(a.value("ProfileNo").toLongLong(), qint64(701));
            QCOMPARE(a.value("BranchNo").toLongLong(), qint64(1));
            QCOMPARE(a.value("PayGroup").toString(), QStringLiteral("TOURS"));
            QCOMPARE(a.value("Remarks").toString(), QStringLiteral("Pymt For Inv #321"));
            QCOMPARE(a.value("InvoiceNo").toLongLong(), key);
            QCOMPARE(a.value("PayDate").toDate(), QDate(2026, 3, 2));
        }
    }

    void groupButton_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the chosen group selected") << "CRUISES" << "CRUISES";
        QTest::newRow("nothing chosen keeps the typed group") << "" << "typed";
    }
    void groupButton()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, shown);
        // The group box does not depend on the engine, so the first one is enough.
        const TSqlEngine engine = TestDatabases::Engines().first();
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dlg = Dialog(session);
        dlg->LoadRecord(-1, -1);
        // The group names are put in after the load, so the two entries counted below come from
        // the box being filled again when the button is pressed. The guard empties the shared list
        // afterwards.
        TGlobalDefaults::Instance().GroupNameLists[5] = {QStringLiteral("CRUISES"), QStringLiteral("TOURS")};
        const auto reset = qScopeGuard([] { TGlobalDefaults::Instance().GroupNameLists[5].clear(); });
        dlg->ComboBoxGroup->setCurrentText(QStringLiteral("typed"));
        // Replaces the window for editing groups and returns the group chosen there; empty means
        // that it was closed without a choice.
        dlg->EditGroups = [&] { return chosen; };
        QTest::mouseClick(dlg->BtnGroup, Qt::LeftButton);
        QCOMPARE(dlg->ComboBoxGroup->count(), 2);
        // Filling the box again must not lose what the user had typed: with no choice made, the
        // text stays although it is not among the entries.
        QCOMPARE(dlg->ComboBoxGroup->currentText(), shown);
    }

    // The reminders button through the program's reminder windows: the
    // invoice's reminders from an opened invoice; on a new invoice the save
    // as by OK first, then a new reminder on the saved invoice and its client.
    void reminders_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("view");
        QTest::addColumn<qint64>("client");
        QTest::addColumn<QString>("caption");
        // The action's name followed by its arguments.
        QTest::addColumn<QString>("opened"); // <key> stands for the invoice's key
        QTest::addColumn<QString>("refusal");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The arguments stand in alphabetical order because a QVariantMap runs through its
            // keys sorted. A new argument therefore has to be put in at its alphabetical place.
            QTest::newRow(qPrintable(n + QLatin1String("opened invoice lists its reminders")))
                << e << true << qint64(701) << "View Reminders"
                << "TfmReminderQueryDlg InvoiceNo=<key> InvoiceNumber=900 Modal=true ProfileNo=701 RunQuery=true "
                   "ShowNotFound=false TitleSuffix=: All Reminders For Invoice #900"
                << "";
            // The reminder carries number 500, drawn from the branch's counter by the save that
            // goes before it.
            QTest::newRow(qPrintable(n + QLatin1String("new invoice saved, then a reminder on it")))
                << e << false << qint64(701) << "Add Reminder"
                << "NewReminder InvoiceNo=<key> InvoiceNumber=500 Modal=true ProfileNo=701" << "";
            // Without a client the save is refused with the same message as by OK, and no action
            // runs.
            QTest::newRow(qPrintable(n + QLatin1String("refused save opens no reminder")))
                << e << false << qint64(0) << "Add Reminder" << "" << "Client Name Is Missing.";
        }
    }
    void reminders()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, view);
        QFETCH(qint64, client);
        QFETCH(QString, caption);
        QFETCH(QString, opened);
        QFETCH(QString, refusal);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        QStringList runs;
        const QStringList names{QStringLiteral("TfmReminderQueryDlg"), QStringLiteral("NewReminder")};
        // Both actions write into the same list, so the test also sees when the wrong one of the
        // two is run. The name is captured by value, as the lambda is called after the loop has
        // ended.
        for (const QString &name : names)
            TShellActions::Register(name, [&runs, name](QWidget *, const QVariantMap &Args) {
                QStringList t{name};
                for (auto it = Args.begin(); it != Args.end(); ++it)
                    t << it.key() + u'=' + it.value().toString();
                runs << t.join(u' ');
            });
        const auto unregister = qScopeGuard([&] {
            for (const QString &name : names)
                TShellActions::Unregister(name);
        });
        const qint64 stored = view ? Store(session, QStringLiteral("S"), QDate(2026, 3, 2), {TBkg()}) : -1;
        auto dlg = Dialog(session);
        // Set before the load, because it decides between viewing and adding and so gives the
        // button its caption.
        dlg->InvoiceView = view;
        dlg->LoadRecord(stored, -1);
        Show(*dlg);
        dlg->CheckBoxPrintInv->setChecked(false);
        QCOMPARE(dlg->btnReminders->text(), caption);
        QVERIFY(dlg->btnReminders->isVisible() && dlg->btnReminders->isEnabled());
        // Taken before the click: a new invoice has its key from the load on, and the reminder has
        // to name that same key.
        const qint64 key = dlg->RecNo();
        if (!view) {
            dlg->EditIssueDate->SetValue(QDate(2026, 3, 2));
            dlg->EditBranch->SetBranchNo(1);
            if (client > 0)
                dlg->EditClientName->SetProfileNameAndNo(QStringLiteral("ADAMS FAMILY"), client);
            AddBooking(*dlg, QStringLiteral("80.00"));
        }
        QTest::mouseClick(dlg->btnReminders, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), refusal);
        // The copy is needed because replace() changes the text it is called on.
        QCOMPARE(runs.join(u'|'), QString(opened).replace(QLatin1String("<key>"), QString::number(key)));
        // Viewing keeps the invoice open; adding closes it with OK after the reminder.
        QCOMPARE(dlg->result(), int(!view && refusal.isEmpty() ? QDialog::Accepted : 0));
        // After a refused save the table is empty; in the other cases there is the one invoice,
        // stored beforehand or saved by the button.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Invoice")),
                 QString::number(view || refusal.isEmpty() ? 1 : 0));
    }

    void remindersHidden_data()
    {
        QTest::addColumn<bool>("view");
        QTest::addColumn<QString>("registered");
        QTest::addColumn<bool>("shown");
        // The other of the two actions is registered in the cases that expect no button, so it is
        // not enough that some reminder action is there.
        QTest::newRow("viewing without the reminder query") << true << "NewReminder" << false;
        QTest::newRow("viewing with the reminder query") << true << "TfmReminderQueryDlg" << true;
        QTest::newRow("adding without new reminders") << false << "TfmReminderQueryDlg" << false;
        QTest::newRow("adding with new reminders") << false << "NewReminder" << true;
    }
    void remindersHidden()
    {
        QFETCH(bool, view);
        QFETCH(QString, registered);
        QFETCH(bool, shown);
        const TSqlEngine engine = TestDatabases::Engines().first();
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        // The action has to be known before the window is made and loaded, as the button's
        // visibility is checked straight after the load.
        TShellActions::Register(registered, [](QWidget *, const QVariantMap &) {});
        const auto unregister = qScopeGuard([&] { TShellActions::Unregister(registered); });
        const qint64 stored = view ? Store(session, QStringLiteral("S"), QDate(2026, 3, 2), {TBkg()}) : -1;
        auto dlg = Dialog(session);
        dlg->InvoiceView = view;
        dlg->LoadRecord(stored, -1);
        // The window itself is not shown, and isVisible() is false for each child of a hidden
        // window. isHidden() tells whether the button itself was hidden.
        QCOMPARE(!dlg->btnReminders->isHidden(), shown);
    }

    // The columns a user chose with "Columns" and kept with "Save Settings" are the
    // columns of the next invoice window that user opens; another user, or a choice not
    // kept, gets every column but the index.
    void columnLayoutKept_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("keep");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("kept"))) << e << true;
            QTest::newRow(qPrintable(n + QLatin1String("not kept"))) << e << false;
        }
    }
    void columnLayoutKept()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, keep);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        // The window comes from the shell's action and not from Dialog(), so the rights are set
        // here.
        session.Database->KDVUserPermissions().InvoicePermissions = 2;
        TBkg b;
        b.OrigTicket = QStringLiteral("A1");
        b.TotalFare = 12300;
        const qint64 key = Store(session, QStringLiteral("S"), QDate(2026, 3, 2), {b});
        // The test changes the login name, which is shared by the process. The guard holds a copy
        // and puts it back together with the connection.
        const QString login = TSessionValues::Current().LoginName;
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        const auto restore = qScopeGuard([login] {
            TDMAppServerClient::SetProcessConnection(nullptr);
            TSessionValues::Current().LoginName = login;
        });
        // A user name of its own for each engine and case. The settings file lives as long as the
        // whole run, so with one name the kept columns of one row would turn up in the next.
        const QString user = QStringLiteral("LAYOUT%1%2").arg(TestDatabases::EngineName(engine)).arg(keep);
        TSessionValues::Current().LoginName = user;
        // The captions in their standard order. The positions matter: Total Fare is the fifth,
        // index 4, which is used further down.
        const QStringList all = {
            "Submit To", "Travel Type", "Traveler", "Airline/Vendor", "Total Fare", "Commission",
            "Ticket/Confirm No", "Ticket No", "Orig Ticket No", "Confirmation No", "Client Status", "Vendor Status",
            "1st Agent", "2nd Agent", "3rd Agent", "4th Agent", "Booking No", "QM Reservation No"};

        std::unique_ptr<TfmInvoiceDlg> sale =
            OpenByShell(QStringLiteral("NewInvoice"), {{QStringLiteral("InvoiceType"), QStringLiteral("S")}});
        QVERIFY(sale);
        QCOMPARE(Captions(*sale->BookingListView), all);
        QStringList offered;
        ShellDriver::TModalScript script;
        // Registered before the click on the button, since the column dialog is modal and the
        // click does not return until it is closed.
        script.Then(QStringLiteral("TFmColFieldsDlg"), [&](QWidget *W) {
            auto *c = qobject_cast<TFmColFieldsDlg *>(W);
            // Both lists together are what a user can choose from, whatever happens to be included
            // at the moment.
            for (QListWidget *l : {c->SrcList, c->DstList})
                for (int i = 0; i < l->count(); ++i)
                    offered << l->item(i)->text();
            // Starts from an empty choice, then adds Total Fare, Traveler and Booking No in that
            // order.
            c->ExAllBtn->click();
            for (const char *name : {"Total Fare", "Traveler", "Booking No"}) {
                c->SrcList->clearSelection();
                c->SrcList->findItems(QString::fromLatin1(name), Qt::MatchExactly).value(0)->setSelected(true);
                c->IncludeBtn->click();
            }
            c->DstList->clearSelection();
            // Index 1 is Traveler; moved up one place it stands before Total Fare. The kept layout
            // is thus checked for its order and not just for its columns.
            c->DstList->item(1)->setSelected(true);
            c->BtnMoveUp->click();
            c->CheckBoxSaveSettings->setChecked(keep);
            c->OKBtn->click();
        });
        QTest::mouseClick(sale->BtnColumns, Qt::LeftButton);
        QVERIFY(script.Done());
        QCOMPARE(script.Failures, QStringList());
        // "Index No" is never offered.
        offered.sort();
        QStringList sorted = all;
        sorted.sort();
        QCOMPARE(offered, sorted);
        const QStringList chosen = {"Traveler", "Total Fare", "Booking No"};
        // The choice applies to the open window at once, also when it is not to be kept.
        QCOMPARE(Captions(*sale->BookingListView), chosen);
        // The invoice is cancelled, yet the column settings stay: they belong to the user and not
        // to the record.
        QTest::mouseClick(sale->BtnCancel, Qt::LeftButton);
        QVERIFY(!sale->isVisible());
        // Gone before the next window is opened, so that OpenByShell() cannot pick up the old one.
        sale.reset();

        std::unique_ptr<TfmInvoiceDlg> shown = OpenByShell(QStringLiteral("ShowInvoice"), {{QStringLiteral("InvoiceNo"), key}});
        QVERIFY(shown);
        // The second window is opened by another action and on another invoice, but by the same
        // user, so it gets the kept columns, or the standard ones when the box was clear.
        QCOMPARE(Captions(*shown->BookingListView), keep ? chosen : all);
        QCOMPARE(Column(*shown, TfmInvoiceDlg::colTotalFare), QStringLiteral("123.00"));
        // The text also has to stand in the right place: index 1 in the chosen layout, index 4 in
        // the standard one.
        QCOMPARE(shown->BookingListView->model()->index(0, keep ? 1 : 4).data().toString(), QStringLiteral("123.00"));
        QVERIFY(shown->BtnModify->isEnabled());
        shown->close();
        shown.reset();

        // A name not used elsewhere, so no settings exist for this user and the standard columns
        // must appear.
        TSessionValues::Current().LoginName = user + QStringLiteral("OTHER");
        std::unique_ptr<TfmInvoiceDlg> other = OpenByShell(QStringLiteral("ShowInvoice"), {{QStringLiteral("InvoiceNo"), key}});
        QVERIFY(other);
        QCOMPARE(Captions(*other->BookingListView), all);
        other->close();
    }

    // A click on a heading sorts the bookings by that column, a second click the other way
    // round; equal values stay in the invoice's booking order, and the agent columns do
    // not sort. The selected booking stays selected and is the one the buttons act on.
    void headerSort_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // Captions to click one after the other, separated by commas.
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("order"); // Orig Ticket No of the rows
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("as entered"))) << e << "" << "A|B|C|D";
            // A and D cost 200.00, B and C 100.00. Rising order puts B and C first, and within
            // each pair the order of the invoice holds.
            QTest::newRow(qPrintable(n + QLatin1String("fare up, ties as entered")))
                << e << "Total Fare" << "B|C|A|D";
            // Not the mirror image of the rising order, which would be D|A|C|B: the fares turn
            // round, but A still stands before D and B before C.
            QTest::newRow(qPrintable(n + QLatin1String("fare down, ties as entered")))
                << e << "Total Fare,Total Fare" << "A|D|B|C";
            QTest::newRow(qPrintable(n + QLatin1String("ticket down")))
                << e << "Orig Ticket No,Orig Ticket No" << "D|C|B|A";
            // The click on the agent column comes after a sort by fare, so the order it must keep
            // is that of the fare and not the one as entered.
            QTest::newRow(qPrintable(n + QLatin1String("agent column keeps the order")))
                << e << "Total Fare,1st Agent" << "B|C|A|D";
        }
    }
    void headerSort()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, clicks);
        QFETCH(QString, order);
        Clean(engine);
        TSetupSession session(m_dbs(engine), 1);
        session.Database->KDVUserPermissions().InvoicePermissions = 2;
        // Stored in another order than the invoice's own.
        const auto booking = [](int Index, const char *Ticket, qint64 Fare) {
            TBkg b;
            b.IndexNo = Index;
            b.OrigTicket = QString::fromLatin1(Ticket);
            b.TotalFare = Fare;
            b.AgentRate = 1000;
            return b;
        };
        // Stored as C, A, D, B with the indexes 3, 1, 4 and 2. The unsorted list has to go by the
        // index and show A|B|C|D.
        const qint64 key = Store(session, QStringLiteral("S"), QDate(2026, 3, 2),
                                 {booking(3, "C", 10000), booking(1, "A", 20000), booking(4, "D", 20000),
                                  booking(2, "B", 10000)});
        const QString login = TSessionValues::Current().LoginName;
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        const auto restore = qScopeGuard([login] {
            TDMAppServerClient::SetProcessConnection(nullptr);
            TSessionValues::Current().LoginName = login;
        });
        TSessionValues::Current().LoginName = QStringLiteral("SORTER");
        std::unique_ptr<TfmInvoiceDlg> dlg = OpenByShell(QStringLiteral("ShowInvoice"), {{QStringLiteral("InvoiceNo"), key}});
        QVERIFY(dlg);
        // Wide enough to leave room for the many columns whose headings are clicked.
        dlg->resize(1800, 640);
        QCOMPARE(Column(*dlg, TfmInvoiceDlg::colOrigTicketNo), QStringLiteral("A|B|C|D"));
        // Selects D in the unsorted list, so it can be followed through the sorting.
        Pick(*dlg, 3);
        // Without clicks the text is empty, and skipping empty parts leaves the loop with nothing
        // to do.
        for (const QString &caption : clicks.split(u',', Qt::SkipEmptyParts))
            QVERIFY2(ClickHeader(*dlg, caption), qPrintable(caption));
        QCOMPARE(Column(*dlg, TfmInvoiceDlg::colOrigTicketNo), order);
        // The row where D must stand after the clicks; in A|D|B|C that is 1.
        const int d = int(order.split(u'|').indexOf(QStringLiteral("D")));
        QCOMPARE(dlg->BookingListView->SelectedRows(), QVector<int>{d});
        TClientDataSet &b = dlg->DMInvoice().BookingCDS();
        QCOMPARE(dlg->SelectedBookings().size(), 1);
        // The selection is turned into a key and looked up in the dataset. A row number taken
        // straight from the sorted list would lead to another booking.
        QVERIFY(b.Locate(QStringLiteral("BookingNo"), dlg->SelectedBookings().first()));
        QCOMPARE(b.FieldByName(QStringLiteral("OrigTicketNo"))->AsString(), QStringLiteral("D"));
        // Voiding it changes that booking alone and keeps the order.
        QVERIFY(dlg->BtnVoid->isEnabled());
        QTest::mouseClick(dlg->BtnVoid, Qt::LeftButton);
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(Column(*dlg, TfmInvoiceDlg::colOrigTicketNo), order);
        QStringList statuses = {"Open", "Open", "Open", "Open"};
        // Four open bookings with a single change at D's row: a void that went by the unsorted
        // position would show up at another place.
        statuses[d] = QStringLiteral("Voided");
        QCOMPARE(Column(*dlg, TfmInvoiceDlg::colClientStatus), statuses.join(u'|'));
        // The list is refreshed after the void and still has the same single row selected.
        QCOMPARE(dlg->BookingListView->SelectedRows(), QVector<int>{d});
        dlg->close();
    }

    // Other windows reach the invoice window by these two names, so changing one would cut them
    // off. OpenByShell() uses both of them as well.
    void shellActions()
    {
        QVERIFY(TShellActions::Has(QStringLiteral("NewInvoice")));
        QVERIFY(TShellActions::Has(QStringLiteral("ShowInvoice")));
    }
};

// A full application is needed, since the tests show windows and click in them. The moc file is
// included because the class is declared in this source file.
QTEST_MAIN(tst_InvoiceDlg)
#include "tst_InvoiceDlg.moc"
