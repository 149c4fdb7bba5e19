/*
 * Moves a layout between its items and streams, byte arrays, fields, strings or files, and keeps
 * the items in list order and z-order. The byte, field, string and file routes all end in
 * SaveToStream or LoadFromStream, so a derived class supplies the format by overriding those or
 * the loaders below them. Loading looks at the first bytes, hands over to the binary or the legacy
 * text loader, and then sorts the items before raising them, since raising follows list order. The
 * base versions of the loaders read nothing and only announce the end of the load.
 */
#include "reporting/layout/TBaseSectionScrollBox.h"

#include "foundation/files/BaseFile.h"
#include "foundation/files/EReadError.h"
#include "foundation/files/TTypedValueReader.h"
#include "foundation/text/AnsiCodec.h"
#include "platform/dataset/Field.h"
#include "reporting/layout/PropertyValueText.h"
#include "reporting/layout/TLayoutItem.h"
#include "reporting/layout/TSDText.h"

#include <QBuffer>
#include <QFile>
#include <QScrollBar>

namespace {
// Rich text is not counted here, so ArrangeZOrder raises it together with the pictures and grids.
bool IsText(const TLayoutItem *item)
{
    return item->Kind() == TChildControl::ctText || item->Kind() == TChildControl::ctTextExt;
}
} // namespace

TBaseSectionScrollBox::TBaseSectionScrollBox(QWidget *parent)
    : QAbstractScrollArea(parent)
{
}

TBaseSectionScrollBox::~TBaseSectionScrollBox() = default;

int TBaseSectionScrollBox::IndexOfItem(const TLayoutItem *item) const
{
    // The cast only matches the list's element type; the item is not changed. An item that is not
    // in the list gives -1.
    return int(m_items.indexOf(const_cast<TLayoutItem *>(item)));
}

int TBaseSectionScrollBox::HorzScrollPos() const
{
    return horizontalScrollBar()->value();
}

int TBaseSectionScrollBox::VertScrollPos() const
{
    return verticalScrollBar()->value();
}

void TBaseSectionScrollBox::BringTextsToFront()
{
    // Raising needs no window here, so an unseen section keeps the same order.
    for (TLayoutItem *item : m_items)
        if (IsText(item))
            item->Widget()->raise();
}

void TBaseSectionScrollBox::BringShapesToFront()
{
    for (TLayoutItem *item : m_items)
        if (item->Kind() == TChildControl::ctShape)
            item->Widget()->raise();
}

void TBaseSectionScrollBox::BringImagesToFront()
{
    for (TLayoutItem *item : m_items)
        if (item->Kind() == TChildControl::ctGraphic)
            item->Widget()->raise();
}

void TBaseSectionScrollBox::BringNonTextsToFront()
{
    for (TLayoutItem *item : m_items)
        if (!IsText(item))
            item->Widget()->raise();
}

void TBaseSectionScrollBox::ArrangeZOrder()
{
    // Whatever is raised last lies on top, so the texts must come second.
    BringNonTextsToFront();
    BringTextsToFront();
}

void TBaseSectionScrollBox::LoadFromBinaryStream(QIODevice &)
{
    DoAfterLoad();
}

void TBaseSectionScrollBox::Legacy_SaveToStrings(QStringList &)
{
}

void TBaseSectionScrollBox::Legacy_LoadFromStrings(const QStringList &)
{
    DoAfterLoad();
}

void TBaseSectionScrollBox::SortItemsByIndexNo()
{
    // With IndexNo 2, 0, 1 the first pass moves the second item to the front, giving 0, 2, 1, and
    // the next gives 0, 1, 2. A number that no item has moves nothing, and of two items sharing a
    // number the first one found is taken.
    for (int n = 0; n < m_items.size(); ++n) {
        for (int i = 0; i < m_items.size(); ++i) {
            if (m_items[i]->IndexNo() == n) {
                m_items.move(i, n);
                break;
            }
        }
    }
}

void TBaseSectionScrollBox::SaveToStream(QIODevice &)
{
}

bool TBaseSectionScrollBox::IsBinaryLayout(const QByteArray &head)
{
    // Binary layouts begin with 2, 8; a tab is text, so legacy texts holding
    // tabs still load.
    for (qsizetype i = 0; i < qMin<qsizetype>(head.size(), 100); ++i) {
        // As a signed char, a letter above 127 would be negative and make a text look binary. Line
        // feed is 10 and carriage return 13, so line breaks pass as text.
        const auto b = static_cast<unsigned char>(head[i]);
        if (b < 10 && b != '\t')
            return true;
    }
    return false;
}

void TBaseSectionScrollBox::LoadFromStream(QIODevice &stream)
{
    // The base loaders call DoAfterLoad themselves, so there the handler runs before the items are
    // sorted and raised.
    auto arrange = [this] {
        SortItemsByIndexNo();
        ArrangeZOrder();
    };
    try {
        stream.seek(0);
        // Peeking leaves the position at 0, so the chosen loader still sees these bytes.
        const QByteArray head = stream.peek(100);
        if (IsBinaryLayout(head)) {
            LoadFromBinaryStream(stream);
        } else {
            QByteArray all = stream.readAll();
            // A legacy text ends at its first zero byte. One among the peeked bytes would have
            // made the layout binary, so this one lies further on.
            const qsizetype zero = all.indexOf('\0');
            if (zero >= 0)
                all.truncate(zero);
            Legacy_LoadFromStrings(PropertyValueText::SplitLines(AnsiCodec::FromAnsi(all)));
        }
    } catch (...) {
        arrange();
        throw;
    }
    arrange();
}

void TBaseSectionScrollBox::ReadNamedValues(TTypedValueReader &reader)
{
    if (reader.AtEnd())
        return;
    // Kept so that the position can be put back when what follows is not a count. Only that first
    // read is forgiven; an error inside an entry reaches the caller.
    const qint64 start = reader.Position();
    int count = 0;
    try {
        count = reader.ReadInteger();
    } catch (const EReadError &) {
        // Not a trailer: nothing follows the items.
        reader.Seek(qMax<qint64>(0, start));
        return;
    }
    for (int i = 0; i < count; ++i) {
        const QString name = reader.ReadString();
        // Only the low byte holds the type. Name, type and size must be read in this order, even
        // though the size is used only for types not handled below.
        const int type = reader.ReadInteger() & 0xFF;
        const int size = reader.ReadInteger();
        QVariant value;
        switch (type) {
        case 1:
            value = reader.ReadString();
            break;
        case 3:
            value = reader.ReadInteger();
            break;
        case 5:
            value = reader.ReadBoolean();
            break;
        case 6:
            value = reader.ReadFloat();
            break;
        case 11:
            value = reader.ReadDate();
            break;
        default:
            // Skipping exactly the stated size puts the reader at the next entry's name, so an
            // unknown type does not upset the entries after it.
            reader.ReadRaw(size);
            continue;
        }
        ProcessNamedValue(name, type, value);
    }
}

void TBaseSectionScrollBox::SaveToBytes(QByteArray &bytes)
{
    bytes.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(buffer);
}

void TBaseSectionScrollBox::LoadFromBytes(const QByteArray &bytes)
{
    // QBuffer takes a pointer to a non-const array, hence the copy.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    LoadFromStream(buffer);
}

void TBaseSectionScrollBox::SaveToField(TField &field)
{
    QByteArray bytes;
    SaveToBytes(bytes);
    field.SetAsBytes(bytes);
}

void TBaseSectionScrollBox::LoadFromField(const TField &field)
{
    // A null field is loaded as an empty layout. No bytes count as text, so the legacy loader runs
    // with no lines.
    LoadFromBytes(field.IsNull() ? QByteArray() : field.AsBytes());
}

QString TBaseSectionScrollBox::SaveToString()
{
    QByteArray bytes;
    SaveToBytes(bytes);
    return AnsiCodec::FromAnsi(bytes);
}

void TBaseSectionScrollBox::LoadFromString(const QString &text)
{
    LoadFromBytes(AnsiCodec::ToAnsi(text));
}

void TBaseSectionScrollBox::SaveToFile2(const QString &fileName)
{
    QFile file(fileName);
    // Opening already empties an existing file, before SaveToStream writes anything.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    SaveToStream(file);
}

void TBaseSectionScrollBox::LoadFromFile2(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    LoadFromStream(file);
    // Reached only when the load succeeded. The other load routes do not ask for a repaint here.
    viewport()->update();
}

void TBaseSectionScrollBox::DoAfterLoad()
{
    if (m_onAfterLoad)
        m_onAfterLoad();
}
