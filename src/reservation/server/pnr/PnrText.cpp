/*
 * Recapitalises text word by word, counting only ASCII letters as part of a word.
 */
#include "reservation/server/pnr/PnrText.h"

namespace PnrText
{
QString CapitalizeWords(const QString &S)
{
    QString r = S;
    bool inWord = false;
    for (QChar &c : r) {
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))) {
            inWord = false;
            continue;
        }
        // The two cases of an ASCII letter differ only in bit 0x20.
        c = QChar(inWord ? (u | 0x20) : (u & ~0x20));
        inWord = true;
    }
    return r;
}
} // namespace PnrText
