#pragma once

#include "framework/server/TdmBaseDSProvider.h"

#include <QDate>

#include <functional>

// The end-of-period lines of a period: the period's invoices, bookings and
// payments grouped by the database into debit and credit lines per G/L
// account and G/L branch, the accounts taken from the G/L setup. Also keeps
// the agency's end-of-period date while an actual end of period is under way.
class TdmServerEndOfPeriod : public TdmBaseDSProvider
{
public:
    TdmServerEndOfPeriod();
    // A date moved by this module and not put back is put back here: the
    // session ended without a saved entry (or after one, which changes nothing).
    ~TdmServerEndOfPeriod() override;
    QString ClassName() const override { return QStringLiteral("TdmServerEndOfPeriod"); }

    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    // Server methods.
    void UpdateEOPDate(const QDateTime &EOPDate);
    void ResetEOPDate();
    // The invoices (not void) and payments of the agency dated before
    // FromDate and in no closed period (after the agency's end-of-period
    // date, or any when none was closed), earliest first: one per line,
    // "yyyy-MM-dd<TAB>Invoice|Payment<TAB>number". An end of period from
    // FromDate would leave them out of the ledger for good.
    QString UnclosedDocuments(const QDateTime &FromDate);

    // Called after each step of a generation with the step's number; the
    // generation reads one snapshot whatever happens meanwhile.
    std::function<void(int Step)> AfterStep;
    // Called with every grouped statement as it is opened, text and values.
    std::function<void(const QString &Sql, const QVariantMap &Values)> StatementOpened;

    struct TRun;

private:
    void Generate(TRun &Run);
    void CheckEquivAmounts(TRun &Run);
    void Step1(TRun &Run);
    void Step1Runs(TRun &Run, const QString &Sql);
    void Step2(TRun &Run);
    void Step3(TRun &Run);
    void Step4(TRun &Run);
    void Step5(TRun &Run);
    void Step6(TRun &Run);
    void Step7(TRun &Run);
    void Step8(TRun &Run);
    void Step9(TRun &Run);
    void Step9A(TRun &Run);
    // Opens Sql with the period and the agency bound.
    TQueryResultDataSet &Open(TRun &Run, const QString &Title, const QString &Sql);
    void ResetDate();

    TModuleQuery m_query{QStringLiteral("EndQuery")};
    TModuleQuery m_work{QStringLiteral("EOPDateQuery"), true};
    bool m_dateMoved = false;
};
