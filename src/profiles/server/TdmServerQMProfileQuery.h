#pragma once

#include "framework/server/TRecNoFilters.h"
#include "framework/server/TdmServerBaseQuery.h"

#include <memory>

// Searches the profiles of the customer-relationship side by their data,
// addresses, communications, special dates, travelers, codes and change
// history, narrowed by nested activity, reservation-card and invoice
// searches. Tables are joined only for selected columns and given criteria.
class TdmServerQMProfileQuery : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerQMProfileQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
    bool BeforeRunQuery() override;
    void RunQuery() override;
    void AfterRunQuery() override;
    void RunQueryJSON(bool Inherited, QString &JSON) override;

    // Profile numbers from the history filter and the nested searches.
    TRecNoFilters Profiles;

protected:
    QString SortExpression(const QString &Name) override;

private:
    // The last statement is the union of the communication matches.
    bool m_union = false;
    // Nested searches, made by class name; a class not registered is left out.
    std::unique_ptr<TdmServerBaseQuery> m_history, m_activityQuery, m_activityQueryExclude, m_resCardQuery,
        m_resCardQueryExclude, m_invoiceQuery, m_invoiceQueryExclude;

    bool Has(const QString &Name) { return !IsParamNull(Name); }
    bool HasText(const QString &Name) { return !GetParamAsString(Name).isEmpty(); }
    qint64 Int(const QString &Name) { return Has(Name) ? GetParamAsLargeInt(Name) : 0; }
    bool StartingWith(const QString &Column, const QString &ParamName);
    bool Compare(const QString &Column, const QString &ParamName, const QString &ComboName);
    QString NumberList(const QString &ParamName, qint64 Min, qint64 Max);
    void SpecialDateWhere();
    QList<int> AddressWhere();
    void CommunicationWhere();
    bool TravelerWhere();
    void BirthdayWhere();
    void OwnProfilesRule();
    bool StatusWanted();
};
