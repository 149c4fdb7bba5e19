#pragma once

#include "framework/server/TRecNoFilters.h"
#include "framework/server/TdmServerBaseQuery.h"

#include <memory>

// Searches reservation cards by card, client, reservation, service-provider
// and user-defined-field criteria, narrowed by nested profile and activity
// searches. Tables are joined only when a selected column or a criterion
// needs them, and DISTINCT only when a join can multiply the card rows.
class TdmServerResCardQuery : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerResCardQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
    bool BeforeRunQuery() override;
    void RunQuery() override;
    void AfterRunQuery() override;
    void RunQueryJSON(bool Inherited, QString &JSON) override;

    // The joins of the last built statement.
    bool ProfileJoin = false, ProviderJoin = false, ReservationJoin = false, DestinationJoin = false,
         PassengerJoin = false, ReservationInner = false, DestinationInner = false, Distinct = false;

    // Card numbers (include and exclude), client profile numbers and
    // reservation numbers from the nested searches.
    TRecNoFilters Cards;
    TRecNoChunkRuns Profiles, Reservations;

private:
    // Nested searches of other areas, made by class name; a class not
    // registered yet is left out.
    std::unique_ptr<TdmServerBaseQuery> m_profileQuery, m_activityQuery, m_activityQueryExclude;
    // The change logs of cards and of reservations, hidden children set from
    // the request's change criteria.
    std::unique_ptr<TdmServerBaseQuery> m_resCardHistory, m_reservationHistory;

    bool Has(const QString &Name) { return !IsParamNull(Name); }
    bool HasText(const QString &Name) { return !GetParamAsString(Name).isEmpty(); }
    bool Equals(const QString &Column, const QString &ParamName, bool ColumnIsUpper = false)
    {
        return AddStringEqualsWhere(Column, ParamName, ColumnIsUpper);
    }
    QString DateRange(const QString &Column, const QString &From, const QString &To);
    bool OwnCardsRule();
    void SetHistory(TdmServerBaseQuery *History, const QString &TableName, const QString &Prefix);
    void FillStatus(const QString &Prefix, const QString &Created, const QString &Updated, const QString &DateFrom,
                    const QString &DateTo);
};
