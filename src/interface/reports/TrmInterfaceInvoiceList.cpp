/*
 * Lays out a report of three nested tables over the datasets of DMInterface: the main query, its
 * invoices, and the bookings of each invoice. DefineTables only describes the tables; the texts
 * that need computing come from column callbacks, which read the current row of the invoice or
 * booking dataset while the report prints. The callbacks hold plain dataset pointers, so
 * DMInterface must be set before DefineTables and must live until printing is over. The helpers at
 * the top read fields leniently, and the static functions turn values into the printed text.
 */
#include "interface/reports/TrmInterfaceInvoiceList.h"

#include "controls/FormatCents.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TGlobalDefaults.h"
#include "interface/client/TDMLocalInterface.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"
#include "reporting/reports/TReportTable.h"

VESKO_REGISTER_REPORT_CLASS(TrmInterfaceInvoiceList)

namespace
{
// Texts written as plain literals further down, such as Cash or HU Update, do not pass through
// this lookup.
QString Named(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QLatin1String(Name), QString::fromLatin1(Default));
}

// A dataset without the field gives an empty text, the same as an empty value.
QString Text(TDataSet *D, const char *Field)
{
    const TField *f = D->FindField(QString::fromLatin1(Field));
    return f ? f->AsString() : QString();
}

// A missing field and a null both come back as 0, which FareText takes as "no such amount".
qint64 Amount(TDataSet *D, const char *Field)
{
    const TField *f = D->FindField(QString::fromLatin1(Field));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

QString PaymentText(TDataSet *D)
{
    const QString voidItin = Text(D, "VoidItinIndicator").trimmed().toUpper();
    if (voidItin == QLatin1String("I") || voidItin == QLatin1String("U"))
        return QString();
    if (voidItin == QLatin1String("V"))
        return Named("StrVoid", "Void");
    const QString fop = Text(D, "FormOfPayment").trimmed().toUpper();
    if (fop.isEmpty())
        return Named("StrOpen", "Open");
    if (fop == QLatin1String("CHECK"))
        return Named("StrCheck", "Check");
    if (fop == QLatin1String("CASH"))
        return QStringLiteral("Cash");
    // Whatever is neither empty, CHECK nor CASH ends here, so a card number or card code prints as
    // C/C and is not shown itself.
    return Named("StrCC", "C/C");
}
} // namespace

QString TrmInterfaceInvoiceList::InvoiceTypeText(qint32 Type)
{
    switch (Type) {
    case 0: return Named("StrSale", "Sale");
    case 1: return Named("StrRefund", "Refund");
    case 2: return Named("StrExchAddColl", "Exch Add-Collect");
    case 3: return Named("StrExchRef", "Exch Refund");
    case 4: return QStringLiteral("E-Ticket Refund");
    case 8: return QStringLiteral("HU Update");
    case 9: return Named("StrVoid", "Void");
    // The numbers 5 to 7 have no name either and print as an empty column.
    default: return QString();
    }
}

QString TrmInterfaceInvoiceList::ItineraryText(const QString &Itinerary)
{
    if (Itinerary.size() <= 3)
        return Itinerary;
    QStringList groups;
    // mid() stops at the end of the text, so a length that is no multiple of three leaves a
    // shorter last group.
    for (qsizetype i = 0; i < Itinerary.size(); i += 3)
        groups << Itinerary.mid(i, 3);
    return groups.join(QLatin1Char('/'));
}

QString TrmInterfaceInvoiceList::FareText(const TFare &Fare, const QString &HomeCurrency)
{
    // All four conditions must hold. With a total of 0, home currency USD and a foreign fare of
    // 12345 in EUR, the result is EUR and the formatted 12345 cents; with currency usd the case is
    // skipped, because the comparison ignores case.
    if (Fare.TotalFare == 0 && !Fare.CurrencyCode.trimmed().isEmpty() &&
        Fare.CurrencyCode.trimmed().compare(HomeCurrency.trimmed(), Qt::CaseInsensitive) != 0 && Fare.ForeignFare != 0)
        return Fare.CurrencyCode.trimmed() + QLatin1Char(' ') + FormatCents(Fare.ForeignFare);
    // The face value goes before the total: 50000 and 45000 print the 50000.
    if (Fare.FaceValue != 0)
        return FormatCents(Fare.FaceValue);
    if (Fare.TotalFare != 0)
        return FormatCents(Fare.TotalFare);
    // Reached only when face value and total are both 0. Taxes of 500 and 250 with a GST of 50
    // give 800 cents.
    const qint64 taxes = Fare.Tax[0] + Fare.Tax[1] + Fare.Tax[2] + Fare.Tax[3];
    if (Fare.BaseFare == 0 && Fare.Tax[0] == 0 && Fare.Tax[1] == 0 && Fare.Tax[2] == 0 && Fare.Tax[3] == 0)
        return FormatCents(0);
    return FormatCents(taxes + Fare.ClientGST);
}

void TrmInterfaceInvoiceList::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMInterface)
        return;
    TClientDataSet *rows = DMInterface->MainQueryDataset();
    TClientDataSet *invoices = DMInterface->InvoiceCDS();
    TClientDataSet *bookings = DMInterface->BookingCDS();
    TReportTable &main = AddTable(QStringLiteral("MainQuery"), rows);
    // This table has no columns; it only steps through the records as the parent of the invoice
    // table, so a header would have nothing to name.
    main.PrintHeader = 0;
    // Starts from the first row wherever the cursor was left before; the two tables below do the
    // same with their datasets.
    main.OnBeforePrintTable = [rows](TReportTable &) { rows->First(); };
    TReportTable &inv = AddTable(QStringLiteral("InvoiceList"), invoices);
    inv.ParentTable = &main;
    inv.OnBeforePrintTable = [invoices](TReportTable &) { invoices->First(); };
    // Returns the new column by reference, so that a callback can be attached in the same
    // statement.
    const auto text = [](TReportTable &T, const char *Field, const char *Heading, double Width) -> TReportTableColumn & {
        return T.AddColumn(QString::fromLatin1(Field), QString::fromLatin1(Heading), Width, {},
                           TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    };
    text(inv, "InvoiceNumber", "Invoice No", 0.8);
    text(inv, "InvoiceType", "Type", 0.9).OnColumnSetFieldValue = [invoices](TReportTable &, TReportTableColumn &,
                                                                            QString &Value) {
        const TField *f = invoices->FindField(QStringLiteral("InvoiceType"));
        // Null is tested first because 0 is a type of its own: without the test, an invoice
        // without a type would print as Sale.
        Value = f && !f->IsNull() ? InvoiceTypeText(f->AsInteger()) : QString();
    };
    inv.AddDateColumn(QStringLiteral("IssueDate"), QStringLiteral("Issue Dt"), 0.9);
    text(inv, "AgentID", "Agent", 0.5);
    text(inv, "ClientName", "Client", 1.6);
    text(inv, "ClientId", "I/F ID", 0.8);
    text(inv, "FormOfPayment", "FOP", 0.5).OnColumnSetFieldValue =
        [invoices](TReportTable &, TReportTableColumn &, QString &Value) { Value = PaymentText(invoices); };
    text(inv, "PNRID", "Rec Loc", 0.8);

    TReportTable &bkg = AddTable(QStringLiteral("BookingList"), bookings);
    bkg.ParentTable = &inv;
    bkg.Indent = 0;
    bkg.OnBeforePrintTable = [bookings](TReportTable &) { bookings->First(); };
    // The position in this list is the value of SubmitTo. The callback captures a copy, since it
    // runs after this function has returned.
    const QStringList submitTo{Named("StrARC", "ARC"), QStringLiteral("Supplier"), QStringLiteral("Comm Track")};
    text(bkg, "SubmitTo", "Submit", 0.6).OnColumnSetFieldValue = [bookings, submitTo](TReportTable &,
                                                                                    TReportTableColumn &,
                                                                                    QString &Value) {
        // A null SubmitTo counts as 0 and gives the first name; a number outside 0 to 2 gives an
        // empty text.
        Value = submitTo.value(int(Amount(bookings, "SubmitTo")));
    };
    text(bkg, "VendorName", "Vendor", 1.4).OnColumnSetFieldValue = [bookings](TReportTable &, TReportTableColumn &,
                                                                            QString &Value) {
        // For SubmitTo 0 the column shows the carrier in place of the vendor; otherwise the
        // vendor's id stands in when the name is empty.
        if (Amount(bookings, "SubmitTo") == 0)
            Value = Text(bookings, "ValidatingCarrier");
        else
            Value = Text(bookings, "VendorName").isEmpty() ? Text(bookings, "VendorId") : Text(bookings, "VendorName");
    };
    bkg.AddColumn(QStringLiteral("Itinerary"), QStringLiteral("Itinerary"), 1.2, {}, TTableColumnJustification::tcjLeft,
                  false, 0.1, true, ftString, false)
        .OnColumnSetFieldValue = [bookings](TReportTable &, TReportTableColumn &, QString &Value) {
        Value = ItineraryText(Text(bookings, "Itinerary"));
    };
    text(bkg, "TicketConfirmNo", "Tkt/Conf #", 1.0).OnColumnSetFieldValue =
        [bookings](TReportTable &, TReportTableColumn &, QString &Value) {
            // One column serves two fields: the confirmation number if there is one, else the
            // ticket number.
            const QString confirm = Text(bookings, "ConfirmationNumber");
            Value = confirm.isEmpty() ? Text(bookings, "TicketNumber") : confirm;
        };
    text(bkg, "PassengerName", "Passenger", 1.3);
    // A string column although it shows an amount, because FareText may put a currency code in
    // front.
    bkg.AddColumn(QStringLiteral("TotalFare"), QStringLiteral("Fare"), 0.9, {}, TTableColumnJustification::tcjRight,
                  false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [bookings](TReportTable &, TReportTableColumn &, QString &Value) {
        TFare f;
        f.TotalFare = Amount(bookings, "TotalFare");
        f.FaceValue = Amount(bookings, "FaceValue");
        f.BaseFare = Amount(bookings, "BaseFare");
        f.ForeignFare = Amount(bookings, "ForeignFare");
        f.ClientGST = Amount(bookings, "ClientGST");
        f.CurrencyCode = Text(bookings, "CurrencyCode");
        for (int i = 0; i < 4; ++i)
            f.Tax[i] = Amount(bookings, i == 0 ? "Tax1" : i == 1 ? "Tax2" : i == 2 ? "Tax3" : "Tax4");
        Value = FareText(f, TGlobalDefaults::Instance().DefaultCurrencyCode);
    };
}
