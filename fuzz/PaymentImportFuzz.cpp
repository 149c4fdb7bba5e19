// Feeds any bytes through the hotel-commission payment file readers: the
// first byte chooses the pay source and the options, the rest is the file.
// Failures the user would see (bad date, number, "No Records Were
// Imported") are expected; anything else is a finding.

#include "platform/Exception.h"
#include "reconciliation/client/TPaymentImportFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size == 0)
        return 0;
    const uint8_t first = Data[0];
    TPaymentImportFile::TOptions options;
    options.VoidCancelled = first & 0x08;
    options.MatchOnChainCode = first & 0x10;
    options.CountryVersion = (first & 0x20) ? 2 : 1;
    TPaymentImportFile file(first % TPaymentImportFile::PaySourceCount, options);
    try {
        file.ReadText(QByteArray(reinterpret_cast<const char *>(Data + 1), qsizetype(Size - 1)));
    } catch (const Exception &) {
        // The user's error for this file.
    }
    return 0;
}
