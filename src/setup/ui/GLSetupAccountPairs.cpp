/*
 * Moves an account between an account edit and one numbered pair of fields in a setup row. Load
 * and Store mirror each other: a null number in the row and a 0 in the edit both mean no account.
 */
#include "setup/ui/GLSetupAccountPairs.h"

#include "controls/TVKGLNoEdit.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

namespace GLSetupAccountPairs {

namespace
{
TField *NoField(TClientDataSet &Row, int Pair)
{
    return Row.FieldByName(QStringLiteral("GLNo%1").arg(Pair));
}
TField *NameField(TClientDataSet &Row, int Pair)
{
    return Row.FieldByName(QStringLiteral("GLName%1").arg(Pair));
}
} // namespace

void Configure(TVKGLNoEdit &Edit)
{
    Edit.GLTypes = glDetail;
    Edit.GLActiveOnly = true;
    Edit.AllowBlank = true;
    Edit.GLMin = 0;
    Edit.GLMax = 99999999;
    Edit.GLDisplay = glno_and_name;
}

void Load(TClientDataSet &Row, int Pair, TVKGLNoEdit &Edit)
{
    TField *no = NoField(Row, Pair);
    if (no->IsNull())
        Edit.SetGLNo(0);
    else
        Edit.SetGLNoAndName(no->AsString() + QLatin1Char('\t') + NameField(Row, Pair)->AsString());
    // Filling the edit from the row is no change by the user, so the flag is reset.
    Edit.SetValueChanged(false);
}

void Store(TVKGLNoEdit &Edit, TClientDataSet &Row, int Pair)
{
    const qint64 glNo = Edit.GLNo();
    if (glNo != 0) {
        NoField(Row, Pair)->SetAsInteger(int(glNo));
        NameField(Row, Pair)->SetAsString(Edit.GLName());
    } else {
        NoField(Row, Pair)->Clear();
        NameField(Row, Pair)->Clear();
    }
}

// For example, number 1010 with the name Cash gives "1010 Cash".
QString Text(TClientDataSet &Row, int Pair)
{
    TField *no = NoField(Row, Pair);
    return no->IsNull() ? QString() : no->AsString() + QLatin1Char(' ') + NameField(Row, Pair)->AsString();
}

} // namespace GLSetupAccountPairs
