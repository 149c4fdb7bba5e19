// Feeds any bytes through the reading of one interface record's text into
// nested invoice, booking, agent, segment, tax and UDID rows. A number out of
// its field's range is the user's error; anything else is a finding.

#include "foundation/dataset/VeskoFieldDefs.h"
#include "interface/server/TInterfaceRecordReader.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace
{
const TVeskoFieldDefs &Defs()
{
    static TVeskoFieldDefs defs;
    if (defs.Count() == 0) {
        defs.Add(QStringLiteral("RecNo"), ftLargeint);
        TInterfaceRecordReader::AddDetailFieldDefs(defs);
    }
    return defs;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TClientDataSet record;
    TVeskoFieldDefs::PopulateFieldDefs(Defs(), record.FieldDefs(), false);
    record.CreateDataSet();
    record.Append();
    record.Post();
    TClientDataSet &invoice =
        *static_cast<TDataSetField *>(record.FieldByName(QStringLiteral("Invoice")))->NestedDataSet();
    try {
        TInterfaceRecordReader::ReadText(QByteArray(reinterpret_cast<const char *>(Data), qsizetype(Size)), invoice);
    } catch (const Exception &) {
        // The conversion error the user would see.
    }
    return 0;
}
