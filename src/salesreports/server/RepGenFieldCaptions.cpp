/*
 * Gives a catalogue field's heading in the session's language, by a fixed lookup for one field and
 * by placeholder substitution for the others.
 */
#include "salesreports/server/RepGenFieldCaptions.h"

#include "foundation/translation/TranslationManager.h"
#include "salesreports/catalog/RepGenFields.h"

namespace RepGenFieldCaptions {

QString FieldCaption(int FieldNo, TTranslationManager &Translations)
{
    // Read by reference and left unchanged.
    const RepDataField &f = RepGenFields::RepDataFields(FieldNo);
    if (FieldNo == RepGenFields::ARCBSPNoField)
        return Translations.LookupString(QStringLiteral("StrRGARCNo"), QStringLiteral("%STRARC% No"));
    return Translations.StrSubstitute(f.Desc);
}

} // namespace RepGenFieldCaptions
