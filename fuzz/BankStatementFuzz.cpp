// Feeds any bytes through the bank statement reading: the file's lines, the
// statement rows under every role layout, and the matching against a small
// list of payments. Failures the user would see (bad date, number out of
// range) are expected; anything else is a finding.

#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "reconciliation/client/TBankStatementFile.h"

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>

namespace
{
TClientDataSet &Payments()
{
    static TClientDataSet ds;
    if (ds.Active())
        return ds;
    ds.FieldDefs().Add(QStringLiteral("PaymentNo"), ftInteger);
    ds.FieldDefs().Add(QStringLiteral("CheckNo"), ftInteger);
    ds.FieldDefs().Add(QStringLiteral("PaymentDate"), ftDateTime);
    ds.FieldDefs().Add(QStringLiteral("Amount"), ftLargeint);
    ds.FieldDefs().Add(QStringLiteral("DateCleared"), ftDateTime);
    ds.CreateDataSet();
    const QDate day(2026, 3, 1);
    for (int i = 1; i <= 6; ++i) {
        ds.Append();
        ds.FieldByName(QStringLiteral("PaymentNo"))->SetAsInteger(i);
        if (i % 3 != 0)
            ds.FieldByName(QStringLiteral("CheckNo"))->SetAsInteger(1000 + i);
        ds.FieldByName(QStringLiteral("PaymentDate"))->SetAsDateTime(QDateTime(day.addDays(i % 2), QTime(0, 0)));
        ds.FieldByName(QStringLiteral("Amount"))->SetAsLargeInt(i % 2 ? 10000 : -2500 * i);
        ds.Post();
    }
    return ds;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TBankStatementFile file;
    file.ReadText(QByteArray(reinterpret_cast<const char *>(Data), qsizetype(Size)));
    TBankStatementFile::TRoles preset{};
    TBankStatementFile::Preset(1, preset);
    const TBankStatementFile::TRoles layouts[] = {preset, {2, 1, 3, 4, 0, 0}, {0, 0, 0, 0, 0, 2}, {3, 3, 2, 1, 4, 4}};
    for (const TBankStatementFile::TRoles &roles : layouts) {
        try {
            file.BuildStatement(roles);
            file.Match(Payments());
            file.MatchedPayments();
        } catch (const Exception &) {
            // The user's error for this layout.
        }
    }
    return 0;
}
