/*
 * Decodes a packed report definition into a ReportRec, telling three layouts apart by their byte
 * length alone. Read clears the record and passes the data to ReadCurrent or ReadOld, which pick
 * fields from fixed offsets. The small readers do not check offsets themselves; they rely on Read
 * having matched the exact size.
 */
#include "salesreports/server/ReportRec.h"

#include "foundation/text/AnsiCodec.h"

#include <QtEndian>

namespace
{
// A length-prefixed single-byte string of Width bytes; a length byte larger
// than the room behind it is cut to the room.
QString ShortString(const QByteArray &Data, int Offset, int Width)
{
    // For a width of 21, a length byte of 200 is cut to 20 characters.
    const int len = qMin(int(quint8(Data.at(Offset))), Width - 1);
    return AnsiCodec::FromAnsi(Data.constData() + Offset + 1, len);
}

qint16 Int16At(const QByteArray &Data, int Offset)
{
    // Works at odd offsets such as 773, where a plain pointer cast would be misaligned.
    return qFromLittleEndian<qint16>(Data.constData() + Offset);
}

qint32 Int32At(const QByteArray &Data, int Offset)
{
    return qFromLittleEndian<qint32>(Data.constData() + Offset);
}

quint8 ByteAt(const QByteArray &Data, int Offset)
{
    return quint8(Data.at(Offset));
}

void ReadCurrent(const QByteArray &Data, ReportRec &Rec)
{
    Rec.Title = ShortString(Data, 0, 256);
    Rec.Hdr[0] = ShortString(Data, 256, 256);
    Rec.Hdr[1] = ShortString(Data, 512, 256);
    Rec.RepWidth = Int32At(Data, 768);
    Rec.Detail = ByteAt(Data, 772) != 0;
    Rec.NumOfFlds[0] = Int16At(Data, 773);
    Rec.NumOfFlds[1] = Int16At(Data, 775);
    for (int level = 0; level < 2; ++level) {
        for (int i = 0; i < ReportRec::MaxLines; ++i) {
            // Level 0 fills its whole block of 30-byte entries before level 1 starts, used or not.
            const int at = 777 + (level * ReportRec::MaxLines + i) * 30;
            ReportLine &line = Rec.Form[size_t(level)][size_t(i)];
            line.Header = ShortString(Data, at, 21);
            line.DFld = Int32At(Data, at + 21);
            line.Width = ByteAt(Data, at + 25);
            line.Spcg = ByteAt(Data, at + 26);
            line.Sort = ByteAt(Data, at + 27);
            line.SubTotal = ByteAt(Data, at + 28) != 0;
            line.Total = ByteAt(Data, at + 29) != 0;
        }
    }
}

// The 6120 and 1215 byte layouts: one-byte field numbers and widths, 27-byte
// entries; a level's entries end at the first empty one.
void ReadOld(const QByteArray &Data, ReportRec &Rec, int StrWidth, int Lines)
{
    Rec.Title = ShortString(Data, 0, StrWidth);
    Rec.Hdr[0] = ShortString(Data, StrWidth, StrWidth);
    Rec.Hdr[1] = ShortString(Data, 2 * StrWidth, StrWidth);
    // For 133-byte strings this is 399; with the 6 bytes up to the form and 2 x 15 x 27 bytes of
    // entries the size comes to 1215.
    const int at = 3 * StrWidth;
    Rec.RepWidth = ByteAt(Data, at);
    Rec.Detail = ByteAt(Data, at + 1) != 0;
    Rec.NumOfFlds[0] = Int16At(Data, at + 2);
    Rec.NumOfFlds[1] = Int16At(Data, at + 4);
    const int form = at + 6;
    for (int level = 0; level < 2; ++level) {
        for (int i = 0; i < Lines; ++i) {
            const int e = form + (level * Lines + i) * 27;
            const quint8 field = ByteAt(Data, e + 21);
            // Leaves this level only; its remaining lines keep their defaults and the next level
            // is still read.
            if (field == 0)
                break;
            ReportLine &line = Rec.Form[size_t(level)][size_t(i)];
            line.Header = ShortString(Data, e, 21);
            line.DFld = field;
            line.Width = ByteAt(Data, e + 22);
            line.Spcg = ByteAt(Data, e + 23);
            line.Sort = ByteAt(Data, e + 24);
            line.SubTotal = ByteAt(Data, e + 25) != 0;
            line.Total = ByteAt(Data, e + 26) != 0;
        }
    }
}
} // namespace

int ReportRec::Count(int Level) const
{
    // The stored count is clamped, so -3 gives 0 and a huge one gives MaxLines.
    return qBound(0, int(NumOfFlds[size_t(Level)]), MaxLines);
}

bool ReportRec::Read(const QByteArray &Data, ReportRec &Rec)
{
    // Cleared first, so an unknown size leaves an empty record, not old contents.
    Rec = ReportRec();
    switch (Data.size()) {
    case Size6717:
        ReadCurrent(Data, Rec);
        return true;
    case Size6120:
        ReadOld(Data, Rec, 256, 99);
        return true;
    case Size1215:
        ReadOld(Data, Rec, 133, 15);
        return true;
    default:
        return false;
    }
}
