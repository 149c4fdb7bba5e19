/*
 * Compares the documents of a HOT file with the bookings in the database and collects the
 * differences as rows of an exception dataset. GenerateHOTRec reads the file first, because the
 * dates and agent codes found there set the query's parameters. It then walks both lists side by
 * side in ticket order, like a merge of two sorted lists, and compares the amounts where tickets
 * meet. AddException writes each finding.
 */
#include "reconciliation/reports/TDMLocalHOTReconciliation.h"

#include "foundation/money/TMoneyFormat.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/THotFile.h"
#include "reconciliation/client/THotRecList.h"

#include <QFile>
#include <QFileInfo>

VESKO_REGISTER_CLIENT_DM(TDMLocalHOTReconciliation, "")

TDMLocalHOTReconciliation::TDMLocalHOTReconciliation(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient), m_exceptions(std::make_unique<TClientDataSet>())
{
}

// Defined here because unique_ptr needs the complete TClientDataSet to delete it.
TDMLocalHOTReconciliation::~TDMLocalHOTReconciliation() = default;

// Needs the three fields GenerateHOTRec defines, so it can be called only after the dataset has
// been created there.
void TDMLocalHOTReconciliation::AddException(const QString &TicketNo, const QString &InvoiceNo, const QString &Text)
{
    m_exceptions->Append();
    m_exceptions->FieldByName(QStringLiteral("TicketNo"))->SetAsString(TicketNo);
    m_exceptions->FieldByName(QStringLiteral("InvoiceNo"))->SetAsString(InvoiceNo);
    m_exceptions->FieldByName(QStringLiteral("Exception"))->SetAsString(Text);
    m_exceptions->Post();
}

void TDMLocalHOTReconciliation::GenerateHOTRec(const QDate &ReportStartDate, const QDate &ReportEndDate,
                                               const QString &HOTFileName)
{
    // A new dataset for each run, so the findings of an earlier file do not remain.
    m_exceptions = std::make_unique<TClientDataSet>();
    m_exceptions->FieldDefs().Add(QStringLiteral("TicketNo"), ftString, 10);
    m_exceptions->FieldDefs().Add(QStringLiteral("InvoiceNo"), ftString, 11);
    m_exceptions->FieldDefs().Add(QStringLiteral("Exception"), ftString, 255);
    m_exceptions->CreateDataSet();
    FromDate = ReportStartDate;
    ToDate = ReportEndDate;
    IATANoList.clear();

    QFile in(HOTFileName);
    // A blank name, a directory and a file that cannot be opened all end in the same message,
    // before the query runs.
    if (HOTFileName.trimmed().isEmpty() || !QFileInfo(HOTFileName).isFile() || !in.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Specified HOT File Not Found"));
    const QByteArray bytes = in.readAll();
    in.close();
    THotRecList docs;
    THotFile file(ReportStartDate, ReportEndDate);
    file.Read(bytes, docs);
    // From here on the range and the agent codes are those held by the file object after reading,
    // not the ones the caller asked for.
    FromDate = file.FromDate;
    ToDate = file.ToDate;
    IATANoList = file.IATANoList;

    // The parameters are set between preparing and running the query. An invalid date leaves its
    // parameter untouched.
    PrepareQuery();
    TParams &p = GetParams();
    if (FromDate.isValid())
        p.ParamByName(QStringLiteral("IssueDateFrom")).SetAsDateTime(FromDate.startOfDay());
    if (ToDate.isValid())
        p.ParamByName(QStringLiteral("IssueDateTo")).SetAsDateTime(ToDate.startOfDay());
    // Several agent codes: the bookings of every ARC number.
    if (IATANoList.size() == 1)
        p.ParamByName(QStringLiteral("IATANo")).SetAsString(IATANoList.first().trimmed());
    RunQuery();
    TClientDataSet &rows = *GetMainQueryDataset();
    // The walk below needs both lists in ascending ticket order; with another order here, tickets
    // present on both sides would be reported as missing.
    rows.SetIndexFieldNames(QStringLiteral("StartingTicketNo;InvoiceType_LinkCode"));
    const auto field = [&rows](const char *Name) { return rows.FieldByName(QString::fromLatin1(Name)); };

    const TMoneyFormat money = TMoneyFormat::Current();
    const auto amount = [&money](qint64 Cents) { return money.Format(Cents); };
    qsizetype di = 0;
    rows.First();
    // Goes on until both lists are used up, since either may have tickets left over. Each pass
    // moves at least one of them forward.
    while (di < docs.Count() || !rows.Eof()) {
        // Past the last row there is no booking to read, so both texts stay empty.
        const QString start = rows.Eof() ? QString() : field("StartingTicketNo")->AsString();
        const QString invoice = rows.Eof() ? QString() : field("InvoiceNumber")->AsString();
        if (di < docs.Count() && !rows.Eof()) {
            const THotRecList::THotRec &d = docs[di];
            // A booking may cover a range of tickets. With 5001 to 5003 a document 5002 matches,
            // while a blank end demands the starting number itself. The comparison is by text, so
            // it follows numeric order only for numbers of equal length.
            const QString end = field("EndingTicketNo")->AsString();
            const bool match = end.isEmpty() ? d.TicketNo == start : (d.TicketNo >= start && d.TicketNo <= end);
            if (match) {
                const bool bookingVoided = field("ClientPayStatus_LinkCode")->AsString() == QLatin1String("V");
                // A void on one side alone is an exception by itself and the amounts are not
                // compared. If both sides are voided, nothing is reported.
                if (d.Voided && !bookingVoided) {
                    AddException(start, invoice, QStringLiteral("Invoice is Voided in HOT and Valid in VESKO"));
                } else if (bookingVoided && !d.Voided) {
                    AddException(start, invoice, QStringLiteral("Invoice is Valid in HOT and Voided in VESKO"));
                } else if (!d.Voided) {
                    const qint64 face = field("FaceValue")->AsLargeInt(), total = field("TotalFare")->AsLargeInt(),
                                 comm = field("CommAmt")->AsLargeInt(), remit = field("RemitAmount")->AsLargeInt();
                    // For category 9 the commission tests are skipped, but fares and remittance
                    // are still compared.
                    const bool commissionCompared = field("TravelCategory_LinkNo")->AsInteger() != 9;
                    const bool bookingCard = field("ClientPaidByCC")->AsString() == QLatin1String("Y");
                    // The tests form a chain and report the first difference only, so a wrong fare
                    // hides a wrong commission. With a face value the commission is expected to be
                    // face + comm - total: 50000 + 5000 - 48000 gives 7000. Without one, the total
                    // stands in for the fare and comm is compared as it is. A different form of
                    // payment counts only if the remittance differs as well.
                    QString text;
                    if (face != 0 && face != d.Gross)
                        text = QStringLiteral("Total Fares do not match: HOT=%1, KDV FV=%2").arg(amount(d.Gross), amount(face));
                    else if (face == 0 && total != d.Gross)
                        text = QStringLiteral("Total Fares do not match: HOT Total=%1, KDV=%2")
                                   .arg(amount(d.Gross), amount(total));
                    else if (commissionCompared && face != 0 && d.CommAmt != face + comm - total)
                        text = QStringLiteral("Commission Amounts do not match: HOT=%1, KDV FV=%2")
                                   .arg(amount(d.CommAmt), amount(face + comm - total));
                    else if (commissionCompared && face == 0 && d.CommAmt != comm)
                        text = QStringLiteral("Commission Amounts do not match: HOT=%1, KDV=%2")
                                   .arg(amount(d.CommAmt), amount(comm));
                    else if (d.PaidByCC && !bookingCard && d.RemitAmt != remit)
                        text = QStringLiteral("FOP's do not match: HOT=C/C, KDV=Cash");
                    else if (!d.PaidByCC && bookingCard && d.RemitAmt != remit)
                        text = QStringLiteral("FOP's do not match: HOT=Cash, KDV=C/C");
                    else if (d.RemitAmt != remit)
                        text = QStringLiteral("Remittance Amounts do not match: HOT=%1, KDV=%2")
                                   .arg(amount(d.RemitAmt), amount(remit));
                    if (!text.isEmpty())
                        AddException(start, invoice, text);
                }
                // The document and the booking are both dealt with, whether or not they differed.
                ++di;
                rows.Next();
            } else if (d.TicketNo < start) {
                // The document comes before the current booking, so no later booking can match it.
                // Only the document list moves on: with document 5001 and booking 5003, the
                // booking waits for the next document.
                AddException(d.TicketNo, QString(), QStringLiteral("Missing KDV Ticket"));
                ++di;
            } else {
                // The document lies beyond this booking, so the booking has no counterpart in the
                // file; the document is kept for the next row.
                AddException(start, invoice, QStringLiteral("Missing HOT Ticket"));
                rows.Next();
            }
        } else if (di < docs.Count()) {
            // The bookings have run out, so each remaining document is reported as missing.
            AddException(docs[di].TicketNo, QString(), QStringLiteral("Missing KDV Ticket"));
            ++di;
        } else {
            // The documents have run out, so each remaining booking is reported instead.
            AddException(start, invoice, QStringLiteral("Missing HOT Ticket"));
            rows.Next();
        }
    }
    // Leaves the dataset on its first row for whoever reads the exceptions.
    m_exceptions->First();
}
