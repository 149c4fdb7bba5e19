// The layout stream of TSectionDesigner: the binary format every writer
// produces and the legacy text format that is still read and written.

#include "reporting/layout/TSectionDesigner.h"

#include "foundation/files/BaseFile.h"
#include "foundation/files/TTypedValueReader.h"
#include "foundation/files/TTypedValueWriter.h"
#include "foundation/text/AnsiCodec.h"
#include "reporting/layout/PropertyValueText.h"
#include "reporting/layout/TListViewFieldsStrings.h"
#include "reporting/layout/TSDTextExt.h"

#include <QFile>

namespace {

// These names are written to both formats and compared with ==, case included, so respelling one
// here makes values already stored under the old name go unrecognised.
const QString kListViewSettings = QStringLiteral("LISTVIEWSETTINGS");
const QString kDesignScreenWidth = QStringLiteral("DESIGNSCREENWIDTH");
const QString kDesignScreenHeight = QStringLiteral("DESIGNSCREENHEIGHT");

// Type tag stored between a named value's name and its size. ProcessNamedValue wants name and tag
// to match, so a screen width tagged nvString is ignored.
enum TNamedValueType { nvString = 1, nvInteger = 3 };

// Every line is terminated, the last one too: {"a", "b"} gives "a\r\nb\r\n", six characters, and
// an empty list gives an empty string.
QString JoinLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace

// ---- binary -----------------------------------------------------------

void TSectionDesigner::SaveToStream(QIODevice &stream)
{
    // Stream order is the group count, then for each kind its number, its item count and its
    // items, and finally the named values. ReadBinaryItem and LoadFromBinaryStream mirror this
    // field by field, so the two sides must change together.
    TTypedValueWriter writer(stream);
    // Items are written grouped by kind, which loses their list order across kinds. Each one
    // therefore takes its list position as IndexNo before its lines are made.
    for (int i = 0; i < SDControlCount(); ++i)
        SDControls(i)->SetIndexNo(i);
    const int hs = HorzScrollPos();
    const int vs = VertScrollPos();
    writer.WriteInteger(8);
    // A kind without items still writes its number and a count of 0, so the group count of 8
    // holds. The count goes out before the items, so CountItemsOfKind and the Kind test below must
    // pick the same items; otherwise the reader loses its place.
    for (int kind = 0; kind < 8; ++kind) {
        writer.WriteInteger(kind);
        writer.WriteInteger(CountItemsOfKind(TChildControl(kind)));
        for (TLayoutItem *item : Items()) {
            if (int(item->Kind()) != kind)
                continue;
            QStringList lines;
            item->SaveToStrings(lines, hs, vs);
            writer.WriteString(JoinLines(lines));
            if (item->Kind() != TChildControl::ctGraphic)
                continue;
            const TLayoutPicture &picture = static_cast<TSDImage *>(item)->Picture();
            // Without a known type or bytes only the itUnknown marker follows the item's text,
            // with no size and no data. ReadBinaryItem removes such an item again when it meets
            // the marker.
            if (picture.Type() == TImageType::itUnknown || picture.Data().isEmpty()) {
                writer.WriteInteger(int(TImageType::itUnknown));
            } else {
                // The bytes the picture was read with, so it comes back the same.
                writer.WriteInteger(int(picture.Type()));
                writer.WriteInteger(picture.Data().size());
                writer.WriteRaw(picture.Data());
            }
        }
    }
    TListViewFieldsStrings *fields = ListViewFields();
    // Must equal the number of records written below: the two screen sizes, plus the list view
    // settings when there is a fields object.
    writer.WriteInteger(fields ? 3 : 2);
    // Each record is name, type tag, size, value. The size is 4 for the integers and the length of
    // the text in characters for the string.
    writer.WriteString(kDesignScreenWidth);
    writer.WriteInteger(nvInteger);
    writer.WriteInteger(4);
    writer.WriteInteger(DesignScreenWidth());
    writer.WriteString(kDesignScreenHeight);
    writer.WriteInteger(nvInteger);
    writer.WriteInteger(4);
    writer.WriteInteger(DesignScreenHeight());
    if (fields) {
        const QString text = JoinLines(fields->Lines());
        writer.WriteString(kListViewSettings);
        writer.WriteInteger(nvString);
        writer.WriteInteger(text.size());
        writer.WriteString(text);
    }
}

// Reads one item record and adds its item to the designer. On return the reader has to stand at
// the next record, so fields are consumed even where their content is dropped.
void TSectionDesigner::ReadBinaryItem(TTypedValueReader &reader, TChildControl kind)
{
    const QString text = reader.ReadString();
    // These kinds have no item class, so their text is read and discarded. The caller also passes
    // ctRtfText for kind numbers above 7, which skips those the same way.
    if (kind == TChildControl::ctRtfText || kind == TChildControl::ctProgressBar)
        return;
    TLayoutItem *item = CreateControl(TScaleType::stInches, kind, 0, 0);
    if (!item)
        return;
    try {
        const QStringList lines = PropertyValueText::SplitLines(text);
        int index = 1;
        item->LoadFromStrings(lines, index);
        // An IndexNo still at -1 after the lines are read means they gave none; the item's current
        // list position takes its place.
        if (item->IndexNo() == -1)
            item->SetIndexNo(IndexOfItem(item));
        // The original text is the trimmed caption here, " Total " becoming "Total", while
        // Legacy_LoadFromStrings keeps the caption's blanks.
        if (auto *t = dynamic_cast<TSDText *>(item))
            t->SetOriginalText(t->Caption().trimmed());
        if (item->Kind() == TChildControl::ctGraphic) {
            auto *image = static_cast<TSDImage *>(item);
            const int type = reader.ReadInteger();
            if (type == int(TImageType::itUnknown)) {
                // CreateControl leaves the new item selected, so the selection is emptied before
                // the item is deleted.
                DeselectAllCtrls();
                DeleteItem(item);
                return;
            }
            const qint64 size = reader.ReadInt64();
            // The bytes are taken before the type is checked. A type number outside itBitmap to
            // itWIC thus leaves the item without this picture, but the reader is still at the next
            // record.
            const QByteArray bytes = reader.ReadRaw(size);
            if (type >= int(TImageType::itBitmap) && type <= int(TImageType::itWIC)) {
                try {
                    image->SetDesignedPicture(TLayoutPicture::FromBytes(bytes, TImageType(type)));
                } catch (const Exception &) {
                    // A metafile or GIF that cannot be read leaves the item without a picture.
                    if (type != int(TImageType::itMetafile) && type != int(TImageType::itGif))
                        throw;
                }
            }
        }
    } catch (...) {
        // Only the item being read is removed; those completed earlier stay. The exception goes on
        // to LoadFromBinaryStream, which ends the load there.
        DeselectAllCtrls();
        DeleteItem(item);
        throw;
    }
}

// Replaces the whole layout. The old items are gone before the first byte is read, so a failed
// read leaves the items loaded up to that point and not the former layout.
void TSectionDesigner::LoadFromBinaryStream(QIODevice &stream)
{
    Clear();
    // Handles, rulers, maximum size and OnAfterLoad follow every read, also a failed one.
    auto finish = [this] {
        RealignSizers();
        RealignRulers();
        CalcMaxWidth();
        CalcMaxHeight();
        UpdateScrollRanges();
        DoAfterLoad();
    };
    try {
        // Reading begins at the start of the device wherever its position was. An empty stream is
        // no error and gives an empty layout.
        stream.seek(0);
        if (stream.size() > 0) {
            TTypedValueReader reader(stream);
            const int groups = reader.ReadInteger();
            for (int g = 0; g < groups; ++g) {
                // Only the low byte counts as the kind: 259 (0x103) is read as 3.
                int kind = reader.ReadInteger() & 0xFF;
                // Every text item comes back as the extended kind.
                if (kind == int(TChildControl::ctText))
                    kind = int(TChildControl::ctTextExt);
                const int count = reader.ReadInteger();
                for (int i = 0; i < count; ++i)
                    ReadBinaryItem(reader, kind <= 7 ? TChildControl(kind) : TChildControl::ctRtfText);
            }
            // A stream that ends right after its items is accepted; no named value is then
            // processed.
            if (!reader.AtEnd())
                ReadNamedValues(reader);
        }
    } catch (...) {
        // Runs before the rethrow, so the caller gets the exception with handles, rulers and
        // maximum size already matching the items that were read.
        finish();
        throw;
    }
    finish();
}

void TSectionDesigner::ProcessNamedValue(const QString &name, int type, const QVariant &value)
{
    if (name == kListViewSettings && type == nvString) {
        // Without a fields object the settings are dropped. In the binary format they come after
        // the items, so the list views already exist here; the legacy loader instead applies them
        // first.
        if (ListViewFields())
            ListViewFields()->SetLines(PropertyValueText::SplitLines(value.toString()));
    } else if (name == kDesignScreenWidth && type == nvInteger) {
        SetDesignScreenWidth(value.toInt());
    } else if (name == kDesignScreenHeight && type == nvInteger) {
        SetDesignScreenHeight(value.toInt());
    }
}

// ---- legacy text ------------------------------------------------------

void TSectionDesigner::Legacy_SaveToStrings(QStringList &lines)
{
    // The caller's list is replaced, not appended to. Items follow in list order, without the
    // grouping by kind of the binary format.
    lines.clear();
    const int hs = HorzScrollPos();
    const int vs = VertScrollPos();
    for (TLayoutItem *item : Items()) {
        if (item->Kind() == TChildControl::ctGraphic)
            static_cast<TSDImage *>(item)->SaveToStrings(lines, hs, vs, true);
        else
            item->SaveToStrings(lines, hs, vs);
    }
    if (TListViewFieldsStrings *fields = ListViewFields()) {
        // ReadStrValue relies on this shape: header, Rows, "Text={", one quoted line per row, "}",
        // "end". A line added or left out here shifts everything it reads.
        lines << QString() << QStringLiteral("StrValue:") + kListViewSettings
              << QStringLiteral("    Rows=") + QString::number(fields->Lines().size()) << QStringLiteral("    Text={");
        for (const QString &line : fields->Lines())
            lines << QStringLiteral("    ") + PropertyValueText::QuoteText(line);
        lines << QStringLiteral("    }") << QStringLiteral("end");
    }
    for (const auto &[name, value] : {std::pair{kDesignScreenWidth, DesignScreenWidth()},
             std::pair{kDesignScreenHeight, DesignScreenHeight()}})
        lines << QString() << QStringLiteral("IntValue:") + name << QStringLiteral("    Value=") + QString::number(value)
              << QStringLiteral("end");
}

namespace {

// Splits a block header such as "IntValue:DESIGNSCREENWIDTH" at the colon. Callers compare the key
// in upper case.
void SplitKey(const QString &line, QString &key, QString &value)
{
    PropertyValueText::SplitNameValue(line, QLatin1Char(':'), key, value);
}

// A named string value whose header is at index; leaves index past its "end".
QString ReadStrValue(const QStringList &lines, int &index)
{
    ++index;
    QString key, value;
    if (index < lines.size())
        PropertyValueText::SplitNameValue(lines[index], QLatin1Char('='), key, value);
    // One other line may stand between the header and Rows. If Rows is not there either, the count
    // is 0 and no text is taken.
    if (key != QLatin1String("ROWS")) {
        ++index;
        key.clear();
        if (index < lines.size())
            PropertyValueText::SplitNameValue(lines[index], QLatin1Char('='), key, value);
    }
    const int rows = key == QLatin1String("ROWS") ? PropertyValueText::TextToInt(value) : 0;
    index += 2; // the rows line and "Text={"
    QStringList taken;
    // The bound on lines.size() ends a cut-off block early. The index may then finish beyond the
    // list, which the callers' loop conditions allow for.
    for (int r = 0; r < rows && index < lines.size(); ++r, ++index)
        taken << PropertyValueText::UnquoteText(lines[index].trimmed());
    index += 2; // "}" and "end"
    // A single row comes back without a line end, several with CR LF after each; the callers split
    // the result into lines again.
    return taken.size() == 1 ? taken.first() : JoinLines(taken);
}

// Past the lines of an item block: its "end" line, or up to the next header.
void SkipBlock(const QStringList &lines, int &index)
{
    // Steps over the block's own header first, since the header test below would otherwise stop on
    // it at once.
    ++index;
    while (index < lines.size()) {
        const QString key = lines[index].trimmed().toUpper();
        if (key == QLatin1String("END")) {
            ++index;
            return;
        }
        // Reached when a block has no "end" line. The index stays on the next object's header so
        // that the caller handles it.
        if (key.startsWith(QLatin1String("OBJECT ")) || key.startsWith(QLatin1String("OBJECT:")))
            return;
        ++index;
    }
}

} // namespace

// Replaces the layout in two passes over the same lines: the first only picks up the list view
// fields, the second makes the items and reads the screen sizes.
void TSectionDesigner::Legacy_LoadFromStrings(const QStringList &lines)
{
    Clear();
    QString key, value;
    // First the named string value, so list views made below start from its fields.
    for (int i = 0; i < lines.size();) {
        SplitKey(lines[i], key, value);
        if (key == QLatin1String("OBJECT")) {
            // Item blocks are skipped whole, so a line inside one is not mistaken for the header
            // of a named value.
            SkipBlock(lines, i);
        } else if (key == QLatin1String("STRVALUE")) {
            const QString text = ReadStrValue(lines, i);
            if (value == kListViewSettings && ListViewFields())
                ListViewFields()->SetLines(PropertyValueText::SplitLines(text));
        } else {
            ++i;
        }
    }
    for (int i = 0; i < lines.size();) {
        SplitKey(lines[i], key, value);
        if (key == QLatin1String("OBJECT")) {
            const QString cls = value.toUpper();
            // ctRtfText stands for "class not recognised" here, as no item can be made of that
            // kind; such a block is skipped.
            TChildControl kind = TChildControl::ctRtfText;
            if (cls == QLatin1String("TSDTEXT") || cls == QLatin1String("TSDTEXTEXT"))
                kind = TChildControl::ctTextExt;
            else if (cls == QLatin1String("TSDBITMAP") || cls == QLatin1String("TSDIMAGE"))
                kind = TChildControl::ctGraphic; // the writer's own word too, so pictures come back
            else if (cls == QLatin1String("TSDSHAPE"))
                kind = TChildControl::ctShape;
            else if (cls == QLatin1String("TSDGRID"))
                kind = TChildControl::ctGrid;
            else if (cls == QLatin1String("TSDLISTVIEW"))
                kind = TChildControl::ctListView;
            if (kind == TChildControl::ctRtfText) {
                SkipBlock(lines, i);
                continue;
            }
            TLayoutItem *item = CreateControl(TScaleType::stInches, kind, 0, 0);
            int index = i + 1;
            try {
                item->LoadFromStrings(lines, index);
            } catch (...) {
                // The unfinished item is removed and the exception leaves the method, so the
                // realigning and DoAfterLoad at the end are not reached, unlike in the binary
                // load.
                DeselectAllCtrls();
                DeleteItem(item);
                throw;
            }
            if (auto *t = dynamic_cast<TSDText *>(item))
                t->SetOriginalText(t->Caption());
            // The next block is found whether or not an empty line separates them.
            i = qMax(index, i + 1);
        } else if (key == QLatin1String("STRVALUE")) {
            const QString text = ReadStrValue(lines, i);
            if (value == kListViewSettings && ListViewFields())
                ListViewFields()->SetLines(PropertyValueText::SplitLines(text));
        } else if (key == QLatin1String("INTVALUE")) {
            // Moves onto the "Value=" line but not past it. That line and "end" match no header
            // key, so the next two rounds step over them.
            ++i;
            QString k, v;
            if (i < lines.size())
                PropertyValueText::SplitNameValue(lines[i], QLatin1Char('='), k, v);
            // A missing or empty value counts as 0 and is still stored as the screen size.
            const int number = v.isEmpty() ? 0 : PropertyValueText::TextToInt(v);
            if (value == kDesignScreenWidth)
                SetDesignScreenWidth(number);
            else if (value == kDesignScreenHeight)
                SetDesignScreenHeight(number);
        } else {
            ++i;
        }
    }
    BringTextsToFront();
    RealignSizers();
    RealignRulers();
    CalcMaxWidth();
    CalcMaxHeight();
    UpdateScrollRanges();
    DoAfterLoad();
}

void TSectionDesigner::SaveToFile1(const QString &fileName)
{
    // The text is built before the file is opened, because opening truncates it: an exception
    // while collecting the lines leaves an existing file as it was.
    QStringList lines;
    Legacy_SaveToStrings(lines);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = AnsiCodec::ToAnsi(JoinLines(lines));
    if (file.write(bytes) != bytes.size())
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

void TSectionDesigner::LoadFromFile1(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be opened raises EFileError before Clear runs, so the current layout
    // stays.
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    QByteArray bytes = file.readAll();
    // Removes zero bytes from the content, so "A\0B" is decoded as "AB".
    bytes.replace('\0', QByteArray());
    // Resets m_loading on every way out, including an exception from the loader. Left set, it
    // would keep OnChange silent for later edits.
    struct Loading {
        bool &flag;
        ~Loading() { flag = false; }
    } loading{m_loading};
    m_loading = true;
    Legacy_LoadFromStrings(PropertyValueText::SplitLines(AnsiCodec::FromAnsi(bytes)));
    CalcMaxWidth();
    CalcMaxHeight();
    viewport()->update();
}
