/*
 * Keeps a string name and default for each code and asks the translation manager for the text only
 * when an item is translated. Integer codes are stored as decimal text, so 7 and "7" are the same
 * code.
 */
#include "foundation/translation/TranslationLookupList.h"

#include "foundation/translation/TranslationManager.h"

void TTranslationLookupList::AddItem(const QString& Code, const QString& StringName, const QString& DefaultValue)
{
    // Tested first because QHash::insert would silently replace the existing entry.
    if (fItems.contains(Code))
        throw EDuplicateTranslationCode(QStringLiteral("Duplicates not allowed"));
    fItems.insert(Code, { StringName, DefaultValue });
}

void TTranslationLookupList::AddItem(int CodeNo, const QString& StringName, const QString& DefaultValue)
{
    AddItem(QString::number(CodeNo), StringName, DefaultValue);
}

QString TTranslationLookupList::TranslateItem(const QString& Code) const
{
    const auto It = fItems.constFind(Code);
    if (It == fItems.constEnd())
        return {};
    return Translate::TranslationManager().LookupString(It->StringName, It->DefaultValue);
}

QString TTranslationLookupList::TranslateItem(int CodeNo) const { return TranslateItem(QString::number(CodeNo)); }
