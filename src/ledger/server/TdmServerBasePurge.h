#pragma once

#include "framework/server/TdmBaseDataSnap.h"

#include <QDateTime>

// The base of the purges: each member removes (or strips) the session
// agency's old records as of a date, counting first and purging in one
// transaction. The member's change-log entry is written once per purge that
// got past its parameters, whether the purge succeeded or not.
class TdmServerBasePurge : public TdmBaseDataSnap
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerBasePurge"); }

    // Server methods.
    int GetPurgeCount(const QDateTime &AsOfDate);
    void Purge(const QDateTime &AsOfDate);

    // The purges have no request parameters.
    QString GetParamAsString(const QString &) override { return {}; }
    int GetParamAsInteger(const QString &) override { return 0; }
    qint64 GetParamAsLargeInt(const QString &) override { return 0; }
    QDateTime GetParamAsDateTime(const QString &) override { return {}; }
    bool GetParamAsBoolean(const QString &) override { return false; }
    double GetParamAsFloat(const QString &) override { return 0; }
    bool IsParamNull(const QString &) override { return true; }
    QString ExpandMacros(const QString &SQL) override { return SQL; }

protected:
    virtual void SetPurgeParams();
    virtual void LogPurge();
    virtual void DoPurge();
    virtual int DoGetPurgeCount(const QDateTime &AsOfDate);
    virtual void CheckPermission();

    // Raises Msg when the agency's first end of period is on or before the
    // as-of date.
    void CheckFirstEOPDate(const QString &Msg);
    // Binds Date (and DayAfter, the next midnight) and the agency. Columns
    // stamped in UTC compare with StampDay and StampDayAfter: the starts of the
    // as-of day and the next one at the user's desk (AsOf carries that zone).
    void BindDate(TModuleQuery &Query, const QDateTime &AsOf);
    // Binds the date and the agency, logs and runs Query cancellably;
    // returns the rows touched.
    qint64 RunPurgeStatement(TModuleQuery &Query, const QString &StatusMsg);
    // Opens Query with the date and the agency bound; the first row stays.
    void OpenCountStatement(TModuleQuery &Query, const QDateTime &AsOfDate);
    // The engine's one-row table for "select ... from".
    QString OneRowTable();

    TModuleQuery PurgeQuery{QStringLiteral("PurgeQuery"), true};
    TModuleQuery PurgeCountQuery{QStringLiteral("PurgeCountQuery")};
    QDateTime fAsOfDate;
    QString fLogAction;
};
