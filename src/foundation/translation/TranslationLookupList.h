#pragma once
// Codes shown as words: each code maps to a named string and its default, looked up
// when the word is shown, so it follows the language and country of that moment.

#include "platform/Exception.h"

#include <QtCore/QHash>
#include <QtCore/QString>

VESKO_EXCEPTION(EDuplicateTranslationCode, Exception);

class TTranslationLookupList {
public:
    // Raises EDuplicateTranslationCode when the code is already in the list.
    void AddItem(const QString& Code, const QString& StringName, const QString& DefaultValue);
    void AddItem(int CodeNo, const QString& StringName, const QString& DefaultValue);

    // The word for a code, or an empty string for a code not in the list.
    QString TranslateItem(const QString& Code) const;
    QString TranslateItem(int CodeNo) const;

    void Clear() { fItems.clear(); }
    qsizetype Count() const { return fItems.size(); }
    bool Contains(const QString& Code) const { return fItems.contains(Code); }

private:
    struct TEntry {
        QString StringName;
        QString DefaultValue;
    };
    QHash<QString, TEntry> fItems;
};
