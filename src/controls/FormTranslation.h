#pragma once
// Translation of a window when it is created: the translation table's caption, hint and
// item rows for the form are applied to the controls named by them, then every text of
// the widget tree that still holds a "%Name%" placeholder gets the named string's words.

#include "foundation/translation/TranslationTables.h"

#include <QtCore/QString>

class QWidget;
class TTranslationManager;

namespace FormTranslation {

// The table name of a form: the object name without a trailing "_<digit>" that further
// instances of one form carry.
QString TranslationName(const QString& FormName);

// Gives each caption without a name the name "Label" + the name of the control it stands
// for (its buddy, else the control beside it), so that table rows can reach it.
void NameCaptions(QWidget* Form);

// Applies one table row to Component (a form or a frame); Value is the row's text with its
// placeholders resolved. Names compare without letter case. Reports whether it applied.
bool TranslateObject(
    QWidget* Component, const QString& TranslationName, const TTranslationDFMDetailRow& Row, const QString& Value);

// Applies the table rows of the form named OverrideFormName, else of TranslationName of the
// widget's object name. Rows naming objects that do not exist are skipped.
void LoadTranslations(QWidget* Form, TTranslationManager& Manager, const QString& OverrideFormName = {});

// Resolves the placeholders left in the texts, tool tips, items and headers of the tree, and
// gives each caption whose "&" marks an underline the control beside it as its buddy.
void SubstitutePlaceholders(QWidget* Root, TTranslationManager& Manager);

// Both of the above, with the process-wide translation manager: what a window calls once
// its controls exist.
void TranslateForm(QWidget* Form, const QString& OverrideFormName = {});

} // namespace FormTranslation
