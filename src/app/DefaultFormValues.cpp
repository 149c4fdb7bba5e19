/*
 * Converts fixed-point values and duplicate-number choices between their stored text and what the
 * dialog's controls use.
 */
#include "app/DefaultFormValues.h"

#include "foundation/text/MiscNumbers.h"

QString DefaultFormValues::StoreScaled(qint64 Scaled)
{
    return QString::number(Scaled);
}

qint64 DefaultFormValues::ReadScaled(const QString &Stored)
{
    return Misc::StrToInt32(Stored);
}

int DefaultFormValues::DupeChoiceIndex(const QString &Stored, int DefaultIndex)
{
    const int i = QStringLiteral("YNP").indexOf(Stored.trimmed().toUpper());
    // The length test is needed because indexOf also finds empty text and "YN", both at 0.
    return Stored.trimmed().size() == 1 && i >= 0 ? i : DefaultIndex;
}

QString DefaultFormValues::DupeChoiceValue(int Index)
{
    return Index >= 0 && Index < 3 ? QString(QStringLiteral("YNP").at(Index)) : QString();
}
