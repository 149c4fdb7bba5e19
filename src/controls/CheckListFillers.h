#pragma once
// Fill a drop-down check list from the program's lookup lists: item "<number> <name>",
// lookup value the number. Branches and G/L branches are limited to the user's allowed
// ones (the list then counts as a subset, so checking all of it still restricts).

#include <QtCore/QString>

class TVKComboCheckList;

void FillBankCheckList(TVKComboCheckList& List);
void FillBranchCheckList(TVKComboCheckList& List);
void FillGLBranchCheckList(TVKComboCheckList& List);
QString GetCheckListSQLCondition(TVKComboCheckList& List, const QString& FieldName, const QString& ValueList = {},
    int Offset = 0, bool AllowNot = true);
