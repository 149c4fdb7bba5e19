/*
 * Reads an interface file line by line and gathers the lines into records, taking the invoice,
 * ARC, locator and type values from each tab-separated header line, whose first field is 0. A line
 * whose first field is P opens the next record ahead of its header. The state is the lines
 * gathered so far and headerPending, which tells whether they already hold a header.
 */
#include "interface/client/TInterfaceFileSplitter.h"

#include "foundation/files/TextFile.h"
#include "foundation/text/AnsiCodec.h"
#include "foundation/text/Misc.h"
#include "foundation/text/ParseStr.h"
#include "platform/Exception.h"

#include <limits>

namespace
{
// A header number: digits with an optional sign and nothing else, within
// 64 bits; an empty text is 0.
qint64 HeaderNumber(const QByteArray &Field)
{
    const QString text = Misc::TrimBlanks(AnsiCodec::FromAnsi(Field));
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

qint32 HeaderInt32(const QByteArray &Field)
{
    const qint64 value = HeaderNumber(Field);
    // Checked before narrowing: 2147483648 fits 64 bits but would not survive the cast, so it
    // raises.
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(AnsiCodec::FromAnsi(Field)));
    return qint32(value);
}
} // namespace

QList<TInterfaceFileSplitter::TRecord> TInterfaceFileSplitter::Split(TTextFile &InFile)
{
    QList<TRecord> records;
    TRecord current;
    QStringList lines;
    bool headerPending = false;
    auto close = [&] {
        // Counts from 0: the first record is added while the list is still empty.
        current.IndexNo = int(records.size());
        current.Text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        records << current;
    };
    Misc::ParseStr fields;
    QString line;
    while (InFile.ReadStr(line)) {
        fields.Parse(AnsiCodec::ToAnsi(line), QByteArrayLiteral("\t"));
        const QByteArray kind = fields.GetField(1);
        if ((kind == "P" || kind == "0") && headerPending) {
            close();
            lines.clear();
        }
        // Client address lines belong to the record that follows them.
        if (kind == "P")
            headerPending = false;
        if (kind == "0") {
            headerPending = true;
            current = TRecord();
            current.InvoiceNo = HeaderNumber(fields.GetField(2));
            current.ARCNo = HeaderInt32(fields.GetField(9));
            current.RecLoc = AnsiCodec::FromAnsi(fields.GetField(8));
            const QByteArray type = fields.GetField(12);
            const QByteArray code = fields.GetField(15);
            // An empty type gives 0 whatever the code says. Codes V, U and E override the type
            // without reading it as a number: type 2 with code V gives 9, with an empty code 2.
            if (type.isEmpty())
                current.TranType = 0;
            else if (code == "V")
                current.TranType = 9;
            else if (code == "U")
                current.TranType = 8;
            else if (code == "E")
                current.TranType = 4;
            else
                current.TranType = HeaderInt32(type);
        }
        lines << line;
    }
    // The last record has no following line to close it.
    if (headerPending)
        close();
    return records;
}
