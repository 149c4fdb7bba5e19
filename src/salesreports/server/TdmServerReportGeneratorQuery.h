#pragma once

#include "framework/server/TdmServerBaseQuery.h"
#include "salesreports/catalog/TableAlias.h"

// Builds the one SELECT of a user-defined report from catalogue fields
// ("FieldList": column names, each optionally ":" and a result alias) and
// the report criteria. It runs nothing itself: the report-generator module
// owns an instance, gives it its session, copies its request values in and
// asks for GetQuerySQL. The text holds SQL macros (expanded by the caller for
// the session's engine) and no ORDER BY.
//
// Every criterion value is bound: request values by their own names, values
// the build derives (list items, group values, the payments whose deciphered
// card number matches) in GeneratedParams, which the caller binds with the
// request values. List criteria are comma lists of values. Alternate joins
// and field expressions chosen by the criteria are kept per instance and per
// build, so builds on other instances never see them.
class TdmServerReportGeneratorQuery : public TdmServerBaseQuery
{
public:
    TdmServerReportGeneratorQuery();
    QString ClassName() const override { return QStringLiteral("TdmServerReportGeneratorQuery"); }

    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    // The criteria of a report, for another module that offers the same.
    static void CreateReportGeneratorQueryParams(TVeskoParamDefs &Params);
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;

    // Raises ERepGenFieldError "Field Not Found: <name>" for an unknown
    // column and Exception for a malformed alias or criterion; no SQL then.
    QString PrepareQuery() override;
    QString GetQuerySQL() { return PrepareQuery(); }

    // What the last build needed, for the caller and tests.
    const TableAliasSet &NeededAliases() const { return m_needed; }
    bool VouchersIncluded() const { return m_vouchersIncluded; }

private:
    enum TBaseKind { bkInvoices = 0, bkClientPayments = 1, bkVendorPayments = 2 };

    int IntOf(const char *Name);
    QString StringOf(const char *Name);
    QDate DateOf(const char *Name);
    void Need(TableAlias Alias) { m_needed.set(TableAliasOrdinal(Alias)); }
    // CompareParamName: In (7) or Not In (8) of the values; none is In.
    bool AddListWhere(const QString &Column, const char *ParamName, bool Numeric, const char *CompareParamName = nullptr);
    void AddGroupWhere(const QString &Subject, const char *CondParam, const char *ValueParam);
    void AddExcludeRefundedExchanged();
    void AddClientPayStatus();
    void AddCardNumberWhere();
    void AddCardTypesWhere();
    QString SelectList();
    QString FromText(TBaseKind Base, QStringList &Conditions);
    QString BuildSelect(TBaseKind Base, QStringList Conditions, const QString &Select);

    TableAliasSet m_needed;
    bool m_vouchersIncluded = false;
    QString m_insideAgentJoin;   // this build's clause for the inside agent
    bool m_profileDepartment = false;
    TModuleQuery m_cardQuery{QStringLiteral("CardQuery")};
};
