/*
 * Answers reads by setting number from a dataset that is loaded on first use and kept. RunQuery
 * puts the index on the setting number after each load, and the key lookups of the read and write
 * methods depend on that index. Writes change the local rows alone; Save sends them on.
 */
#include "framework/client/TDMLocalGlobalSettings.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalGlobalSettings)

namespace
{
const QString kFieldNo = QStringLiteral("FieldNo");
const QString kValue = QStringLiteral("FieldStrValue");
}

void TDMLocalGlobalSettings::RunQuery()
{
    TDMLocalBaseUpdateDataset::RunQuery();
    m_mainCDS->SetIndexFieldNames(kFieldNo);
}

void TDMLocalGlobalSettings::Refresh(int AppType)
{
    // Every row is loaded whatever the caller's application type.
    Q_UNUSED(AppType);
    PrepareQuery();
    ParamByName(QStringLiteral("forceRefresh")).SetAsBoolean(true);
    RunQuery();
}

void TDMLocalGlobalSettings::EnsureLoaded(int AppType)
{
    if (!m_mainCDS->Active())
        Refresh(AppType);
}

QString TDMLocalGlobalSettings::GetGlobalSetting(int AppType, int FieldNo, const QString &DefaultValue)
{
    EnsureLoaded(AppType);
    if (!m_mainCDS->FindKey({FieldNo}))
        return DefaultValue;
    return m_mainCDS->FieldByName(kValue)->AsString();
}

bool TDMLocalGlobalSettings::GetGlobalYNSetting(int AppType, int FieldNo, bool DefaultValue)
{
    // Passing the default as text lets one comparison serve both cases: a missing row with
    // DefaultValue true gives "Y" and so true, while a stored null or "y" gives false whatever the
    // default.
    return GetGlobalSetting(AppType, FieldNo, DefaultValue ? QStringLiteral("Y") : QStringLiteral("N")) ==
           QLatin1String("Y");
}

void TDMLocalGlobalSettings::SetGlobalSetting(int AppType, int FieldNo, const QString &FieldName,
                                              const QString &FieldValue, int SettingAppType)
{
    EnsureLoaded(AppType);
    TClientDataSet &ds = *m_mainCDS;
    if (ds.FindKey({FieldNo})) {
        TField &value = *ds.FieldByName(kValue);
        // A null reads as empty text, so it is tested apart: "" over a null is still written,
        // while an equal value leaves the row untouched.
        if (!value.IsNull() && value.AsString() == FieldValue)
            return;
        ds.Edit();
        // A null string is passed on as empty text, so the field is not set to null.
        value.SetValue(FieldValue.isNull() ? QString(QLatin1String("")) : FieldValue);
        ds.Post();
        return;
    }
    ds.Append();
    ds.FieldByName(QStringLiteral("FieldName"))->SetAsString(FieldName.toUpper());
    ds.FieldByName(kValue)->SetValue(FieldValue.isNull() ? QString(QLatin1String("")) : FieldValue);
    if (SettingAppType != -1)
        ds.FieldByName(QStringLiteral("AppType_LinkNo"))->SetAsInteger(SettingAppType);
    ds.FieldByName(kFieldNo)->SetAsInteger(FieldNo);
    ds.Post();
}

void TDMLocalGlobalSettings::Save()
{
    ApplyUpdates(QStringLiteral("Global Default Settings"));
}
