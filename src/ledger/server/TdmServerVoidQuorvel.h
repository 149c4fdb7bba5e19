#pragma once

#include "framework/server/TdmBaseDataSnap.h"

#include <QDateTime>

// Bulk void of open commission-tracking bookings whose commission will never
// come: both pay statuses become "V". The count and the void select the same
// rows, so the number the user confirms is the number voided.
class TdmServerVoidQuorvel : public TdmBaseDataSnap
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerVoidQuorvel"); }

    // Server methods. A null date does not limit, BranchNo -1 means every
    // branch, TravelTypeList is a comma list of travel-type numbers (empty:
    // all travel types).
    qint32 GetVoidCount(const QDateTime &IssueDate, const QDateTime &DepartDate, qint32 BranchNo,
                        const QString &TravelTypeList);
    void Void(const QDateTime &IssueDate, const QDateTime &DepartDate, qint32 BranchNo,
              const QString &TravelTypeList);

    // The module has no request parameters.
    QString GetParamAsString(const QString &) override { return {}; }
    int GetParamAsInteger(const QString &) override { return 0; }
    qint64 GetParamAsLargeInt(const QString &) override { return 0; }
    QDateTime GetParamAsDateTime(const QString &) override { return {}; }
    bool GetParamAsBoolean(const QString &) override { return false; }
    double GetParamAsFloat(const QString &) override { return 0; }
    bool IsParamNull(const QString &) override { return true; }
    QString ExpandMacros(const QString &SQL) override { return SQL; }

private:
    void CheckPermission();
    // The selection's where clause with its values bound on Query.
    void PrepareSelection(TModuleQuery &Query, const QString &SqlHead, const QString &SqlTail,
                          const QDateTime &IssueDate, const QDateTime &DepartDate, qint32 BranchNo,
                          const QString &TravelTypeList);

    TModuleQuery VoidCountQuery{QStringLiteral("VoidCountQuery")};
    TModuleQuery VoidQuery{QStringLiteral("VoidQuery"), true};
};
