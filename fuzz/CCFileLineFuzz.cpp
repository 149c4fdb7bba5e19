// Feeds any bytes, as Windows-1252 text, through the statement line reader
// of every layout. A line error (a strict date that is no number, an amount
// out of range) is the file's error; anything else is a finding.

#include "foundation/text/AnsiCodec.h"
#include "reconciliation/server/TdmServerCCFileReconciliation.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QString line = AnsiCodec::FromAnsi(reinterpret_cast<const char *>(Data), qsizetype(Size));
    for (int layout = -1; layout <= 9; ++layout) {
        QString ticket, card, passenger, airline;
        qint64 amount = 0;
        QDateTime date;
        try {
            TdmServerCCFileReconciliation::ParseCCFileLine(layout, line, ticket, card, passenger, airline, amount, date);
        } catch (const ECCFileLineError &) {
        }
    }
    return 0;
}
