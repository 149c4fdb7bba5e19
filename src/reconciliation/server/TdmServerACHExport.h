#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The uncleared ACH payments of one bank account and pay type in a date
// range, individual payees first, for the ACH credit file. The payee's bank
// account and routing number ("account/routing") are deciphered here after
// fetching; the key never enters a statement. Only a user allowed to see
// full numbers gets them, and each payment shown is logged.
class TdmServerACHExport : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerACHExport"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    // The select over the current parameters (values bound).
    QString BuildSQL();

    // The File ID modifier of the next ACH file of FileKey (the immediate
    // destination and origin of the file header) on FileDate: "A" for the
    // day's first, then "B" to "Z" and "0" to "9". Each letter is given out
    // once, in its own transaction, so a file that is then not written
    // leaves a gap, never a repeat. Raises when the day's 36 are used, and
    // for a user who may not fetch the file's account numbers.
    QString NextFileIDModifier(const QString &FileKey, const QDateTime &FileDate);
    // The modifier after Last ("" for none); "" after "9".
    static QString ModifierAfter(const QString &Last);
};
