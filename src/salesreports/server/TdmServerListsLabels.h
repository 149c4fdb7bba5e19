#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The profiles of a profile list, mailing labels or mail-merge file: chosen
// by type, name, address, phone, group, notes, creation date and invoices,
// each with its main address and primary phone, fax and e-mail, and its
// travelers when asked for.
class TdmServerListsLabels : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerListsLabels"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

private:
    int Code(const char *Name);
    QString DayRange(const QString &Column, const char *From, const char *To);
};
