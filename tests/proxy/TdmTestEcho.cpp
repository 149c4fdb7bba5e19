/*
 * Builds the in-memory dataset that the echo module returns, handing ownership to the caller.
 */
#include "TdmTestEcho.h"

std::unique_ptr<TClientDataSet> TdmTestEcho::Rows(int Count, const QDateTime &Stamp)
{
    ++calls;
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("RecNo"), ftLargeint);
    ds->FieldDefs().Add(QStringLiteral("Stamp"), ftDateTime);
    ds->CreateDataSet();
    for (int i = 0; i < Count; ++i) {
        ds->Append();
        // This is 2^53 + 1, which a double cannot hold, so a RecNo sent through floating point
        // would come back changed.
        ds->FieldByName(QStringLiteral("RecNo"))->SetAsLargeInt(Q_INT64_C(9007199254740993) + i);
        ds->FieldByName(QStringLiteral("Stamp"))->SetAsDateTime(Stamp);
        ds->Post();
    }
    return ds;
}
