#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

// The selection rules shared by the agent reports and the agent commission
// reconciliation: the criteria, the SQL of the commission items of bookings
// and the SQL of the agents' manual adjustments. It runs nothing itself; a
// descendant builds its column list, asks for the text and runs it.
//
// Each commission category (airline settlement with or without a card,
// adjustment invoices, supplier bookings by card and remittance, commission
// tracking) is left out (0) or counted by the invoice's issue date (1), the
// client's payment date (2) or the vendor's payment date (3); the booking
// SQL is a "Union All" of one select per date basis in use.
class TdmServerBaseAgentReport : public TdmServerBaseUpdateDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerBaseAgentReport"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;

    // The commission items, or an empty text when no category is reported.
    // Tail follows each part's WHERE clause (a GROUP BY, or empty); with
    // OuterAgents bookings without a commission item stay, their agent
    // columns null. "%DatePaid()%" in SelectList or Tail becomes the date on
    // which an item counts. Refills WhereSQL.
    QString BuildAgentBookingSQL(const QString &SelectList, const QString &Tail, bool OuterAgents);
    // The agent adjustments; leaves WhereSQL alone.
    QString BuildAgentAdjustmentSQL();

private:
    QStringList StatusConditions();
    QString CategoryCondition(int Basis);
    QString DateRange(const QString &Column, const QString &From, const QString &To);
    int IntOf(const char *Name);
    qint64 LargeIntOf(const char *Name);
    QString StringOf(const char *Name);
    bool IsNull(const char *Name);
};
