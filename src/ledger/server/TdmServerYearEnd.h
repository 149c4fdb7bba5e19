#pragma once

#include "framework/server/TdmServerBaseDataset.h"

#include <QDate>

// The year end: the balance of every income-statement account as of the
// year-ending date (per G/L branch with multiple balance sheets), once the
// date passes the checks that it may close a year.
class TdmServerYearEnd : public TdmServerBaseDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerYearEnd"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;

    // Server method: the latest end of period; without one, the latest year
    // end plus twelve months; without either, null.
    QDateTime CalculateYearEndDefault();

    // The income-statement accounts (every category from type 4 up) as an
    // argument list of the balance procedure, agency bound.
    static QString IncomeStatementRange();

protected:
    // The date of the agency's latest entry of the type; null when none.
    QDate LatestDate(int JEType);
    bool Exists(const QString &Sql, const QVariantMap &Params);

    TModuleQuery m_check{QStringLiteral("CheckQuery")};
};
