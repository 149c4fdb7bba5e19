/*
 * Fills in the two column settings that need more than a plain assignment.
 */
#include "controls/TCDSListColumn.h"

#include <QRegularExpression>

void TCDSListColumn::SetFieldName(const QString &FieldName)
{
    m_fieldName = FieldName;
    if (m_caption.isEmpty())
        m_caption = FieldName;
}

void TCDSListColumn::SetLookupString(const QString &Lines)
{
    // The pattern tries \r\n first, so a Windows line end does not yield an extra empty line.
    LookupStringList = Lines.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // A closing line end adds no line.
    if (!LookupStringList.isEmpty() && LookupStringList.last().isEmpty())
        LookupStringList.removeLast();
    LookupStringIndex = 1;
}
