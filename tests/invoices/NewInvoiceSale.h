#pragma once

#include "invoices/client/TDMLocalNewInvoice.h"
#include "support/TestDatabases.h"

#include <QtTest>

#include <functional>

// A sale built in the newer invoice client module and saved: two bookings
// (50.00 and 75.25 with 5.00 and 7.53 of commission), the first with two
// connected segments from YUL. Returns the saved invoice's key.
inline qint64 SaveNewInvoiceSale(TDMLocalNewInvoice &Inv, int Number)
{
    Inv.NewInvoice(QStringLiteral("S"), false);
    TClientDataSet &head = *Inv.GetMainQueryDataset();
    head.FieldByName(QStringLiteral("client_LinkNo"))->SetAsLargeInt(100);
    head.FieldByName(QStringLiteral("branch_LinkNo"))->SetAsInteger(1);
    head.FieldByName(QStringLiteral("invoiceNumber"))->SetAsInteger(Number);
    head.FieldByName(QStringLiteral("issueDate"))->SetAsDate(QDate(2026, 6, 1));
    head.Post();
    const struct
    {
        qint64 Index, Fare, Commission;
        const char *Ticket;
    } bookings[] = {{1, 5000, 500, "1111111111"}, {2, 7525, 753, "2222222222"}};
    for (const auto &b : bookings) {
        qint64 no = -1;
        Inv.InsertBookingBasic(no, b.Index, 200, b.Fare, 0, 0, b.Commission, 1000, 1, 1, QString::fromLatin1(b.Ticket),
                               QString(), QStringLiteral("A"), QStringLiteral("O"), QStringLiteral("O"));
        if (b.Index == 1)
            for (const char *to : {"CDG", "LHR"})
                Inv.InsertSegment(1, QStringLiteral("AC"), QString::fromLatin1(to), QDateTime(), QStringLiteral("X"),
                                  QStringLiteral("YUL"), QDateTime(), QString(), QStringLiteral("870"), 2500,
                                  QStringLiteral("Y"), QString(), 0);
    }
    Inv.PrepareAllCDSs();
    return Inv.ApplyUpdates(QStringLiteral("Invoice"));
}

// The bookings of the module's loaded invoice: fare/commission/ticket/segments.
inline QString NewInvoiceBookings(TDMLocalNewInvoice &Inv)
{
    TClientDataSet &b = Inv.BookingCDS();
    QStringList got;
    for (b.First(); !b.Eof(); b.Next())
        got << QStringLiteral("%1/%2/%3/%4")
                   .arg(b.FieldByName(QStringLiteral("totalFare"))->AsLargeInt())
                   .arg(b.FieldByName(QStringLiteral("commAmt"))->AsLargeInt())
                   .arg(b.FieldByName(QStringLiteral("startingTicketNo"))->AsString())
                   .arg(Inv.SegmentCDS().RecordCount());
    got.sort();
    return got.join(u' ');
}

// What a clerk of an invoice permission level does to the saved sale 601,
// and the text the server answers (empty when it is allowed).
struct TNewInvoiceCase
{
    int Level;
    const char *Action, *Message;
};

// Through the application server a void needs the query window's deleting
// level: level 1 is refused there and level 2 voids.
inline void NewInvoiceCaseRows(bool ThreeTier = false)
{
    static const TNewInvoiceCase inProcess[] = {
        {1, "read back", ""},
        {2, "changed meanwhile", "Error Updating booking"},
        {0, "save", "No permission to insert/update invoices."},
        {4, "void", "No permission to void invoices."},
        {3, "read", "No permission to view invoices."},
        {1, "void", ""},
    };
    static const TNewInvoiceCase served[] = {
        {1, "read back", ""},
        {2, "changed meanwhile", "Error Updating booking"},
        {0, "save", "No permission to insert/update invoices."},
        {4, "void", "No permission to void invoices."},
        {3, "read", "No permission to view invoices."},
        {1, "void", "No permission to void invoices."},
        {2, "void", ""},
    };
    QTest::addColumn<TSqlEngine>("engine");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    for (TSqlEngine e : TestDatabases::Engines())
        for (const TNewInvoiceCase &c : ThreeTier ? QList<TNewInvoiceCase>(std::begin(served), std::end(served))
                                                  : QList<TNewInvoiceCase>(std::begin(inProcess), std::end(inProcess)))
            QTest::newRow(qPrintable(QStringLiteral("%1 level %2 %3")
                                         .arg(TestDatabases::EngineName(e))
                                         .arg(c.Level)
                                         .arg(QLatin1String(c.Action))))
                << e << c.Level << QString::fromLatin1(c.Action) << QString::fromLatin1(c.Message);
}

// Runs the case's action on the sale Key; CloseFirstBooking closes its first
// booking behind the module's back. Returns the text raised, if any.
inline QString RunNewInvoiceCase(TDMLocalNewInvoice &Inv, const QString &Action, qint64 Key,
                                 const std::function<void()> &CloseFirstBooking)
{
    QString bookings;
    try {
        if (Action == u"save") {
            SaveNewInvoiceSale(Inv, 602);
        } else if (Action == u"void") {
            Inv.VoidInvoice(Key, 1);
        } else {
            Inv.LoadInvoice(Key, false);
            bookings = NewInvoiceBookings(Inv);
            if (Action == u"changed meanwhile") {
                CloseFirstBooking();
                TClientDataSet &b = Inv.BookingCDS();
                for (b.First(); !b.Eof(); b.Next()) {
                    b.Edit();
                    b.FieldByName(QStringLiteral("clientRemarks"))->SetAsString(QStringLiteral("changed"));
                    b.Post();
                }
                Inv.ApplyUpdates(QStringLiteral("Invoice"));
            }
        }
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    // Read back with its amounts in cents.
    if (!bookings.isEmpty() && bookings != QLatin1String("5000/500/1111111111/2 7525/753/2222222222/0"))
        return QStringLiteral("read back as ") + bookings;
    return QString();
}
