#pragma once

#include "framework/server/TdmServerBaseQuery.h"

// Searches the agency's operating payables by number, status, dates,
// amount, remarks, payee, code, group, payment and invoice reference; a
// number given finds that payable alone. On request the open vendor
// bookings the agency still owes are added as rows of type "V" (their
// booking number as the payable number). Recurring payables show the
// dates their expressions give today.
class TdmServerPayableQuery : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerPayableQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
    void RunQuery() override;
    // Always from the filled result: a JSON answer holds the vendor rows and
    // the recurring payables' evaluated dates too.
    void RunQueryJSON(bool Inherited, QString &JSON) override;

protected:
    void UnbindQueries() override;

private:
    bool Has(const QString &Name) { return !IsParamNull(Name); }
    void AppendVendorPayables();
    void EvaluateRecurringDates();

    TModuleQuery m_vendor{QStringLiteral("VendorPayablesQuery")};
};
