/*
 * Converts between paper codes and Qt page sizes through one table, by index in one direction and
 * by search in the other.
 */
#include "reporting/engines/PaperSizes.h"

namespace
{
// Index = code - 1. Codes 2 and 10 are the "small" variants of Letter and A4.
constexpr QPageSize::PageSizeId kCodes[41] = {
    QPageSize::Letter, QPageSize::Letter, QPageSize::Tabloid, QPageSize::Ledger, QPageSize::Legal,
    QPageSize::Statement, QPageSize::Executive, QPageSize::A3, QPageSize::A4, QPageSize::A4, QPageSize::A5,
    QPageSize::JisB4, QPageSize::JisB5, QPageSize::FanFoldGermanLegal, QPageSize::Quarto, QPageSize::Imperial10x14,
    QPageSize::Tabloid, QPageSize::Note, QPageSize::Envelope9, QPageSize::Comm10E, QPageSize::Envelope11,
    QPageSize::Envelope12, QPageSize::Envelope14, QPageSize::AnsiC, QPageSize::AnsiD, QPageSize::AnsiE,
    QPageSize::EnvelopeDL, QPageSize::EnvelopeC5, QPageSize::EnvelopeC3, QPageSize::EnvelopeC4,
    QPageSize::EnvelopeC6, QPageSize::EnvelopeC65, QPageSize::EnvelopeB4, QPageSize::EnvelopeB5,
    QPageSize::EnvelopeB6, QPageSize::EnvelopeItalian, QPageSize::EnvelopeMonarch, QPageSize::EnvelopePersonal,
    QPageSize::FanFoldUS, QPageSize::FanFoldGerman, QPageSize::FanFoldGermanLegal,
};
} // namespace

// Code 9 reads kCodes[8], which is A4. The check must come before the subtraction, because 0 - 1
// wraps to a huge unsigned index.
QPageSize PaperSizes::FromPaperCode(unsigned code)
{
    if (code < 1 || code > 41)
        return QPageSize(QPageSize::Letter);
    return QPageSize(kCodes[code - 1]);
}

// The first match wins, so sizes listed twice do not keep their code on a round trip: code 10
// becomes A4 and comes back as 9, and code 17 comes back as 3.
unsigned PaperSizes::ToPaperCode(const QPageSize &size)
{
    for (unsigned i = 0; i < 41; ++i)
        if (kCodes[i] == size.id())
            return i + 1;
    return 0;
}
