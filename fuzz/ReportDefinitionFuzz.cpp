// Feeds any bytes through the report definition reading: JSON text, the three
// binary sizes and everything else, then writes and reads back what loaded.
// Failures the user would see (unreadable file, bad JSON, unknown member, a
// value of the wrong type) are expected; anything else is a finding.

#include "platform/Exception.h"
#include "salesreports/server/TDMReportGeneratorReport.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    TDMReportGeneratorReport report;
    try {
        report.LoadReportFromData(bytes);
    } catch (const Exception &) {
        return 0;
    }
    // A loaded definition writes text that loads to the same text.
    const QString json = report.SaveReportAsJSON();
    TDMReportGeneratorReport again;
    again.LoadReportFromJSON(json);
    if (again.SaveReportAsJSON() != json)
        std::abort();
    return 0;
}
