#pragma once

#include <QtCore/QString>

class TTranslationManager;

// Headings of catalogue fields as one session shows them. The catalogue is
// shared by every session of the process, so the settlement-plan caption of
// field 200 ("ARC No", "BSP No") is resolved here per caller, never stored
// back into the catalogue.
namespace RepGenFieldCaptions {

// The field's description with its "%Name%" placeholders resolved through
// Translations; field 200 is the translated StrRGARCNo ("%STRARC% No").
// Raises ERepGenFieldError for a number outside 1..1159.
QString FieldCaption(int FieldNo, TTranslationManager &Translations);

} // namespace RepGenFieldCaptions
