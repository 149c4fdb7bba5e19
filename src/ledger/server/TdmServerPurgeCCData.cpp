/*
 * Replaces the stored card numbers of old payments and bookings with their masked form and deletes
 * no row. The fragments kPayments and kBookings hold the table and the conditions, and both the
 * count and the selects are built on them, so the two agree on the rows. DoPurge gives StripRows
 * one select and one update per table; StripRows reads the rows, then rewrites them one at a time.
 * A rewritten row is marked CCDataMasked='Y' and so no longer meets the conditions of a later run.
 */
#include "ledger/server/TdmServerPurgeCCData.h"

#include "database/session/BaseDatabaseDM.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/Field.h"

#include <vector>

VESKO_REGISTER_SERVER_MODULE(TdmServerPurgeCCData)

namespace {

const QString kPayments = QStringLiteral(
    "from payment where agency_linkno=:AgencyNo and paymethod_linkno in (3,5,7) and paymentdate<:Date and "
    "CCDataMasked='N'");
// A booking is dated by the issue date of its invoice. Without an invoice the subselect gives
// null, the comparison is not true and the booking is left alone.
const QString kBookings = QStringLiteral(
    "from booking b where b.agency_linkno=:AgencyNo and b.quorvelccno<>'' and b.CCDataMasked='N' and "
    "(select i.issuedate from invoice i where i.invoiceno=b.invoice_linkno)<:Date");

} // namespace

void TdmServerPurgeCCData::SetPurgeParams()
{
    fLogAction = QStringLiteral("Purge CC Data");
}

int TdmServerPurgeCCData::DoGetPurgeCount(const QDateTime &AsOfDate)
{
    // Both counts are scalar subselects side by side, so the result is one row with two columns.
    PurgeCountQuery.SetSQL(QStringLiteral("select (select count(*) ") + kPayments +
                           QStringLiteral(") payments, (select count(*) ") + kBookings +
                           QStringLiteral(") bookings from ") + OneRowTable());
    return TdmServerBasePurge::DoGetPurgeCount(AsOfDate);
}

void TdmServerPurgeCCData::StripRows(const QString &Select, const QString &Update, const QString &StatusMsg)
{
    CardRowsQuery.SetSQL(Select);
    BindDate(CardRowsQuery, fAsOfDate);
    LogQueryStart(CardRowsQuery);
    LogQueryParams(CardRowsQuery);
    OpenQuery(CardRowsQuery, true);
    // The rows are copied out and the select closed before the first update, so no result set
    // stays open over the table being rewritten. Columns are read by position: key first, card
    // number second.
    std::vector<std::pair<qint64, QString>> rows;
    for (TQueryResultDataSet *q = CardRowsQuery.Rows(); q && !q->Eof(); q->Next())
        rows.emplace_back(q->Fields(0)->AsLargeInt(), q->Fields(1)->AsString());
    CardRowsQuery.Close();

    TBaseDatabaseDataModule &dm = DatabaseDM();
    MaskRowQuery.SetSQL(Update);
    int done = 0;
    for (const auto &[recNo, stored] : rows) {
        // The visible column should hold the masked number already; one that
        // does not is masked here, so nothing full is left anywhere.
        const QString masked =
            stored.isEmpty() || TBaseDatabaseDataModule::IsMaskedNumber(stored) ? stored : dm.MaskNo(stored, true);
        MaskRowQuery.SetParam(QStringLiteral("RecNo"), recNo);
        MaskRowQuery.SetParam(QStringLiteral("Masked"), masked.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                                         : QVariant(masked));
        // The cipher is made from the masked text, not from the number read, so the encrypted
        // column no longer holds the full number either.
        MaskRowQuery.SetParam(QStringLiteral("Encrypted"), dm.EncryptParam(masked));
        SetAgencyParam(MaskRowQuery);
        LogQueryStart(MaskRowQuery);
        LogQueryParams(MaskRowQuery, QStringLiteral("Encrypted"));
        ExecuteQuery(MaskRowQuery);
        CheckCancelQuery(++done, false, StatusMsg);
    }
}

void TdmServerPurgeCCData::DoPurge()
{
    // StripRows binds by name, so each update must use :Masked, :Encrypted, :RecNo and :AgencyNo.
    StripRows(QStringLiteral("select paymentno, ckccno ") + kPayments,
              QStringLiteral("update payment set ckccno=:Masked, ckccnoencrypt=:Encrypted, CCDataMasked='Y' "
                             "where paymentno=:RecNo and agency_linkno=:AgencyNo"),
              QStringLiteral("Purging Payment CC Data"));
    StripRows(QStringLiteral("select b.bookingno, b.quorvelccno ") + kBookings,
              QStringLiteral("update booking set quorvelccno=:Masked, quorvelccnoencrypt=:Encrypted, "
                             "CCDataMasked='Y' where bookingno=:RecNo and agency_linkno=:AgencyNo"),
              QStringLiteral("Purging Booking CC Data"));
}
