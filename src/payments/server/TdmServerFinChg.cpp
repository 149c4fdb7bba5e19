/*
 * Lists what clients owe on open invoices and bills a finance charge on it. BalanceSQL serves both
 * the dataset and CreateFinanceCharges, so the list and the billing follow the same conditions.
 * CreateFinanceCharges checks permission and input, sums the rows per client, tests the invoice
 * numbers and then writes one invoice with one booking for each client left. Errors are raised as
 * exceptions, and one raised after its transaction has started rolls that transaction back.
 */
#include "payments/server/TdmServerFinChg.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/money/MoneyMath.h"
#include "framework/server/ServerModuleRegistration.h"
#include "invoices/server/TdmServerInvoice.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"

#include <vector>

VESKO_REGISTER_SERVER_MODULE(TdmServerFinChg)

namespace
{
constexpr int kBackOffice = 1;
}

void TdmServerFinChg::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.Add(QStringLiteral("Client_LinkNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Balance"), ftLargeint);
    // Tells the two rows a client can have apart: 0 for open fares, 1 for partial payments, which
    // come with the sign turned.
    FieldDefs.Add(QStringLiteral("Kind"), ftInteger);
}

void TdmServerFinChg::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddDate(QStringLiteral("FromDate"));
    Params.AddDate(QStringLiteral("ToDate"));
    Params.AddString(QStringLiteral("ClientGroup"));
}

QString TdmServerFinChg::BalanceSQL(bool WithClientGroup)
{
    const QString group = WithClientGroup
                              ? QStringLiteral("I.Client_LinkNo In (Select M.Profile_LinkNo From Marketing M Where "
                                               "M.MarketingValue=:ClientGroup And M.MarketingType_LinkNo=1 and "
                                               "M.Agency_LinkNo=:AgencyNo) and ")
                              : QString();
    // Fares and partial payments are summed in separate halves: joined to the bookings, an invoice
    // with three of them would count its PartPayAmt three times. A client with 50000 in open fares
    // and 20000 paid gets the rows 50000 and -20000. Ordering by client, then Kind, puts a
    // client's rows next to each other, which the summing in CreateFinanceCharges relies on.
    return QStringLiteral("Select I.Client_LinkNo, cast(Sum(B.TotalFare) as bigint) Balance, 0 Kind From Invoice I "
                          "left Join Booking B On I.InvoiceNo=B.Invoice_LinkNo Where I.PayStatus_LinkCode='O' and "
                          "I.IssueDate between :FromDate and :ToDate and B.ClientPayStatus_LinkCode='O' And "
                          "B.SubmitTo_LinkCode In ('A','S') and ") +
           group +
           QStringLiteral("I.Agency_LinkNo=:AgencyNo Group by I.Client_LinkNo Having Sum(B.TotalFare)>0 "
                          "union All Select I.Client_LinkNo, cast(-Sum(I.PartPayAmt) as bigint) Balance, 1 Kind "
                          "From Invoice I Where I.PayStatus_LinkCode='O' and I.IssueDate between :FromDate and "
                          ":ToDate and I.PartPayAmt<>0 and ") +
           group + QStringLiteral("I.Agency_LinkNo=:AgencyNo Group By I.Client_LinkNo order by 1, 3");
}

QString TdmServerFinChg::PrepareQuery()
{
    TdmServerBaseDataset::PrepareQuery();
    // Without a group the condition is left out altogether, so that clients of every group, or of
    // none, are listed.
    return BalanceSQL(!GetParamAsString(QStringLiteral("ClientGroup")).isEmpty());
}

qint64 TdmServerFinChg::FinanceCharge(qint64 Balance, qint32 FinanceRate)
{
    // Dividing by 1000 turns tenths of a percent into a fraction: at a rate of 15, which is 1.5%,
    // a balance of 20000 gives 300. An exact half goes to the even cent, so 1500 gives 22.5 and
    // becomes 22, while 2500 gives 37.5 and becomes 38.
    return Money::MulDiv(Balance, FinanceRate, 1000, TMoneyRounding::HalfEven);
}

void TdmServerFinChg::CheckInvoiceNumberRange(qint32 BranchNo, qint64 StartInvoiceNo, qint32 InvoiceCount)
{
    const QString action = QStringLiteral("CheckInvoiceNumberRange");
    GrabDatabaseConnection(action);
    bool taken = false;
    try {
        m_check.SetSQL(QStringLiteral("select invoiceno from invoice where   invoicenumber between :MinInvoiceNo and "
                                      ":MaxInvoiceNo and   branch_linkno=:BranchNo and   invoicetype_linkcode='S' and "
                                      "  agency_linkno=:Agencyno"));
        // Both ends belong to the range: 3 invoices from 5000 test 5000 to 5002.
        m_check.SetParam(QStringLiteral("MinInvoiceNo"), StartInvoiceNo);
        // Computed wide: a range past the largest number must not wrap.
        m_check.SetParam(QStringLiteral("MaxInvoiceNo"), qint64(StartInvoiceNo) + InvoiceCount - 1);
        m_check.SetParam(QStringLiteral("BranchNo"), BranchNo);
        SetAgencyParam(m_check);
        LogQueryStart(m_check);
        LogQueryParams(m_check);
        OpenQuery(m_check, false);
        taken = !m_check.Eof();
        m_check.Close();
    } catch (...) {
        // The query is closed before its connection is given back, here as on the normal path.
        m_check.Close();
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    // Raised outside the try block, after the release, so the connection is given back exactly
    // once.
    if (taken)
        throw Exception(QStringLiteral("Invalid starting invoice number"));
}

void TdmServerFinChg::CheckCreatePermission()
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Back-office users are judged by their invoice permission, where 0 and 3 refuse; in any other
    // application the user's authorization must be 2.
    const bool allowed = dm.AppType() == kBackOffice ? dm.KDVUserPermissions().InvoicePermissions != 0 &&
                                                           dm.KDVUserPermissions().InvoicePermissions != 3
                                                     : dm.UserAuthorization() == 2;
    if (!allowed)
        throw Exception(QStringLiteral("You Do Not Have Permission To Create Invoices"));
}

qint32 TdmServerFinChg::CreateFinanceCharges(const QDateTime &FromDate, const QDateTime &ToDate,
                                             const QString &ClientGroup, qint32 BranchNo, qint64 StartInvoiceNo,
                                             qint64 VendorNo, qint32 FinanceRate, qint32 TravelTypeNo,
                                             const QDateTime &InvoiceDate)
{
    // These tests run before the transaction starts, so a refused call has nothing to roll back.
    CheckCreatePermission();
    if (!FromDate.isValid() || !ToDate.isValid())
        throw Exception(QStringLiteral("Invalid Date Range."));
    if (StartInvoiceNo <= 0)
        throw Exception(QStringLiteral("Starting Invoice No must be specified"));
    if (VendorNo <= 0)
        throw Exception(QStringLiteral("Vendor Name Is Missing."));
    if (FinanceRate == 0)
        throw Exception(QStringLiteral("Finance Rate must be specified"));
    // Compared by day, and the closing day itself is closed: with a period closed on March 31, the
    // first date accepted is April 1. Without a valid closing date any valid invoice date passes.
    const QDateTime closed = DatabaseDM().EOPDate();
    if (!InvoiceDate.isValid() || (closed.isValid() && closed.date() >= InvoiceDate.date()))
        throw Exception(QStringLiteral("Finance Charge Invoice Date Cannot Be In A Closed Period"));

    const QString action = QStringLiteral("CreateFinanceCharges");
    StartDBTransaction(action);
    qint32 created = 0;
    try {
        // A group of blanks becomes empty here and so means all clients.
        const QString group = ClientGroup.trimmed().toUpper();
        m_balances.SetSQL(BalanceSQL(!group.isEmpty()));
        // Only the days are bound; a time given with either end has no effect.
        m_balances.SetParam(QStringLiteral("FromDate"), FromDate.date());
        m_balances.SetParam(QStringLiteral("ToDate"), ToDate.date());
        if (!group.isEmpty())
            m_balances.SetParam(QStringLiteral("ClientGroup"), group);
        SetAgencyParam(m_balances);
        LogQueryStart(m_balances);
        LogQueryParams(m_balances);
        OpenQuery(m_balances, false);
        // Summed per client in client order; only a balance above 0 is billed.
        std::vector<std::pair<qint64, qint64>> clients;
        for (TQueryResultDataSet &q = *m_balances.Rows(); !q.Eof(); q.Next()) {
            const qint64 client = q.FieldByName(QStringLiteral("Client_LinkNo"))->AsLargeInt();
            const qint64 amount = q.FieldByName(QStringLiteral("Balance"))->AsLargeInt();
            // Comparing with the last client is enough because the rows arrive in client order;
            // otherwise one client could get two entries and two invoices.
            if (clients.empty() || clients.back().first != client)
                clients.emplace_back(client, 0);
            clients.back().second = Money::Add(clients.back().second, amount);
        }
        m_balances.Close();
        // Done after the summing, as a single row says too little: 50000 and -50000 leave 0, and
        // that client is not billed.
        std::erase_if(clients, [](const auto &c) { return c.second <= 0; });
        if (clients.empty())
            throw Exception(QStringLiteral("No Client Balances found"));
        // The count is taken after the filter, so only numbers that will be used are tested, and
        // before the first invoice is written.
        CheckInvoiceNumberRange(BranchNo, StartInvoiceNo, qint32(clients.size()));
        // Ten digits: the most the invoice windows show and take.
        if (qint64(StartInvoiceNo) + qint64(clients.size()) - 1 > Q_INT64_C(9999999999))
            throw Exception(QStringLiteral("Invalid starting invoice number"));

        for (const auto &[client, balance] : clients) {
            const qint64 charge = FinanceCharge(balance, FinanceRate);
            TdmServerInvoice invoice;
            invoice.SetDatabaseDM(&DatabaseDM());
            invoice.StartTransaction(QStringLiteral("RecNo"));
            try {
                qint64 invoiceRecNo = 0;
                // created goes up only after an invoice is committed, so the numbers run on
                // without a gap: from 5000, the third client gets 5002.
                qint64 number = qint64(StartInvoiceNo) + created;
                invoice.InsertInvoice(invoiceRecNo, client, InvoiceDate, BranchNo, QString(), QString(), QString(),
                                      -1, QStringLiteral("O"), QStringLiteral("S"), number, QDateTime(), QString(),
                                      -1, QString());
                const QString e;
                const QDateTime d;
                qint64 bookingNo = 0;
                // The booking is linked by invoiceRecNo, which InsertInvoice has to fill first. It
                // takes the charge twice, with null strings and invalid dates for what a finance
                // charge does not have.
                invoice.InsertBookingFull(bookingNo, 1, invoiceRecNo, VendorNo, e, e, e, e,
                                          QStringLiteral("FIN CHG"), d, d, d, d, charge, 0, 0, 0, 0, 0, 0, charge, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, TravelTypeNo, 0, 0,
                                          QStringLiteral("S"), QStringLiteral("O"), QStringLiteral("O"), e, e, e, e,
                                          e, e, e, e, e, e, e, QStringLiteral("D"), false, false, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, e, 0, 0, e, -1, e);
                invoice.CommitTransaction();
            } catch (...) {
                // Ends this invoice's own transaction, then hands the error to the outer handler,
                // which rolls back the pass; no later client is tried.
                invoice.RollbackTransaction();
                throw;
            }
            ++created;
        }
        LogMessage(QStringLiteral("Finance Charge Invoices Created: %1").arg(created), 0);
        CommitDBTransaction(action);
    } catch (...) {
        m_balances.Close();
        RollbackDBTransaction(action);
        throw;
    }
    return created;
}
