#pragma once
// A looked-up text whose name and default are written in the code.

#include "foundation/translation/TranslationManager.h"

#include <QtCore/QString>

namespace Translate {

// The process-wide manager's text of the string Name, else Default (both Latin-1).
inline QString Word(const char* Name, const char* Default)
{
    return TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}

} // namespace Translate
