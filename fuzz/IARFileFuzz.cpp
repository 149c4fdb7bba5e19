// Feeds any bytes through the IAR file reading: the header, the transaction
// lines and the ticket entries for a week and for the file's own week. An
// amount beyond 64 bits or a bad week date is the user's error; anything
// else is a finding.

#include "platform/Exception.h"
#include "reconciliation/client/TIARFile.h"

#include <QByteArray>
#include <QDate>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TIARFile file;
    file.Read(QByteArray(reinterpret_cast<const char *>(Data), qsizetype(Size)));
    file.DataLines();
    try {
        TIARFile::TicketLines(file.BuildTickets(QDate(2024, 1, 5), QDate(2024, 1, 11)));
        const QDate end = file.WeekEnd();
        file.BuildTickets(end.addDays(-6), end);
    } catch (const Exception &) {
        // The user's error for this file.
    }
    return 0;
}
