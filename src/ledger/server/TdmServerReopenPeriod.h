#pragma once

#include "framework/server/TdmBaseDataSnap.h"

#include <QDateTime>

// Reopens closed periods: the end-of-period and year-end entries up to a
// date, and the opening entry, become ordinary entries; a new opening entry
// on the next day stands in front of the later ends of period. Only the
// session agency's entries are touched.
class TdmServerReopenPeriod : public TdmBaseDataSnap
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerReopenPeriod"); }

    // Server methods.
    void CheckEOPDate(const QDateTime &EOPDate);
    void ReopenEOP(const QDateTime &EOPDate);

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
    void Run(TModuleQuery &Query, const QString &Sql, const QVariantMap &Params);

    TModuleQuery GetEOPQuery{QStringLiteral("GetEOPQuery")};
    TModuleQuery PurgeEOPJE{QStringLiteral("PurgeEOPJE"), true};
    TModuleQuery InsertDummyJE{QStringLiteral("InsertDummyJE"), true};
    TModuleQuery UpdateEOPDateQuery{QStringLiteral("UpdateEOPDateQuery"), true};
};
