/*
 * Looks up one string and splits it into items, folding CRLF before lone CR so that a CRLF pair
 * does not produce an extra empty item.
 */
#include "foundation/translation/TranslatedItemList.h"

#include "foundation/translation/TranslationManager.h"

QStringList TranslatedItemList(const QString& StringName, const QString& Default)
{
    QString text = Translate::TranslationManager().LookupString(StringName, Default);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // An empty text still gives one item, an empty one.
    return text.split(QLatin1Char('\n'));
}
