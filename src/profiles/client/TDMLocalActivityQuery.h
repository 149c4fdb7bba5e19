#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

#include <QTimeZone>

class TClientDataSet;

// The activity search of the reminder query and the alarms. After each
// fetch the local times are filled in from the user's time zone: a timed
// reminder's UTC moment and its alarm moment, a to-do's date as stored.
class TDMLocalActivityQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalActivityQuery", "TDMServerActivityQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
    QString GetRefreshParamName() const override { return QStringLiteral("recNo"); }

    // The user's time zone; the system's unless set.
    QTimeZone LocalZone = QTimeZone::systemTimeZone();

    void RunQuery() override;
    void RunRefreshQuery() override;

    // Fills actDateTimeLocal and alarmDateTimeLocal of the reminders (type 0)
    // in Rows and leaves it on its first row.
    static void SetLocalDateTime(TClientDataSet &Rows, const QTimeZone &Zone);
};
