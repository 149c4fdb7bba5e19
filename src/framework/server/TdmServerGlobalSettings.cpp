/*
 * Reads and writes an agency's numbered settings, with a check on each changed row before it is
 * written. The field definitions hook BeforeProcessRow and AfterProcessRow into the base class's
 * apply: the first refuses or permits the row, the second logs a change of AllowBranch and holds
 * its new value back. BeginApplyUpdates clears what an earlier save left behind, and
 * EndApplyUpdates passes the held value to the session unless the save is being rolled back.
 */
#include "framework/server/TdmServerGlobalSettings.h"

#include "database/permissions/BaseUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/text/MiscNumbers.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TGlobalSettingRights.h"
#include "platform/sql/TSqlTransaction.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerGlobalSettings)

namespace
{
const QString kFieldNo = QStringLiteral("FieldNo");
const QString kValue = QStringLiteral("FieldStrValue");
const QString kAppType = QStringLiteral("AppType");

QString Text(const QVariant &V)
{
    return V.isNull() ? QString() : V.toString();
}

// A null number becomes -1, which matches no setting, so callers can tell a missing side of a
// change from setting 0.
int SettingNo(const QVariant &V)
{
    return V.isNull() ? -1 : V.toInt();
}
}

TdmServerGlobalSettings::TdmServerGlobalSettings()
{
    CachedDatasetName = QStringLiteral("GlobalSettingsCDS");
}

TdmServerGlobalSettings::~TdmServerGlobalSettings() = default;

void TdmServerGlobalSettings::CreateVeskoFieldDefs(TVeskoFieldDefs &D)
{
    TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(D);
    D.TableName = QStringLiteral("Vesko_Settings");
    // Without a delete flag the list allows only inserts and updates.
    D.Flags = TVeskoDatasetFlagsSet{tdfInsert, tdfUpdate};
    D.Add(kFieldNo, ftInteger)->Flags.Include(tffPKField);
    D.AddString(QStringLiteral("FieldName"), 40)->Flags.Include(tffInsertOnly);
    D.AddString(kValue, 2048);
    D.Add(QStringLiteral("AppType_LinkNo"), ftInteger)->Flags.Include(tffInsertOnly);
    // The agency is part of the key together with FieldNo, since agencies use the same setting
    // numbers; an update must match both.
    D.AddAgencyLinkNo()->Flags.Include(tffPKField);
    D.OnBeforeProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind, TVeskoFieldDefs &, bool &) {
        BeforeProcessRow(Delta);
    };
    D.OnAfterProcessUpdates = [this](TClientDataSet &Delta, TUpdateKind Kind, TVeskoFieldDefs &, bool &) {
        AfterProcessRow(Delta, Kind);
    };
}

void TdmServerGlobalSettings::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseUpdateDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddInteger(kAppType);
}

QString TdmServerGlobalSettings::PrepareQuery()
{
    InitQuery();
    AddWhere(QStringLiteral("Agency_LinkNo=:AGENCY_LINKNO"));
    // The card-data key stays on the server.
    AddWhere(QStringLiteral("FieldNo not in (%1,%2)").arg(CipherKeySetting).arg(CipherTestSetting));
    // With AppType 2 the result holds the rows linked to 2, the rows linked to no type, and
    // setting 46 whatever its link. A null AppType adds no condition and returns the rows of all
    // types.
    if (!IsParamNull(kAppType)) {
        AddWhere(QStringLiteral("(AppType_LinkNo=:APPTYPE_W Or AppType_LinkNo Is Null Or FieldNo=%1)")
                     .arg(AllAppTypesSetting));
        GeneratedParams.insert(QStringLiteral("APPTYPE_W"), GetParamAsInteger(kAppType));
    }
    QString sql;
    GenerateSelectSQL(QString(), nullptr, sql);
    return sql;
}

TClientDataSet &TdmServerGlobalSettings::InternalGetData(const TParams *Params, bool ForceQuery)
{
    // The agency's cached copy holds every row: a request for one
    // application type's rows is read from the database, and not cached.
    const TParam *appType = Params ? Params->FindParam(kAppType) : nullptr;
    const bool filtered = appType && !appType->IsNull();
    return TdmServerBaseUpdateDataset::InternalGetData(Params, ForceQuery || filtered);
}

// Runs before a row is written and stops the save by throwing. Both the old and the new number are
// tested, so a row can neither be renumbered away from a protected setting nor into one. For
// example, changing 47 to 12 is refused because of the old number, and 12 to 47 because of the new
// one.
void TdmServerGlobalSettings::BeforeProcessRow(TClientDataSet &Delta)
{
    TField &no = *Delta.FieldByName(kFieldNo);
    const int oldNo = SettingNo(FieldValueOfKind(no, fvtOld));
    const int newNo = SettingNo(FieldValueOfKind(no, fvtNew));
    if (IsCipherKeySetting(oldNo) || IsCipherKeySetting(newNo))
        throw EUpdatePermissionException(
            QStringLiteral("Settings %1 and %2 hold the card-data key and cannot be changed here.")
                .arg(CipherKeySetting)
                .arg(CipherTestSetting));
    // Each setting answers to the window that saves it.
    for (const int setting : {oldNo, newNo})
        if (setting >= 0)
            TGlobalSettingRights::Check(DatabaseDM(), setting, [&] { return DefaultCodesSet(); });
}

// The first answer is kept until the next BeginApplyUpdates, so later rows of the same save are
// judged by the same state even after one of the codes has been written. A missing row, a null and
// a value of blanks all count as not set.
bool TdmServerGlobalSettings::DefaultCodesSet()
{
    // As stored before this save: the login's prompt saves both codes at once.
    if (m_defaultCodesSet)
        return *m_defaultCodesSet;
    bool set = false;
    Reading(QStringLiteral("DefaultCodesSet"), [&](TSqlTransaction &T) {
        const QVariant value = T.SelectValue(
            QStringLiteral("select FieldStrValue from Vesko_Settings where FieldNo=:FieldNo and Agency_LinkNo=:AgencyNo"),
            {{QStringLiteral("FieldNo"), TGlobalSettingRights::DefaultCountryCodeSetting},
             {QStringLiteral("AgencyNo"), qint64(DatabaseDM().AgencyNo())}});
        set = !value.isNull() && !value.toString().trimmed().isEmpty();
    });
    m_defaultCodesSet = set;
    return set;
}

void TdmServerGlobalSettings::AfterProcessRow(TClientDataSet &Delta, TUpdateKind Kind)
{
    if (Kind != ukModify)
        return;
    const int no = SettingNo(GetFieldValue(*Delta.FieldByName(kFieldNo)));
    if (no != AllowBranchSetting)
        return;
    TField &value = *Delta.FieldByName(kValue);
    const QString oldValue = Text(FieldValueOfKind(value, fvtOld));
    const QString newValue = Text(GetFieldValue(value));
    DatabaseDM().LogMsg(GetTableName(), QStringLiteral("Update"), no, QStringLiteral("AllowBranch"), kFieldNo, oldValue,
                        newValue, QString());
    // Only remembered here, because a later row can still fail and undo the whole save. If several
    // rows change the setting, the last one counts.
    m_pendingAllowBranch = int(Misc::StrToComp(newValue));
}

void TdmServerGlobalSettings::BeginApplyUpdates()
{
    m_pendingAllowBranch.reset();
    m_defaultCodesSet.reset();
    TdmServerBaseUpdateDataset::BeginApplyUpdates();
}

// The base class finishes the save first, so RollbackInProgress is tested after its outcome is
// known. The held value is dropped in either case and cannot leak into the next save.
void TdmServerGlobalSettings::EndApplyUpdates()
{
    TdmServerBaseUpdateDataset::EndApplyUpdates();
    if (m_pendingAllowBranch && !RollbackInProgress())
        DatabaseDM().SetAllowBranch(*m_pendingAllowBranch);
    m_pendingAllowBranch.reset();
}
