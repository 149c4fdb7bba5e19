#pragma once

#include "framework/server/TModuleQuery.h"
#include "framework/server/TdmBaseDSProvider.h"

#include <QStringList>

// The query shared by the sales, client and vendor activity reports: the
// request parameters their dialogs fill, the common conditions, one select
// per date range folded into one row per profile with the bookings of each
// range nested under it, and the totals filter, top-X cut and profile
// cross-reference of the client and vendor reports.
class TdmServerBaseActivity : public TdmBaseDSProvider
{
public:
    TdmServerBaseActivity();
    ~TdmServerBaseActivity() override;

    enum TInvoiceStatus { isAll = 0, isAllClosedQuorvel = 1, isOpen = 2, isClosed = 3 };

    QString ClassName() const override { return QStringLiteral("TdmServerBaseActivity"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    virtual void AddInvoiceRangeDef(TFieldDefs &FieldDefs, const QString &Name);
    // The select of one date range; the base clears the lists and adds the
    // common conditions and returns no text. Empty when no branch applies.
    virtual QString BuildRangeSelect(const QString &FromParamName, const QString &ToParamName);

    // Deletes the rows whose value lies outside MinTotal..MaxTotal (cents,
    // inclusive, each bound only when given).
    void FilterByTotalRange(TClientDataSet &DataSet, const QString &FieldName);
    // Keeps the first TopX rows in the current order.
    void KeepTopRows(TClientDataSet &DataSet);
    void SetSortIndex(TClientDataSet &DataSet, const QString &IndexName, const QString &Fields,
                      const QString &DescFields);
    // Replaces the user's cross-reference with the profiles of DataSet.
    void GenerateCrossRef(TClientDataSet &DataSet, const QString &ProfileTypeCode);

    TModuleQuery ClearCrossRef{QStringLiteral("ClearCrossRef"), true};
    TModuleQuery InsertCrossRef{QStringLiteral("InsertCrossRef"), true};
    QStringList SelectSQLList;
    QStringList WhereSQL1;

protected:
    int InvoiceStatus();
    bool Flag(const QString &Name);
    bool WantsARC() { return Flag(QStringLiteral("SubmitToARC")); }
    bool WantsSupplier() { return Flag(QStringLiteral("SubmitToSupplier")); }
    bool WantsQuorvel() { return Flag(QStringLiteral("SubmitToQuorvel")); }
    // The submit-to conditions of the invoice branch into WhereSQL1; an
    // open status adds the pay-status test of each kind (OpenARC...).
    // False when no condition applies.
    bool InvoiceSubmitToConditions(const QString &OpenARC, const QString &OpenSupplier, const QString &OpenQuorvel);
    bool ClosedPaymentBranch() { return InvoiceStatus() == isClosed && (WantsARC() || WantsSupplier()); }
    bool ClosedQuorvelBranch()
    {
        return (InvoiceStatus() == isAllClosedQuorvel || InvoiceStatus() == isClosed) && WantsQuorvel();
    }
    // " And <column> >= ..." for the range's dates, bound; empty without dates.
    QString IssueDateCondition(const QString &FromParamName, const QString &ToParamName);
    QString PaymentDateCondition(const QString &FromParamName, const QString &ToParamName);
    // The where list joined with AND, "Where ..." or empty.
    QString WhereText() const;
    // The branches of one range joined with UNION ALL (empty when none
    // applies): SelectList ("select ... "), the profile reached by
    // ProfileLink ("i.client_linkno", "b.vendor_linkno"), the pay-status
    // column an open ARC/Supplier booking and an open Quorvel booking is
    // tested on, and the payment detail's side in the closed ARC/Supplier
    // branch.
    QString ComposeBranches(const QString &SelectList, const QString &ProfileLink, const QString &OpenStatusColumn,
                            const QString &OpenQuorvelStatusColumn, const QString &ClosedDetailSide,
                            const QString &FromParamName, const QString &ToParamName);
    // The booking's taxes; a missing tax counts as 0.
    static QString TaxAmtSQL();
    // The profile's group condition on Column (a client or vendor link).
    void AddProfileGroupWhere(const QString &Column, const QString &AgencyColumn);
    // One range fetched into the nested dataset of each profile.
    void FetchRange(TClientDataSet &DataSet, int Range);
    // The range-1 filters, top-X cut and cross-reference; Sorts gives the
    // index (name, fields) of each SortBy above 0.
    struct TSortIndex
    {
        QString Name, Fields;
    };
    void PostProcess(TClientDataSet &DataSet, const QList<TSortIndex> &Sorts, const QString &ProfileTypeCode);
    static TClientDataSet &Nested(TDataSet &DataSet, const QString &FieldName);
    bool RangeSent(int Range);
    // Waits the request's "delay" seconds, giving the client a chance to cancel.
    void WaitDelay();

private:
    QString DateCondition(const QString &Column, const QString &FromParamName, const QString &ToParamName,
                          bool WholeDays);
    void AddListCondition(const QString &Column, const QString &ParamName);
};
