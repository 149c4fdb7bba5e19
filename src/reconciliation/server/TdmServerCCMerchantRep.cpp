/*
 * Loads the card-merchant items through the base class, then decides what the card columns carry.
 * With Format 1 each row gets its full card text and digits; otherwise FixedCCNo gets only a
 * sortable position. Both ways read the number row by row by PaymentNo, check for cancellation as
 * they go and leave the data set on its first row.
 */
#include "reconciliation/server/TdmServerCCMerchantRep.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/text/CreditCardFuncs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <algorithm>
#include <numeric>

VESKO_REGISTER_SERVER_MODULE(TdmServerCCMerchantRep)

// The report lists the items by card number, but only the mail merge may carry
// the numbers: FixedCCNo gets each item's place in card-number order instead.
void TdmServerCCMerchantRep::OrderByCardNumber(TClientDataSet &DataSet)
{
    // digits is filled in row order, so its index is the row number that the second pass counts
    // again. Rows must not be added, removed or reordered in between.
    TBaseDatabaseDataModule &dm = DatabaseDM();
    QStringList digits;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        const qint64 no = DataSet.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt();
        digits << CreditCardFuncs::ExtractCardDigits(dm.ReadCardNumber(QStringLiteral("Payment"), no));
        CheckCancelQuery(DataSet.RecNo());
    }
    // order lists row indexes sorted by digits, compared as text; the stable sort keeps equal
    // numbers in row order. place inverts it: digits 4111, 3782, 5500 give order 1, 0, 2 and place
    // 1, 0, 2, so the first row gets 0000000001.
    QList<int> order(digits.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int A, int B) { return digits[A] < digits[B]; });
    QList<int> place(digits.size());
    for (int i = 0; i < order.size(); ++i)
        place[order[i]] = i;
    int row = 0;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next(), ++row) {
        DataSet.Edit();
        // Padding to ten digits makes text order match numeric order; unpadded, 10 would sort
        // before 9.
        DataSet.FieldByName(QStringLiteral("FixedCCNo"))->SetAsString(QStringLiteral("%1").arg(place[row], 10, 10, QLatin1Char('0')));
        DataSet.Post();
    }
    DataSet.First();
}

void TdmServerCCMerchantRep::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const bool export_ = !IsParamNull(QStringLiteral("Format")) && GetParamAsInteger(QStringLiteral("Format")) == 1;
    const TKDVUserPermissions &rights = dm.KDVUserPermissions();
    // Tested before the base class loads anything, so a refused user causes no query. A null
    // Format counts as the plain report, which still needs the right to view full numbers.
    if (!rights.EnableViewFullCCNo || (export_ && !rights.EnableCCReportGenerator))
        throw Exception(QStringLiteral("Access Denied, User Permission Setting"));
    TdmServerCCMerchantRec::GetData(DataSet, SourceQuery);
    if (!export_) {
        OrderByCardNumber(DataSet);
        return;
    }
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        const qint64 no = DataSet.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt();
        const QString full = dm.ReadCardNumber(QStringLiteral("Payment"), no);
        DataSet.Edit();
        DataSet.FieldByName(QStringLiteral("CkCCNo"))->SetAsString(full.left(35));
        // The digits come from the untruncated text, not from the 35 characters stored in CkCCNo.
        DataSet.FieldByName(QStringLiteral("FixedCCNo"))->SetAsString(CreditCardFuncs::ExtractCardDigits(full).left(30));
        DataSet.Post();
        // The log entry takes the masked column, so the full number does not enter the log.
        dm.LogMsg(QStringLiteral("PAYMENT"), QStringLiteral("View Encrypted Field"), no, QStringLiteral("CCMerchant"),
                  QStringLiteral("CK/CC No"), DataSet.FieldByName(QStringLiteral("CkCCNoMasked"))->AsString(), QString(),
                  QString());
        CheckCancelQuery(DataSet.RecNo());
    }
    DataSet.First();
}
