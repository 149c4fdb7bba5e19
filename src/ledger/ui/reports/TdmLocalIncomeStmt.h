#pragma once

#include "ledger/ui/reports/TDMLocalBaseGLReport.h"

#include <array>
#include <map>

// The income statement's report data: accounts under their categories with
// up to four columns of amounts (Sum1..Sum4), the members of a summary
// account in GLDetailCDS beneath its row, and the totals of sales, cost of
// sales and expenses and the gross income per travel type.
class TdmLocalIncomeStmt : public TDMLocalBaseGLReport
{
    VESKO_CLIENT_DM("TdmLocalIncomeStmt", "TdmServerIncomeStmt")
public:
    static constexpr int ColumnCount = 4;
    using TAmounts = std::array<qint64, ColumnCount>;

    explicit TdmLocalIncomeStmt(TDMAppServerClient *ParamDMAppServerClient);
    ~TdmLocalIncomeStmt() override;

    // Per column, in cents: the amounts of the sales (type 4), cost of
    // sales (type 5) and other (expense) categories.
    TAmounts TotalSales{}, TotalCostOfSales{}, TotalExpenses{};
    // Sales less cost of sales per travel-type number of the G/L setup; 0
    // holds the accounts no travel type names.
    std::map<int, TAmounts> RevenueTotals;
    // The travel types' names by number.
    std::map<int, QString> TravelTypeNames;

    // The base's run, then GLDetailCDS follows the members of the current
    // account, and the totals are computed again.
    void RunQuery() override;

    // Column 1 always; another one when the request has a from or a to date.
    bool ColumnActive(int Column);
    // The travel type whose G/L setup names the account; 0 for none.
    int TravelTypeOf(int GLNo) const;

    TClientDataSet &GLDetailCDS() { return *m_glDetailCDS; }

    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override { return m_glDetailCDS.get(); }

protected:
    TClientDataSet *MailmergeMembers() override { return m_glDetailCDS.get(); }

private:
    void ReadTravelTypes();
    void ComputeTotals();

    std::unique_ptr<TClientDataSet> m_glDetailCDS;
    // Travel-type number by account, from the G/L setup.
    std::map<int, int> m_travelTypeOfGL;
};
