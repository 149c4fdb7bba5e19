/*
 * Reads an IAR file, queries the bookings for the same period and walks both lists side by side,
 * adding one exception row per difference. The file is parsed first because its ARC number and
 * flags, and if no start date is given its week, become the query's parameters. File tickets and
 * query rows then meet in a single merge keyed on the ticket number, which works only if both
 * lists arrive in ascending order of that number. Validate checks only the file's start and leaves
 * the members alone, while GenerateIARRec replaces the whole result on each run.
 */
#include "reconciliation/reports/TDMLocalIARReconciliation.h"

#include "foundation/log/DebugLog.h"
#include "foundation/money/TMoneyFormat.h"
#include "foundation/text/AnsiCodec.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TIARFile.h"

#include <QFile>
#include <QFileInfo>

VESKO_REGISTER_CLIENT_DM(TDMLocalIARReconciliation, "")

namespace
{
// One query row reduced to what the merge compares. Remit has its sign turned to match the file's
// Net, and Kind matters only for skipping the total fare check.
struct TBooking
{
    QString TicketNo, Kind;
    qint64 Total = 0, Remit = 0;
    qint64 InvoiceNo = 0;
    bool Voided = false;
};
} // namespace

TDMLocalIARReconciliation::TDMLocalIARReconciliation(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient), m_exceptions(std::make_unique<TClientDataSet>())
{
}

TDMLocalIARReconciliation::~TDMLocalIARReconciliation() = default;

bool TDMLocalIARReconciliation::Validate(const QString &IARFileName)
{
    QFile file(IARFileName);
    if (IARFileName.trimmed().isEmpty() || !QFileInfo(IARFileName).isFile() || !file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Specified IAR File Not Found"));
    // Only the first three bytes are read here; the full parse waits for GenerateIARRec.
    if (!TIARFile::IsValidStart(file.read(3)))
        throw Exception(QStringLiteral("Specified IAR File Is Not The Correct Format"));
    return true;
}

void TDMLocalIARReconciliation::AddException(qint64 InvoiceNo, const QString &TicketNo, const QString &Text)
{
    // Rows are appended in the order the merge finds them. The data set must already have its
    // three fields, so this can run only after CreateDataSet in GenerateIARRec.
    m_exceptions->Append();
    m_exceptions->FieldByName(QStringLiteral("InvoiceNo"))->SetAsLargeInt(InvoiceNo);
    m_exceptions->FieldByName(QStringLiteral("TicketNo"))->SetAsString(TicketNo);
    m_exceptions->FieldByName(QStringLiteral("Exception"))->SetAsString(Text);
    m_exceptions->Post();
}

void TDMLocalIARReconciliation::GenerateIARRec(const QDate &ReportStartDate, const QDate &ReportEndDate,
                                               const QString &IARFileName, bool ReportIgnoreVESKOVoidIARValid,
                                               bool ReportIgnoreVESKOVoidIARMissing)
{
    // A new data set per run drops the earlier rows, and with them any reference a caller still
    // holds from IARExceptionCDS.
    m_exceptions = std::make_unique<TClientDataSet>();
    m_exceptions->FieldDefs().Add(QStringLiteral("InvoiceNo"), ftLargeint);
    m_exceptions->FieldDefs().Add(QStringLiteral("TicketNo"), ftString, 10);
    m_exceptions->FieldDefs().Add(QStringLiteral("Exception"), ftString, 255);
    m_exceptions->CreateDataSet();
    StartDate = ReportStartDate;
    EndDate = ReportEndDate;

    QFile in(IARFileName);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Specified IAR File Not Found"));
    TIARFile file;
    file.Read(in.readAll());
    in.close();
    ARCNo = file.ARCNo();
    // Both dates are replaced, even if an end date was passed. A week ending on the 14th gives the
    // 8th to the 14th, seven days counting both ends.
    if (!StartDate.isValid()) {
        EndDate = file.WeekEnd();
        StartDate = EndDate.addDays(-6);
    }
    IsLTA = file.IsLTA();
    IsIAR2 = file.IsIAR2();
    const bool logging = DebugLog().Enabled();
    if (logging) {
        DebugLog().Add(QStringLiteral("IAR Data"));
        for (const QString &line : file.DataLines())
            DebugLog().Add(line);
    }
    const std::vector<TIARFile::TTicket> tickets = file.BuildTickets(StartDate, EndDate);
    if (logging) {
        DebugLog().Add(QStringLiteral("IAR Ticket List"));
        for (const QString &line : TIARFile::TicketLines(tickets))
            DebugLog().Add(line);
    }

    PrepareQuery();
    TParams &p = GetParams();
    p.ParamByName(QStringLiteral("IssueDateFrom")).SetAsDateTime(StartDate.startOfDay());
    p.ParamByName(QStringLiteral("IssueDateTo")).SetAsDateTime(EndDate.startOfDay());
    p.ParamByName(QStringLiteral("ARCNo")).SetAsInteger(ARCNo);
    p.ParamByName(QStringLiteral("IsIAR2")).SetAsBoolean(IsIAR2);
    p.ParamByName(QStringLiteral("IsLTA")).SetAsBoolean(IsLTA);
    RunQuery();
    std::vector<TBooking> bookings;
    TClientDataSet &rows = *GetMainQueryDataset();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TBooking b;
        b.TicketNo = rows.FieldByName(QStringLiteral("StartingTicketNo"))->AsString();
        b.Total = rows.FieldByName(QStringLiteral("TotalFare"))->AsLargeInt();
        // The query's remit has the opposite sign to the file's: a RemitAmount of -4500 becomes
        // 4500 and equals a Net of 4500.
        b.Remit = -rows.FieldByName(QStringLiteral("RemitAmount"))->AsLargeInt();
        b.InvoiceNo = rows.FieldByName(QStringLiteral("InvoiceNumber"))->AsLargeInt();
        const int ticketType = rows.FieldByName(QStringLiteral("TicketType_LinkNo"))->AsInteger();
        // Ticket types 2 and 3 override the invoice type, so such a booking has its total fare
        // compared even when its invoice type is "A".
        b.Kind = ticketType == 2 || ticketType == 3 ? QStringLiteral("E")
                                                    : rows.FieldByName(QStringLiteral("InvoiceType_LinkCode"))->AsString();
        b.Voided = rows.FieldByName(QStringLiteral("ClientPayStatus_LinkCode"))->AsString() == QLatin1String("V");
        bookings.push_back(std::move(b));
    }

    const TMoneyFormat money = TMoneyFormat::Current();
    size_t bi = 0, ti = 0;
    // The side with the smaller number has no partner and moves on alone. With bookings 100 and
    // 102 and tickets 101 and 102, 100 is reported as missing in the file, 101 as missing among
    // the bookings, and the two 102s are compared. An exhausted side yields an empty key, so the
    // index checks must come before any key decides.
    while (bi < bookings.size() || ti < tickets.size()) {
        const QString bookingKey = bi < bookings.size() ? bookings[bi].TicketNo : QString();
        const QString ticketKey = ti < tickets.size() ? AnsiCodec::FromAnsi(tickets[ti].TicketNo.data(), tickets[ti].TicketNo.size()) : QString();
        if (ti < tickets.size() && bi < bookings.size() && bookingKey == ticketKey) {
            const TBooking &b = bookings[bi];
            const TIARFile::TTicket &t = tickets[ti];
            const bool fileVoided = t.Voided == 'Y';
            if (fileVoided && !b.Voided) {
                AddException(b.InvoiceNo, ticketKey, QStringLiteral("Ticket Is Voided In IAR but Not In Vesko."));
            } else if (b.Voided && !fileVoided) {
                // Only the booking is passed over, so the ticket stays open for a rebooking under
                // the same number. If no later booking has it, the ticket is reported as missing.
                if (ReportIgnoreVESKOVoidIARValid) {
                    // The same ticket is compared with the next booking.
                    ++bi;
                    continue;
                }
                AddException(b.InvoiceNo, ticketKey, QStringLiteral("Ticket Is Voided In Vesko but Not In IAR."));
            } else if (!fileVoided) {
                // Neither side is voided here; a pair voided on both sides passes without an
                // exception. A net difference hides a total difference, so a pair gives at most
                // one row.
                if (t.Net != b.Remit)
                    AddException(b.InvoiceNo, ticketKey,
                                 QStringLiteral("Net Remits Do Not Match. Vesko Ticket: %1 IAR Ticket: %2")
                                     .arg(money.Format(b.Remit), money.Format(t.Net)));
                else if (t.Total != b.Total && b.Kind != QLatin1String("A"))
                    AddException(b.InvoiceNo, ticketKey,
                                 QStringLiteral("Total Fares Do Not Match. Vesko Ticket: %1 IAR Ticket: %2")
                                     .arg(money.Format(b.Total), money.Format(t.Total)));
            }
            ++bi;
            ++ti;
        } else if (bi >= bookings.size() || (ti < tickets.size() && bookingKey > ticketKey)) {
            // There is no booking to take an invoice number from, so 0 stands in its place.
            AddException(0, ticketKey, QStringLiteral("Missing Vesko Ticket"));
            ++ti;
        } else {
            const TBooking &b = bookings[bi];
            // Either flag silences a voided booking without a ticket. The first one matters here
            // too, because a voided duplicate whose ticket was already used by an earlier booking
            // ends up in this branch.
            if (!(b.Voided && (ReportIgnoreVESKOVoidIARMissing || ReportIgnoreVESKOVoidIARValid)))
                AddException(b.InvoiceNo, bookingKey, QStringLiteral("Missing IAR Ticket"));
            ++bi;
        }
    }
    m_exceptions->First();
}
