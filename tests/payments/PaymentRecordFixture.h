/*
 * Gives payment tests a known database and short ways to load, change and save a payment record.
 * Create fills a database for each engine, and ResetRecords brings one back to its starting
 * records between cases. A test opens a Session for its payment module, gets a record from Read or
 * NewPayment, edits it and hands it to Apply, or does all of that with Save. Records are client
 * data sets that log their changes, and -1 stands for a payment that has no number yet.
 */
#pragma once

#include "../setup/SetupFixture.h"

#include "payments/server/TdmServerPayment.h"
#include "support/NestedRows.h"

using NestedRows::Nested;

// Payments saved through the first-generation payment module on a database
// of each engine: a client (100, type "C"), a vendor (200), an agent (300,
// inside rate 12.50%) and an other payee (400) of agency 1 with banks 1
// and 2, a second
// agency's client (900), and client invoice 1000 with bookings 1001 and
// 1002 and invoice 2000 with booking 2001, all open.
class TPaymentRecordFixture
{
public:
    TSetupDatabases Dbs;

    void Create(const QString &Tag)
    {
        Dbs.Create(Tag);
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }

    // Adds profiles and banks under fixed numbers without deleting first, so it is meant to run
    // once per new database. ResetRecords leaves those rows in place and can be repeated.
    void Fill(TSqlEngine E)
    {
        Dbs.ExecAll(E, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (100, 1, 'Client', 'C')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (200, 1, 'Vendor', 'V')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, Rate1) "
                           "values (300, 1, 'Agent', 'A', 1250)"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (400, 1, 'Landlord', 'O')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (900, 2, 'Other agency', 'C')"),
            QStringLiteral("insert into Bank (BankNo, Agency_LinkNo) values (1, 1)"),
            QStringLiteral("insert into Bank (BankNo, Agency_LinkNo) values (2, 1)"),
        });
        ResetRecords(E);
    }

    // Back to the starting records: no payments, open bookings, no balances.
    void ResetRecords(TSqlEngine E)
    {
        // Rows that point to others go first: PayDtl before Payment, JEDtl before JE, Booking
        // before Invoice. Keep that order when adding a table.
        for (const char *t : {"PayDtl", "DepositDtl", "AttachmentPayment", "Payment", "AgentBkg", "AgentAdjustment",
                              "Payable", "JEDtl", "JE", "Booking", "Invoice"})
            Dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // The balance is cleared for the profiles of both agencies, while Vesko_Global gets a row
        // for agency 1 alone.
        Dbs.ExecAll(E, {
            QStringLiteral("update Profile set UnappliedBalance=0"),
            QStringLiteral("delete from Vesko_Global"),
            QStringLiteral("insert into Vesko_Global (Agency_LinkNo) values (1)"),
            QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, InvoiceType_LinkCode, "
                           "PayStatus_LinkCode, PartPayAmt, IssueDate) values (1000, 1, 100, 1, 'S', 'O', 0, '2026-05-01')"),
            QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, InvoiceType_LinkCode, "
                           "PayStatus_LinkCode, PartPayAmt, IssueDate) values (2000, 1, 100, 2, 'S', 'O', 0, '2026-05-01')"),
        });
        // Integer division finds the invoice: 1002 / 1000 * 1000 is 1000, and 2001 gives 2000. A
        // new booking number must therefore lie in the thousand of its invoice.
        for (int b : {1001, 1002, 2001})
            Dbs.Exec(E, QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                                       "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, ClientPaidByCC, TotalFare) "
                                       "values (:B, 1, :I, 200, 'O', 'O', 'N', 10000)"),
                     {{QStringLiteral("B"), b}, {QStringLiteral("I"), b / 1000 * 1000}});
    }

    std::unique_ptr<TBaseDatabaseDataModule> Session(TSqlEngine E, int Agency = 1)
    {
        // Static, so each session gets an alias of its own (PAYREC1, PAYREC2 and so on), even
        // across engines and fixtures.
        static int aliasNo = 0;
        return Dbs(E).NewSession(QStringLiteral("PAYREC%1").arg(++aliasNo), Agency);
    }

    // Writes to the current row and does not post; AddRow wraps it in Append and Post. A
    // QVariantMap runs in key order, so fields are set alphabetically, not in the order the caller
    // listed them.
    static void Set(TClientDataSet &Ds, const QVariantMap &Values)
    {
        for (auto it = Values.cbegin(); it != Values.cend(); ++it)
            Ds.FieldByName(it.key())->SetValue(it.value());
    }
    static void AddRow(TClientDataSet &Ds, const QVariantMap &Values)
    {
        Ds.Append();
        Set(Ds, Values);
        Ds.Post();
    }
    // The payment numbered RecNo as the module reads it; -1 gives an empty
    // record to start a new payment in.
    static std::unique_ptr<TClientDataSet> Read(TdmServerPayment &M, qint64 RecNo, bool NoCCData = false)
    {
        TParams params = M.GetProviderParams();
        params.ParamByName(QStringLiteral("RecNo")).SetAsLargeInt(RecNo);
        // Left unset when false, so the module's own default for the parameter applies.
        if (NoCCData)
            params.ParamByName(QStringLiteral("NoCCData")).SetAsBoolean(true);
        QVariant owner;
        auto record = std::make_unique<TClientDataSet>();
        // Copied into a data set of its own, which the test can edit and keep apart from the one
        // the module returned.
        record->CopyDataFrom(*M.GetRecords(params, owner));
        // Switched on after the copy, so that the log holds the test's edits and not the rows just
        // loaded.
        record->SetLogChanges(true);
        return record;
    }
    // Applies the record's changes; the module's message, empty when saved.
    static QString Apply(TdmServerPayment &M, TClientDataSet &Record)
    {
        QVariant owner;
        // ApplyUpdates returns 0 on success; anything else makes the module's message the result.
        return M.ApplyUpdates(Record, owner) == 0 ? QString() : M.GetExceptionMsg();
    }
    // A new payment in its own record; Details are pay details to add.
    static std::unique_ptr<TClientDataSet> NewPayment(TdmServerPayment &M, const QVariantMap &Values,
                                                      const QList<QVariantMap> &Details = {})
    {
        auto record = Read(M, -1);
        // Defaults for an ordinary client payment on bank 1. There is no amount among them, so a
        // test that needs one passes it in Values.
        QVariantMap values{{QStringLiteral("PaymentNo"), -1}, {QStringLiteral("PaymentDate"), QDateTime(QDate(2026, 6, 1), QTime())},
                           {QStringLiteral("Bank_LinkNo"), 1}, {QStringLiteral("PayType_LinkNo"), 1},
                           {QStringLiteral("PayMethod_LinkNo"), 1}, {QStringLiteral("Profile_LinkNo"), 100},
                           {QStringLiteral("ProfileType_LinkCode"), QStringLiteral("C")}, {QStringLiteral("AppExCr"), 0}};
        // insert replaces an existing key, so the caller's values win over the defaults. The
        // details below are merged the same way.
        for (auto it = Values.cbegin(); it != Values.cend(); ++it)
            values.insert(it.key(), it.value());
        AddRow(*record, values);
        for (const QVariantMap &d : Details) {
            // The link of -1 matches the PaymentNo of -1 above and ties the detail to its payment
            // before either has a real number.
            QVariantMap row{{QStringLiteral("PayDtlNo"), -1}, {QStringLiteral("Payment_LinkNo"), -1}};
            for (auto it = d.cbegin(); it != d.cend(); ++it)
                row.insert(it.key(), it.value());
            // The details sit in a data set nested in the payment row, so that row has to be added
            // before them.
            AddRow(Nested(*record, "PayDtlQuery"), row);
        }
        return record;
    }
    // Saves a new payment and returns its number; fails the test on an error.
    static qint64 Save(TdmServerPayment &M, const QVariantMap &Values, const QList<QVariantMap> &Details = {})
    {
        auto record = NewPayment(M, Values, Details);
        QVariant owner;
        if (M.ApplyUpdates(*record, owner) != 0)
            qWarning() << "payment not saved:" << M.GetExceptionMsg();
        // The new payment's number comes back through owner, which ApplyUpdates fills in.
        return owner.toLongLong();
    }
};
