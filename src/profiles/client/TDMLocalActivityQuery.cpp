/*
 * Adds local times to fetched activity rows. Both the full query and the refresh first let the
 * base class fetch, then pass their dataset through SetLocalDateTime, which converts with the same
 * LocalDateTime rule the activity editor uses.
 */
#include "profiles/client/TDMLocalActivityQuery.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalActivity.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalActivityQuery, "")

void TDMLocalActivityQuery::RunQuery()
{
    TDMLocalBaseQuery::RunQuery();
    if (TClientDataSet *rows = GetMainQueryDataset())
        SetLocalDateTime(*rows, LocalZone);
}

void TDMLocalActivityQuery::RunRefreshQuery()
{
    TDMLocalBaseQuery::RunRefreshQuery();
    SetLocalDateTime(RefreshQueryDataset(), LocalZone);
}

void TDMLocalActivityQuery::SetLocalDateTime(TClientDataSet &Rows, const QTimeZone &Zone)
{
    if (!Rows.Active())
        return;
    TField *at = Rows.FindField(QStringLiteral("actDateTime"));
    TField *type = Rows.FindField(QStringLiteral("actType_LinkNo"));
    TField *local = Rows.FindField(QStringLiteral("actDateTimeLocal"));
    // Without a source or target column there is nothing to convert, but the rows still end up on
    // the first one.
    if (!at || !local) {
        Rows.First();
        return;
    }
    TField *toDo = Rows.FindField(QStringLiteral("isToDo"));
    TField *offset = Rows.FindField(QStringLiteral("alarmMinOffset"));
    TField *alarm = Rows.FindField(QStringLiteral("alarmDateTimeLocal"));
    for (Rows.First(); !Rows.Eof(); Rows.Next()) {
        // A result without a type column is treated as reminders throughout; where the column
        // exists, a null type is skipped.
        if (at->IsNull() || (type && (type->IsNull() || type->AsInteger() != 0)))
            continue;
        Rows.Edit();
        const bool isToDo = toDo && toDo->AsString() == QLatin1String("Y");
        const QDateTime l = TDMLocalActivity::LocalDateTime(isToDo, at->AsDateTime(), Zone);
        // The dataset keeps wall-clock values.
        const QDateTime wall(l.date(), l.time(), Qt::UTC);
        local->SetValue(wall);
        // The offset is minutes before the start: 09:30 local with 15 gives 09:15.
        if (!isToDo && alarm && offset && !offset->IsNull())
            alarm->SetValue(wall.addSecs(-qint64(offset->AsInteger()) * 60));
        Rows.Post();
    }
    // Folds the filled-in values into the base data, so they do not count as user changes waiting
    // to be saved.
    Rows.MergeChangeLog();
    Rows.First();
}
