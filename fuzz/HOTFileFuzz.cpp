// Feeds any bytes through the HOT file reading with and without the
// dialog's dates. The file's format errors and bad dates are the user's;
// anything else is a finding.

#include "platform/Exception.h"
#include "reconciliation/client/THotFile.h"
#include "reconciliation/client/THotRecList.h"

#include <QByteArrayView>
#include <QDate>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    const QDate dates[][2] = {{QDate(), QDate()}, {QDate(2024, 1, 5), QDate()}, {QDate(2024, 1, 5), QDate(2024, 1, 11)}};
    for (const auto &range : dates) {
        THotRecList list;
        THotFile file(range[0], range[1]);
        try {
            file.Read(bytes, list);
        } catch (const Exception &) {
            // The user's error for this file.
        }
    }
    return 0;
}
