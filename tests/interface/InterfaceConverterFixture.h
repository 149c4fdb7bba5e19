/*
 * Prepares an agency in the test databases and a converter session to work on it. Create seeds
 * each engine once; a TConverterSession then opens one of those databases and holds one record in
 * memory. Tests append bookings with Add, start the next record with NewRecord, and empty the
 * invoice tables with ClearInvoices, which also sets the invoice numbers that Create leaves alone.
 * SetGlobalSetting stands outside the class so that fixtures built on plain TSetupDatabases can
 * use it too.
 */
#pragma once

#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "interface/client/TDMLocalInterface.h"

// Global setting No of agency 1; a null Value removes it.
inline void SetGlobalSetting(TSetupDatabases &Dbs, TSqlEngine E, int No, const QString &Value)
{
    // Deleting first lets a repeated call replace the value instead of adding a second row. The
    // test below is for null, not for empty: QString() leaves the setting absent, while an empty
    // but non-null string is stored.
    Dbs.Exec(E, QStringLiteral("delete from Vesko_Settings where FieldNo=%1").arg(No));
    if (!Value.isNull())
        Dbs.Exec(E,
                 QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, "
                                "AppType_LinkNo) values (:No, 1, :Name, :Value, 1)"),
                 {{QStringLiteral("No"), No}, {QStringLiteral("Name"), QStringLiteral("S%1").arg(No)},
                  {QStringLiteral("Value"), Value}});
}

// An agency for the interface converter's payment, update and append tests:
// air, hotel and car travel types; branch 1 without bank accounts (numbers
// from 41), branch 2 with its own; client 100, vendors 200 and 201; receipt,
// disbursement and card-merchant accounts 6, 7 and 8.
class TInterfaceConverterDatabases : public TSetupDatabases
{
public:
    void Create(const QString &Tag)
    {
        TSetupDatabases::Create(Tag);
        for (TSqlEngine e : TestDatabases::Engines()) {
            for (auto [no, category, name] : {std::tuple{1, 1, "Air"}, std::tuple{2, 2, "Hotel"},
                                              std::tuple{3, 3, "Car Rental"}})
                Exec(e,
                     QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, "
                                    "TravelType) values (:N, 1, :C, :T)"),
                     {{QStringLiteral("N"), no}, {QStringLiteral("C"), category},
                      {QStringLiteral("T"), QString::fromLatin1(name)}});
            // Branch 1 leaves both bank columns out, whereas branch 2 names banks 4 and 5, which
            // the loop below inserts afterwards; this order needs a schema that does not check the
            // link at insert.
            ExecAll(e, {QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, IsActive) values "
                                       "(1, 1, 'Main', 'Y')"),
                        QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, Bank_LinkNo, "
                                       "BankCCMerchant_LinkNo, IsActive) values (2, 1, 'East', 4, 5, 'Y')"),
                        // A branch is listed with its print defaults.
                        QStringLiteral("insert into ItinInvDefaults (ItinInvDefNo, Branch_LinkNo, Agency_LinkNo) "
                                       "values (1, 1, 1)"),
                        QStringLiteral("insert into ItinInvDefaults (ItinInvDefNo, Branch_LinkNo, Agency_LinkNo) "
                                       "values (2, 2, 1)"),
                        QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                                       "IsActive) values (100, 1, 'C', 'Acme', 'Y')"),
                        QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                                       "IsActive) values (200, 1, 'V', 'Delta', 'Y')"),
                        QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                                       "IsActive) values (201, 1, 'V', 'Bay Hotel', 'Y')")});
            for (int bank = 4; bank <= 8; ++bank)
                Exec(e, QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Name, IsActive) values (:N, 1, :Name, "
                                       "'Y')"),
                     {{QStringLiteral("N"), bank}, {QStringLiteral("Name"), QStringLiteral("Bank %1").arg(bank)}});
            Setting(e, 29, QStringLiteral("1"));
            // Settings 35 to 37 hold bank numbers as text, so they must name banks from the loop
            // above.
            Setting(e, 35, QStringLiteral("6"));
            Setting(e, 36, QStringLiteral("7"));
            Setting(e, 37, QStringLiteral("8"));
        }
    }

    void Setting(TSqlEngine E, int No, const QString &Value) { SetGlobalSetting(*this, E, No, Value); }

    static const QStringList &InvoiceTables()
    {
        // The order serves two callers: Invoice and Booking come last so that ClearInvoices
        // removes their detail rows first, and RowCounts prints in the same order, so moving or
        // adding a table changes its text.
        static const QStringList tables{QStringLiteral("CityPair"), QStringLiteral("TaxDetail"),
                                        QStringLiteral("UDIDS"),    QStringLiteral("AgentBkg"),
                                        QStringLiteral("Segments"), QStringLiteral("PayDtl"),
                                        QStringLiteral("Payment"),  QStringLiteral("Booking"),
                                        QStringLiteral("Invoice")};
        return tables;
    }
    void ClearInvoices(TSqlEngine E)
    {
        for (const QString &t : InvoiceTables())
            Exec(E, QStringLiteral("delete from ") + t);
        // There is no filter, so both branches restart together: sales at 41, refunds at 71.
        Exec(E, QStringLiteral("update Branch set SalesInvoiceNextNo=41, RefundInvoiceNextNo=71"));
    }
    // "Table=n" for every table an invoice writes.
    QString RowCounts(TSqlEngine E)
    {
        QStringList counts;
        for (const QString &t : InvoiceTables())
            counts << t + QLatin1Char('=') + Texts(E, QStringLiteral("select count(*) from ") + t);
        return counts.join(QLatin1Char(' '));
    }
};

// A converter on a two-tier session whose record is a sale to client 100
// of branch Branch, issued 2026-06-01, with the branch's accounts looked up.
struct TConverterSession
{
    // Declared before Converter and so destroyed after it, which keeps the connection alive as
    // long as the converter.
    TSetupSession Session;
    std::unique_ptr<TDMLocalInterface> Converter;

    TConverterSession(TTestDatabase &Db, qint32 Branch = 1) : Session(Db, 1)
    {
        // Updates and appends find their invoices through the invoice search.
        Session.Database->KDVUserPermissions().InvoicePermissions = 1;
        Converter = TDMBaseLocalDatasnap::Create<TDMLocalInterface>(Session.Connection.get());
        NewRecord(Branch);
    }
    void NewRecord(qint32 Branch = 1)
    {
        TDMLocalInterface &c = *Converter;
        c.Bookings().clear();
        // A fresh header keeps values of the previous record out, so the branch has to be set
        // after this and before Find_Branch reads it.
        c.TransHdr = TransHdrRec();
        c.TransHdr.TCliTp = Com;
        c.TransHdr.TCliNm = 100;
        c.TransHdr.TIsuDt = kIssued;
        c.TransHdr.TPNRId = QStringLiteral("LOC123");
        qint32 arc = 0;
        QString id;
        bool branchInvalid = false, arcInvalid = false;
        c.TransHdr.TBranch = Branch;
        c.Find_Branch(c.TransHdr.TBranch, arc, id, branchInvalid, arcInvalid);
    }
    // Booking Index of the record: submit-to ARC, Supplier or Referral.
    TransDtlRec &Add(TrPayTypes HowPaid, qint64 TotalFare, TrvlTypes Type = Tr_Air)
    {
        TBookingRec b;
        // Numbered from 1 by the count before the append: the third booking gets 3. With quint8
        // the number wraps to 0 at the 256th booking.
        b.TransDtl.DDtlNm = quint8(Converter->Bookings().size() + 1);
        b.TransDtl.DHowPy = HowPaid;
        b.TransDtl.DTrTyp = Type;
        b.TransDtl.DTvlCategory = TrvlCategories(Type == Tr_Air ? TC_Air : Type == Tr_Hotel ? TC_Hotel : TC_Car);
        b.TransDtl.DVAcNm = HowPaid == ARC ? 200 : 201;
        b.TransDtl.DTFare = TotalFare;
        b.TransDtl.ClientBankAcct = -1;
        b.TransDtl.DPasNm = QStringLiteral("SMITH/ANN");
        Converter->Bookings() << b;
        // The reference points into the list, so a test can adjust the booking in place, but a
        // later Add or NewRecord may invalidate it.
        return Converter->Bookings().last().TransDtl;
    }

    // A day count in which 1 is 1980-01-01: 46 years with 12 leap days make 16802 days to
    // 2026-01-01, 151 more reach June 1, and counting from one adds the last.
    static constexpr quint16 kIssued = 16954; // 2026-06-01
};
