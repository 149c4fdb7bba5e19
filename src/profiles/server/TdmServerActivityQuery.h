#pragma once

#include "framework/server/TRecNoChunkRuns.h"
#include "framework/server/TdmServerBaseQuery.h"

#include <memory>

// Searches activities (reminders and to-dos) with their due time, profile,
// invoice and reservation card. What a user sees follows his rights: a user
// limited to his own reminders sees only those, a plain user sees nobody's
// private ones but his own. To-dos keep local dates and timed reminders UTC
// times, so a date range matches the to-dos by date and the timed ones by
// the UTC moments of those local days (UTCOffset, local minus UTC in days).
// A nested profile search narrows the activities to its profiles.
class TdmServerActivityQuery : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerActivityQuery"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("activityNo"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;
    bool BeforeRunQuery() override;
    void RunQuery() override;
    void RunQueryJSON(bool Inherited, QString &JSON) override;

    // The UTC range of the local days From..To (either may be null); false
    // when neither is given.
    static bool ComputeActivityTimestamps(const QDate &From, const QDate &To, double UTCOffset, QDateTime &TimestampFrom,
                                          QDateTime &TimestampTo);

    // The profile numbers found by the nested profile search.
    TRecNoChunkRuns Profiles;

protected:
    QString SortExpression(const QString &Name) override;

private:
    std::unique_ptr<TdmServerBaseQuery> m_profileQuery;
    bool m_union = false;
    bool m_profileFilter = false;

    bool Has(const QString &Name) { return !IsParamNull(Name); }
    void VisibilityWhere(bool &IgnoreAssignedTo);
    void AssignedToWhere();
    void ActivityTypeWhere();
};
