// Feeds any text through the GetReservation parser and writes the card it
// filled as reservation-card XML. A refused or unreadable document ends in
// the parser's Exception; anything else escaping, a crash, a hang, or
// written XML that does not read back is a finding.

#include "foundation/log/DebugLog.h"
#include "platform/Exception.h"
#include "platform/TClock.h"
#include "reservation/server/getreservation/TParloGetReservation.h"
#include "reservation/server/pnr/TPnrRescard.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static const TTestClock clock(QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
    static const bool quiet = [] {
        // Missing attributes are logged; a fuzz run would drown in them.
        DebugLog().SetLogPriority(TDebugLog::CriticalPriority);
        return true;
    }();
    Q_UNUSED(quiet);

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(Data), qsizetype(Size));
    TPnrRescard card;
    try {
        TParloGetReservation::ParseGetReservationXML(text, QStringLiteral("US"), QStringLiteral("XF"),
                                                     QStringLiteral("AY"), QStringLiteral("ZP"), QStringLiteral("XG"),
                                                     2, false, card, &clock);
    } catch (const Exception &) {
        // The error the caller would see; the card keeps what was read.
    }

    QXmlStreamReader reader(card.ToOndreviaXml());
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        std::abort();
    return 0;
}
