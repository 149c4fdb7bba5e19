#include "BookingUiFixture.h"

#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TVKProfileEdit.h"
#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/TNewBookingValues.h"
#include "invoices/ui/TfmBookingAgentFrame.h"
#include "invoices/ui/TfmBookingDlg.h"
#include "invoices/ui/TfmBookingSegmentFrame.h"
#include "profiles/client/TDMLocalProfile.h"

#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace BookingUiFixture;

// The booking dialog offscreen on the invoice client module's rows: ticket
// ranges and the next ticket offered, the statuses a booking starts and is
// saved with, a vendor-paid booking's locked fields, Cancel back to the save
// point, and the refusals shown on the first page with the field focused.
class tst_BookingDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    QStringList m_shown;

    std::unique_ptr<TfmBookingDlg> Dialog()
    {
        auto dlg = std::make_unique<TfmBookingDlg>();
        dlg->ConfirmContinue = [](const QString &) { return true; };
        return dlg;
    }
    void Show(TfmBookingDlg &Dlg)
    {
        Dlg.show();
        QApplication::setActiveWindow(&Dlg);
        QVERIFY(QTest::qWaitForWindowActive(&Dlg));
    }
    // The current booking row given the columns.
    static void SetRow(TClientDataSet &B, const QList<QPair<const char *, QString>> &Values)
    {
        B.Edit();
        for (const auto &v : Values)
            B.FieldByName(QString::fromLatin1(v.first))->SetAsString(v.second);
        B.Post();
    }
    static qint64 BookingNo(TDMLocalInvoice &Inv)
    {
        return Inv.BookingCDS().FieldByName(QStringLiteral("BookingNo"))->AsLargeInt();
    }

private slots:
    void initTestCase()
    {
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("bookingdlg"));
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
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init()
    {
        m_shown.clear();
        TSessionValues::Current().CountryVersionNo = 1;
        TSessionValues::Current().CachedEOPDate = QDate(2000, 1, 1);
    }

    void ticketRange_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::addColumn<QString>("next");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("carry past the thousand")))
                << e << QStringLiteral("0123456998") << QStringLiteral("003") << QStringLiteral("0123457003")
                << QStringLiteral("0123457004");
            QTest::newRow(qPrintable(n + QLatin1String("27 further")))
                << e << QStringLiteral("0123456999") << QStringLiteral("026") << QStringLiteral("0123457026")
                << QStringLiteral("0123457027");
            QTest::newRow(qPrintable(n + QLatin1String("28 further"))) << e << QStringLiteral("0123456999")
                                                                       << QStringLiteral("027") << QString() << QString();
            QTest::newRow(qPrintable(n + QLatin1String("a full turn"))) << e << QStringLiteral("0123456998")
                                                                        << QStringLiteral("998") << QString() << QString();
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
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        auto dlg = Dialog();
        dlg->DefaultTicketNo = 0; // no suggestion
        inv->BookingCDS().Delete();
        dlg->LoadBooking(-1, -1, inv.get(), nullptr);
        Show(*dlg);
        QCOMPARE(dlg->ComboBoxSubmitTo->currentIndex(), 0);
        dlg->EditVendorName->SetProfileNameAndNo(QStringLiteral("Air Vendor"), 9);
        Type(dlg->EditStartTicketNo, start);
        Type(dlg->EditEndTicketNo, ending);
        QTest::keyClick(dlg->EditEndTicketNo, Qt::Key_Tab);
        if (stored.isEmpty()) {
            QCOMPARE(m_shown.join(u'|'), QStringLiteral("To Ticket Number Can Only Be 27 Greater Than From Ticket Number."));
            QCOMPARE(dlg->EditEndTicketNo->text(), QString());
            return;
        }
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), QString());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        TClientDataSet &b = inv->BookingCDS();
        QCOMPARE(Text(b, "StartingTicketNo") + u' ' + Text(b, "EndingTicketNo"), start + u' ' + stored);
        // The next new booking is offered the ticket after the range.
        dlg->LoadBooking(-1, -1, nullptr, nullptr);
        QCOMPARE(dlg->EditStartTicketNo->text(), next);
    }

    void newBookingAgainstPeriodEnd_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("eopDays"); // from the issue date
        QTest::addColumn<QString>("statuses");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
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
        const QDate issue = inv->MainQueryDataset()->FieldByName(QStringLiteral("IssueDate"))->AsDateTime().date();
        TSessionValues::Current().CachedEOPDate = issue.addDays(eopDays);
        auto dlg = Dialog();
        dlg->DefaultTicketNo = 0;
        dlg->InvoiceClientName = QStringLiteral("SMITH/JOHN");
        dlg->LoadBooking(-1, -1, inv.get(), nullptr);
        TClientDataSet &b = inv->BookingCDS();
        QCOMPARE(Text(b, "SubmitTo_LinkCode") + u'/' + Text(b, "ClientPayStatus_LinkCode") + u'/' +
                     Text(b, "VendorPayStatus_LinkCode"),
                 statuses);
        QCOMPARE(dlg->ComboBoxSubmitTo->currentIndex(), statuses.startsWith(u'C') ? 2 : 0);
        QCOMPARE(dlg->ComboBoxPassenger->currentText(), QStringLiteral("SMITH/JOHN"));
        // A closed period leaves the submit-to choice alone.
        QCOMPARE(dlg->ComboBoxSubmitTo->isEnabled(), eopDays < 0);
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
            QTest::newRow(qPrintable(n + QLatin1String("supplier reopens"))) << e << QStringLiteral("S") << QStringLiteral("S")
                                                                             << QStringLiteral("N") << QStringLiteral("O");
            QTest::newRow(qPrintable(n + QLatin1String("supplier closed kept")))
                << e << QStringLiteral("S") << QStringLiteral("S") << QStringLiteral("C") << QStringLiteral("C");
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
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        Show(*dlg);
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), QString());
        QCOMPARE(Text(inv->BookingCDS(), "ClientPayStatus_LinkCode"), after);
        QCOMPARE(Text(inv->BookingCDS(), "SubmitTo_LinkCode"), submitTo);
    }

    void vendorPaidBookingLocked_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("paid");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("open"))) << e << false;
            QTest::newRow(qPrintable(n + QLatin1String("vendor paid"))) << e << true;
        }
    }
    void vendorPaidBookingLocked()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, paid);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = NewInvoiceWithBooking(session, QStringLiteral("S"));
        SetRow(inv->BookingCDS(), {{"SubmitTo_LinkCode", QStringLiteral("A")},
                                   {"StartingTicketNo", QStringLiteral("0123456789")},
                                   {"VendorPayStatus_LinkCode", paid ? QStringLiteral("C") : QStringLiteral("O")}});
        auto dlg = Dialog();
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        QCOMPARE(dlg->EditVendorName->isEnabled(), !paid);
        QCOMPARE(dlg->EditStartTicketNo->isReadOnly(), paid);
        QCOMPARE(dlg->EditEndTicketNo->isReadOnly(), paid);
        QCOMPARE(dlg->EditReSubmitDate->isEnabled(), !paid);
        QCOMPARE(dlg->EditTotalFare->isEnabled(), !paid);
        QCOMPARE(dlg->EditCommission->isEnabled(), !paid);
        QCOMPARE(dlg->EditCommRate->isEnabled(), !paid);
        QCOMPARE(dlg->ComboBoxSubmitTo->isEnabled(), !paid);
        QCOMPARE(dlg->EditConfirmNo->isEnabled(), true);
    }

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
        TfmBookingSegmentFrame &seg = *dlg->fmBookingSegmentFrame1;
        dlg->PageControlBooking->setCurrentIndex(TfmBookingDlg::TabSegments);
        seg.EditSDepartDate->SetValue(QDate(2026, 8, 3));
        Type(seg.EditDepartCity, QStringLiteral("YUL"));
        Type(seg.EditArrivalCity, QStringLiteral("CDG"));
        seg.EditAirline->setText(QStringLiteral("AC"));
        QTest::mouseClick(seg.AddButton, Qt::LeftButton);
        // Segments drive the dates and the itinerary.
        QCOMPARE(dlg->EditItinerary->text(), QStringLiteral("YUL/CDG"));
        QCOMPARE(dlg->EditDepartDate->Value(), QDate(2026, 8, 3));
        QVERIFY(!dlg->EditItinerary->isEnabled());
        TfmBookingAgentFrame &ag = *dlg->fmBookingAgentFrame1;
        ag.EditAgent->SetProfileNameAndNo(QStringLiteral("Agent One"), 300);
        // Enter would press OK: the amount is committed by leaving the edit.
        Type(ag.EditAmount, QStringLiteral("5.00"));
        QTest::keyClick(ag.EditAmount, Qt::Key_Tab);
        QVERIFY(dlg->isVisible());
        QTest::mouseClick(ag.AddButton, Qt::LeftButton);
        QCOMPARE(inv->SegmentCDS().RecordCount() + inv->AgentBkgCDS().RecordCount(), 2);
        Type(dlg->EditConfirmNo, QStringLiteral("ABC"));
        QTest::mouseClick(dlg->BtnCancel, Qt::LeftButton);
        QCOMPARE(QString::number(inv->SegmentCDS().RecordCount()) + u'/' + QString::number(inv->AgentBkgCDS().RecordCount()),
                 QStringLiteral("0/0"));
        QCOMPARE(Text(inv->BookingCDS(), "ConfirmNo"), QStringLiteral("null"));
        QCOMPARE(inv->BookingCDS().RecordCount(), 1);
        // Kept once OK posts them.
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        Show(*dlg);
        dlg->PageControlBooking->setCurrentIndex(TfmBookingDlg::TabSegments);
        Type(seg.EditDepartCity, QStringLiteral("YUL"));
        Type(seg.EditArrivalCity, QStringLiteral("CDG"));
        QTest::mouseClick(seg.AddButton, Qt::LeftButton);
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), QString());
        QCOMPARE(Rows(inv->SegmentCDS(), {"DepartCity", "IndexNo"}), QStringLiteral("YUL/1"));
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
            QTest::newRow(qPrintable(n + QLatin1String("no memo number")))
                << e << QStringLiteral("A") << QString() << 1 << 99 << QStringLiteral("Memo Number Is Missing.")
                << QStringLiteral("EditStartTicketNo");
            QTest::newRow(qPrintable(n + QLatin1String("no ticket number")))
                << e << QStringLiteral("S") << QString() << 0 << 99 << QStringLiteral("Ticket Number Is Missing.")
                << QStringLiteral("EditStartTicketNo");
            QTest::newRow(qPrintable(n + QLatin1String("no original ticket")))
                << e << QStringLiteral("S") << QStringLiteral("0123456789") << 1 << 99
                << QStringLiteral("Original Ticket Number Is Missing.") << QStringLiteral("EditOriginalTicketNo");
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
        if (resubmitDays != 99)
            dlg->EditReSubmitDate->SetValue(issue.addDays(resubmitDays));
        dlg->PageControlBooking->setCurrentIndex(TfmBookingDlg::TabRemarks);
        QTest::mouseClick(dlg->BtnOK, Qt::LeftButton);
        QCOMPARE(m_shown.join(u'|'), message);
        if (message.isEmpty()) {
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
            QCOMPARE(inv->BookingCDS().FieldByName(QStringLiteral("ReSubmitDate"))->AsDateTime().date(), issue.addDays(1));
            return;
        }
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->PageControlBooking->currentIndex(), int(TfmBookingDlg::TabGeneral));
        QCOMPARE(dlg->focusWidget()->objectName(), focused);
        // Nothing posted: the row keeps its stored ticket.
        QCOMPARE(Text(inv->BookingCDS(), "StartingTicketNo"), QStringLiteral("null"));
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
        for (const char *t : {"TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking", "Invoice",
                              "Branch", "ChangeLog"})
            m_dbs.Exec(engine, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        m_dbs.Exec(engine, QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, 'Main')"));
        TSetupSession session(m_dbs(engine), 1);
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(session.Connection.get());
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
        session.Database->KDVUserPermissions().EnableViewFullCCNo = serverRight;
        auto dlg = Dialog();
        dlg->EnableViewFullCCNo = true;
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), nullptr);
        Show(*dlg);
        const QString masked = dlg->EditQuorvelCCNo->text();
        QVERIFY(!masked.isEmpty() && masked != full);
        // Only for a user with the right, on the stored masked number.
        dlg->EnableViewFullCCNo = false;
        dlg->PopupMenu2Popup();
        QVERIFY(!dlg->ShowFullCreditCardNumber1->isEnabled());
        dlg->EnableViewFullCCNo = true;
        dlg->PopupMenu2Popup();
        QVERIFY(dlg->ShowFullCreditCardNumber1->isEnabled());
        dlg->ShowFullCreditCardNumber1->trigger();
        QCOMPARE(m_shown.join(u'|'), message);
        QCOMPARE(dlg->EditQuorvelCCNo->text(), serverRight ? full : masked);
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
        QCOMPARE(Text(inv->BookingCDS(), "QuorvelCCNo"), masked);
    }
    void amountsOnCommittedFare_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoiceType");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("sale"))) << e << QStringLiteral("S")
                                                                 << QStringLiteral("10500/500/1000");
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
        QTest::keyClick(dlg->EditTotalFare, Qt::Key_Tab);
        QCOMPARE(dlg->EditTaxAmt[0]->Value(), qint64(500));
        QCOMPARE(dlg->DispBaseFare->text(), QStringLiteral("100.00"));
        QCOMPARE(dlg->EditCommission->Value(), qint64(1000));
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
            QTest::newRow(qPrintable(n + QLatin1String("picked"))) << e << false << qint64(700)
                                                                  << QStringLiteral("pick 2 SK") << QStringLiteral("SKY AIR/700");
            QTest::newRow(qPrintable(n + QLatin1String("picker cancelled"))) << e << false << qint64(0)
                                                                            << QStringLiteral("pick 2 SK") << QStringLiteral("SK/0");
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
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), profiles.get());
        if (!paid)
            dlg->EditVendorName->setText(QStringLiteral("SK"));
        QTest::mouseClick(dlg->VendorButton, Qt::LeftButton);
        QCOMPARE(seen.join(u'|'), calls);
        QCOMPARE(dlg->EditVendorName->text() + u'/' + QString::number(dlg->EditVendorName->ProfileNo()), vendor);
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
            QTest::newRow(qPrintable(n + QLatin1String("airline profile"))) << e << QStringLiteral("sk") << 0 << false
                                                                           << QString() << QStringLiteral("SKY AIR/700");
            // A vendor with the id but no airline is no match.
            QTest::newRow(qPrintable(n + QLatin1String("not an airline, No"))) << e << QStringLiteral("NV") << 0 << false
                                                                              << question << QStringLiteral("/0");
            QTest::newRow(qPrintable(n + QLatin1String("none, Yes creates"))) << e << QStringLiteral("ZZ") << 0 << true
                                                                             << question + QStringLiteral("|create ZZ")
                                                                             << QStringLiteral("NEW VENDOR/702");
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
        dlg->ComboBoxSubmitTo->setCurrentIndex(submitTo);
        Show(*dlg);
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
        dlg->InvoiceClientNo = client;
        dlg->LoadBooking(BookingNo(*inv), -1, inv.get(), profiles.get());
        QStringList listed;
        for (int i = 0; i < dlg->ComboBoxPassenger->count(); ++i)
            listed << dlg->ComboBoxPassenger->itemText(i);
        listed.sort();
        QCOMPARE(listed.join(u'|'), travelers);
        QCOMPARE(dlg->PassengerButton->isEnabled(), client > 0);
        dlg->PassengerButtonClick();
        QCOMPARE(seen.join(u'|'), shown);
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
            QTest::newRow(qPrintable(n + QLatin1String("single tax rate")))
                << e << QStringLiteral("EditSingleTaxRate") << QStringLiteral("5.00") << QStringLiteral("105.00/5.00/100.00/");
            QTest::newRow(qPrintable(n + QLatin1String("markup on the face value")))
                << e << QStringLiteral("EditDiscount") << QStringLiteral("10.00") << QStringLiteral("110.00/0.00/110.00/");
            QTest::newRow(qPrintable(n + QLatin1String("currency with a rate")))
                << e << QStringLiteral("ComboBoxCurrency") << QStringLiteral("EUR")
                << QStringLiteral("105.00/0.00/105.00/EUR 2.0000 52.50");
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
        auto *target = dlg->findChild<QWidget *>(edit);
        QVERIFY(target);
        dlg->PageControlBooking->setCurrentWidget(target->parentWidget());
        auto *line = qobject_cast<QComboBox *>(target) ? qobject_cast<QComboBox *>(target)->lineEdit()
                                                       : qobject_cast<QLineEdit *>(target);
        Type(line, typed);
        QTest::keyClick(line, Qt::Key_Tab);
        const QString currency = dlg->ComboBoxCurrency->currentText().isEmpty()
                                     ? QString()
                                     : dlg->ComboBoxCurrency->currentText() + u' ' + dlg->EditConvRate->text() + u' ' +
                                           dlg->DispConvTotalFare->text();
        QCOMPARE(dlg->EditTotalFare->text() + u'/' + dlg->EditTaxAmt[0]->text() + u'/' + dlg->DispBaseFare->text() +
                     u'/' + currency,
                 shown);
        if (edit == QLatin1String("ComboBoxCurrency")) {
            // Emptying the code zeroes the converted amounts and leaves the rate blank.
            Type(line, QString());
            QTest::keyClick(line, Qt::Key_Tab);
            QCOMPARE(dlg->EditConvRate->text() + u'/' + dlg->DispConvTotalFare->text(), QStringLiteral("/0.00"));
        }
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
            QTest::newRow(qPrintable(n + QLatin1String("picked"))) << e << qint64(703) << QStringLiteral("JONES ANN/703");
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
        frame.PickAgent = [&](const QString &Name) {
            asked = Name;
            return picked;
        };
        frame.EditAgent->setText(QStringLiteral("JO"));
        QTest::mouseClick(frame.AgentButton, Qt::LeftButton);
        QCOMPARE(asked, QStringLiteral("JO"));
        QCOMPARE(frame.EditAgent->text() + u'/' + QString::number(frame.EditAgent->ProfileNo()), agent);
    }

    void newVendorFromTheTypedName_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("created");
        QTest::addColumn<QString>("vendor");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("saved"))) << e << qint64(702) << QStringLiteral("NEW VENDOR/702");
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
        dlg->EditVendorNameCreateNew();
        QCOMPARE(asked, QStringLiteral("V NEW V"));
        QCOMPARE(dlg->EditVendorName->text() + u'/' + QString::number(dlg->EditVendorName->ProfileNo()), vendor);
    }
};

QTEST_MAIN(tst_BookingDlg)
#include "tst_BookingDlg.moc"
