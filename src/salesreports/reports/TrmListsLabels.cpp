/*
 * Sets up as many as three tables over the profile and traveler datasets. The profile table is
 * there whenever a data module is set, IsSummary stops after it, and PrintByPass adds the
 * travelers under the address table, so it has no effect in a summary. Column handlers build the
 * values that are not a plain field, such as the account, the joined address and the traveler's
 * name.
 */
#include "salesreports/reports/TrmListsLabels.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"
#include "reporting/reports/TReportTable.h"
#include "salesreports/reports/TDMLocalListsLabels.h"

VESKO_REGISTER_REPORT_CLASS(TrmListsLabels)

namespace
{
// A field that is absent or null reads as an empty string, so the handlers can join texts without
// checking each one.
QString Text(TDataSet &D, const char *Name)
{
    TField *f = D.FindField(QString::fromLatin1(Name));
    return !f || f->IsNull() ? QString() : f->AsString();
}
} // namespace

QString TrmListsLabels::AccountText(const QString &ProfileNo, const QString &ProfileType)
{
    return ProfileNo + u' ' + (ProfileType == QLatin1String("I") ? QStringLiteral("L") : ProfileType);
}

void TrmListsLabels::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMLocalListsLabels)
        return;
    TClientDataSet *profiles = DMLocalListsLabels->GetMainQueryDataset();
    TReportTable &p = AddTable(QStringLiteral("Profile"), profiles);
    p.OnBeforePrintTable = [profiles](TReportTable &) { profiles->First(); };
    p.AddColumn(QStringLiteral("Name"), QStringLiteral("Name"), 3, {}, TTableColumnJustification::tcjLeft, false, 0.1,
                false, ftString, false);
    p.AddColumn(QStringLiteral("ProfileNo"), QStringLiteral("Account"), 0.7, {}, TTableColumnJustification::tcjLeft,
                false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [profiles](TReportTable &, TReportTableColumn &, QString &Value) {
        Value = AccountText(Text(*profiles, "ProfileNo"), Text(*profiles, "ProfileType_LinkCode"));
    };
    p.AddColumn(QStringLiteral("Phone1"), QStringLiteral("Phone"), 1.5, {}, TTableColumnJustification::tcjLeft, false,
                0.1, false, ftString, false);
    p.AddColumn(QStringLiteral("InterfaceID"), QStringLiteral("Interface ID"), 1, {}, TTableColumnJustification::tcjLeft,
                false, 0.1, false, ftString, false);
    if (IsSummary)
        return;

    // Printed beside the profile table: one address row after each profile row.
    TReportTable &a = AddTable(QStringLiteral("Address"), profiles);
    // This table reads the same dataset as the profile table, so it has no rewind of its own:
    // calling First here would move the profile table's cursor back to the start too.
    a.Indent = 0.25;
    a.AddWordWrapColumn(QStringLiteral("Address"), QStringLiteral("Address"), 2.5, true).OnColumnSetFieldValue =
        [profiles](TReportTable &, TReportTableColumn &, QString &Value) {
            Value = Text(*profiles, "Address1") + u' ' + Text(*profiles, "Address2");
        };
    a.AddColumn(QStringLiteral("City"), QStringLiteral("City"), 1.5, {}, TTableColumnJustification::tcjLeft, false, 0.1,
                false, ftString, false);
    a.AddColumn(QStringLiteral("State"), QStringLiteral("%STRSTATE%"), 1, {}, TTableColumnJustification::tcjLeft, false,
                0.1, false, ftString, false);
    a.AddColumn(QStringLiteral("Zip"), QStringLiteral("%STRZIP%"), 1, {}, TTableColumnJustification::tcjLeft, false, 0.1,
                false, ftString, false);
    a.AddColumn(QStringLiteral("Country"), QStringLiteral("Country"), 0.75, {}, TTableColumnJustification::tcjLeft, false,
                0.1, false, ftString, false);
    if (!PrintByPass)
        return;
    TClientDataSet &travelers = DMLocalListsLabels->TravelerCDS();
    TReportTable &t = AddTable(QStringLiteral("Passenger"), &travelers);
    // Hanging the travelers under the address table ties them to the profile whose address was
    // just printed.
    t.ParentTable = &a;
    t.Indent = 0.5;
    t.PrintHeader = 0;
    t.OnBeforePrintTable = [&travelers](TReportTable &) {
        if (travelers.Active())
            travelers.First();
    };
    // A closed traveler dataset counts as an empty one: the handler above skips the rewind and
    // this one reports the end, so the profile prints without travelers.
    t.OnGetTableEOF = [&travelers](TReportTable &) { return !travelers.Active() || travelers.Eof(); };
    // Travelers kept only under their full name show that.
    t.AddColumn(QStringLiteral("PassLast"), QStringLiteral("Traveler"), 3, {}, TTableColumnJustification::tcjLeft, false,
                0.1, false, ftString, false)
        .OnColumnSetFieldValue = [&travelers](TReportTable &, TReportTableColumn &, QString &Value) {
        Value = Text(travelers, "PassLast");
        // PassLast may hold nothing but spaces, hence the trim before falling back to PassName.
        if (Value.trimmed().isEmpty())
            Value = Text(travelers, "PassName");
    };
}
