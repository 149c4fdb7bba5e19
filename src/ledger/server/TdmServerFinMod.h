#pragma once

#include "foundation/sql/SQLParamSource.h"
#include "framework/server/TdmBaseDSProvider.h"

#include <functional>

class TQueryResultDataSet;

// The financial modeling figures of a date range: one master row with the
// sale invoices, their air fares and segments and the agency's size
// (employees, sales agents, terminals, office space), revenue per revenue
// category (RevenueCDS) and expenses per other category (ExpenseCDS), all
// of the logged-in agency. Amounts in cents.
class TdmServerFinMod : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerFinMod"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

private:
    // The conditions of one of the three kinds of rows read.
    QString InvoiceWhere();
    QString PaymentWhere();
    QString JournalWhere();
    // Each row of Sql handed to Add; CheckAgency as the base's query runs.
    void ForEachRow(const QString &Sql, const std::function<void(TQueryResultDataSet &Row)> &Add,
                    bool CheckAgency = true);
    qint64 SingleValue(const QString &Sql);
    bool HasBranch();
    void ReadRequest();
    // The date range on Column; the To date counts as a whole day.
    QString Range(const QString &Column);
    TSQLParamMap m_range;
};
