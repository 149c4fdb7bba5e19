/*
 * Turns confirmation numbers and dates into export text and leaves other fields to the base class.
 */
#include "reconciliation/reports/TDMLocalICExport.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalICExport, "")

void TDMLocalICExport::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType)
{
    const TField *f = Dataset.FieldByName(FieldName);
    if (FieldName.compare(QLatin1String("CONFIRMNO"), Qt::CaseInsensitive) == 0) {
        Text = f->AsString();
        // Only one hyphen is removed, so "AB1--" becomes "AB1-".
        if (Text.endsWith(u'-'))
            Text.chop(1);
        return;
    }
    // A null date skips this branch and gets whatever text the base class gives it.
    if ((f->DataType() == ftDateTime || f->DataType() == ftDate) && !f->IsNull()) {
        Text = f->AsDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        return;
    }
    TDMLocalBaseReport::GetFieldText(Dataset, FieldName, Text, ForcedType);
}
