// Feeds any bytes as an interface file through the cutting into records. A
// header number that is not one is the user's error; anything else is a
// finding, and so is a record that does not hold its header or lines that
// were not in the file.

#include "foundation/files/TextFile.h"
#include "interface/client/TInterfaceFileSplitter.h"
#include "platform/Exception.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    std::unique_ptr<TTextFile> file = TTextFile::OpenText(QString(), bytes);
    try {
        const QList<TInterfaceFileSplitter::TRecord> records = TInterfaceFileSplitter::Split(*file);
        for (qsizetype i = 0; i < records.size(); ++i) {
            const TInterfaceFileSplitter::TRecord &r = records[i];
            if (r.IndexNo != i || !r.Text.endsWith(QStringLiteral("\r\n")) ||
                !(r.Text.startsWith(QStringLiteral("0")) || r.Text.startsWith(QStringLiteral("P")) ||
                  r.Text.contains(QStringLiteral("\r\n0"))))
                std::abort();
        }
    } catch (const Exception &) {
        // The user's error for this file.
    }
    return 0;
}
