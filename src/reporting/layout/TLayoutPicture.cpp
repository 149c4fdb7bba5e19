/*
 * Holds a picture as its encoded bytes together with the decoded image, its type and its pixel
 * size. Content is recognised by its first bytes, decoded by Qt, and saved again from the bytes
 * that were kept, so saving does not re-encode it. Metafiles take a separate path: only their
 * header is read for the size, no image is decoded, and Draw() shows an outline in their place.
 */
#include "reporting/layout/TLayoutPicture.h"

#include "platform/Exception.h"
#include "reporting/layout/LayoutUnits.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace {

// Reads little-endian and gives 0 when the data is too short, so the header checks can probe
// truncated input. The uchar casts matter because a signed char of 0x80 or more would fill the
// higher bytes with ones.
quint32 U32(const QByteArray &b, int at)
{
    if (b.size() < at + 4)
        return 0;
    return quint32(uchar(b[at])) | (quint32(uchar(b[at + 1])) << 8) | (quint32(uchar(b[at + 2])) << 16)
        | (quint32(uchar(b[at + 3])) << 24);
}

qint32 I32(const QByteArray &b, int at)
{
    return qint32(U32(b, at));
}

quint16 U16(const QByteArray &b, int at)
{
    if (b.size() < at + 2)
        return 0;
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

// The signature ends at byte 44, which is why at least that much data is needed.
bool IsEmf(const QByteArray &b)
{
    return U32(b, 0) == 1 && b.size() >= 44 && b.mid(40, 4) == QByteArrayLiteral(" EMF");
}

// Accepts a file with the placeable key, or a bare header: type 1 or 2 and a header length of 9
// words, which is the 18 bytes asked for.
bool IsWmf(const QByteArray &b)
{
    if (U32(b, 0) == 0x9AC6CDD7u)
        return true;
    const quint16 kind = U16(b, 0);
    return b.size() >= 18 && (kind == 1 || kind == 2) && U16(b, 2) == 9;
}

// Known signatures are tested first; whatever else Qt's image reader can read counts as itWIC. A
// match on the first bytes does not prove that the rest decodes.
TImageType TypeOfContent(const QByteArray &b)
{
    if (b.startsWith("BM"))
        return TImageType::itBitmap;
    // The literal macro keeps the zero bytes. A plain string would end at the first one, leaving
    // an empty prefix that matches any content.
    if (b.startsWith(QByteArrayLiteral("\x00\x00\x01\x00")))
        return TImageType::itIcon;
    if (IsEmf(b) || IsWmf(b))
        return TImageType::itMetafile;
    if (b.startsWith("\xFF\xD8\xFF"))
        return TImageType::itJPeg;
    if (b.startsWith("GIF8"))
        return TImageType::itGif;
    if (b.startsWith("\x89PNG"))
        return TImageType::itPNG;
    QBuffer buffer;
    buffer.setData(b);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead() ? TImageType::itWIC : TImageType::itUnknown;
}

// Metafiles don't reach this function, since FromBytes() returns before decoding them.
const char *DecoderOf(TImageType type)
{
    switch (type) {
    case TImageType::itBitmap:
        return "BMP";
    case TImageType::itIcon:
        return "ICO";
    case TImageType::itJPeg:
        return "JPG";
    case TImageType::itGif:
        return "GIF";
    case TImageType::itPNG:
        return "PNG";
    default:
        return nullptr; // any decoder that knows the content
    }
}

int PixelFormatOfBmp(const QByteArray &b)
{
    // Offset 28 holds the bits per pixel of a BMP with the usual info header. Data too short for
    // it reads as 0 and ends in the default.
    switch (U16(b, 28)) {
    case 1:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    case 16:
        return 5;
    case 24:
        return 6;
    case 32:
        return 7;
    default:
        return 0;
    }
}

} // namespace

// Unrecognised content gives an empty picture, but content with a known signature that fails to
// decode still raises an exception in the overload below.
TLayoutPicture TLayoutPicture::FromBytes(const QByteArray &bytes)
{
    const TImageType type = TypeOfContent(bytes);
    if (type == TImageType::itUnknown)
        return {};
    return FromBytes(bytes, type);
}

TLayoutPicture TLayoutPicture::FromBytes(const QByteArray &bytes, TImageType type)
{
    TLayoutPicture p;
    // Rejects the unknown type and numbers beyond the last one before anything is stored.
    if (type == TImageType::itUnknown || int(type) > int(TImageType::itWIC))
        return p;
    p.m_type = type;
    p.m_data = bytes;
    if (type == TImageType::itMetafile) {
        if (!IsEmf(bytes) && !IsWmf(bytes))
            throw Exception(QStringLiteral("Metafile is not valid"));
        p.ReadMetafileSize();
        return p;
    }
    if (!p.m_image.loadFromData(bytes, DecoderOf(type)))
        throw Exception(QStringLiteral("Picture is not valid"));
    p.m_width = p.m_image.width();
    p.m_height = p.m_image.height();
    if (type == TImageType::itBitmap) {
        p.m_attributes.PixelFormat = PixelFormatOfBmp(bytes);
        p.m_attributes.Monochrome = p.m_attributes.PixelFormat == 1;
        if (p.m_width > 0 && p.m_height > 0) {
            // The transparent colour is taken from the bottom left pixel. TColor has red in the
            // lowest byte, the reverse of QRgb: red 255, green 128, blue 0 becomes 0x0080FF. The
            // size check above keeps pixel() within the image.
            const QRgb c = p.m_image.pixel(0, p.m_height - 1);
            p.m_attributes.TransparentColor = TColor(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
        }
    }
    return p;
}

// Encodes the image as BMP so that saving has bytes to write; a null image leaves them empty. The
// attributes are taken as passed, not derived from the image.
TLayoutPicture TLayoutPicture::FromImage(const QImage &image, const TBitmapAttributes &attributes)
{
    TLayoutPicture p;
    p.m_type = TImageType::itBitmap;
    p.m_image = image;
    p.m_attributes = attributes;
    p.m_width = image.width();
    p.m_height = image.height();
    if (!image.isNull()) {
        QBuffer buffer(&p.m_data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
    }
    return p;
}

// The current picture is replaced only after reading and decoding have succeeded, so an exception
// leaves it as it was. Unlike FromBytes(), unknown content is an error here.
void TLayoutPicture::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(QFileInfo(fileName).absoluteFilePath(), file.errorString()));
    const QByteArray bytes = file.readAll();
    const TImageType type = TypeOfContent(bytes);
    if (type == TImageType::itUnknown)
        throw Exception(QStringLiteral("Unknown picture file format (%1)").arg(QFileInfo(fileName).fileName()));
    *this = FromBytes(bytes, type);
}

void TLayoutPicture::SaveToFile(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(m_data) != m_data.size())
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(QFileInfo(fileName).absoluteFilePath(), file.errorString()));
}

QString TLayoutPicture::DefaultExtension() const
{
    switch (m_type) {
    case TImageType::itBitmap:
        return QStringLiteral("bmp");
    case TImageType::itMetafile:
        return IsEmf(m_data) ? QStringLiteral("emf") : QStringLiteral("wmf");
    case TImageType::itIcon:
        return QStringLiteral("ico");
    case TImageType::itJPeg:
        return QStringLiteral("jpg");
    case TImageType::itGif:
        return QStringLiteral("gif");
    case TImageType::itPNG:
        return QStringLiteral("png");
    // This type covers many formats, so the reader is asked again for the name of the one it finds
    // in the data.
    case TImageType::itWIC: {
        QBuffer buffer;
        buffer.setData(m_data);
        buffer.open(QIODevice::ReadOnly);
        return QString::fromLatin1(QImageReader(&buffer).format());
    }
    default:
        return {};
    }
}

void TLayoutPicture::ReadMetafileSize()
{
    const double dpiX = LayoutUnits::ScreenPixelsPerInchX();
    const double dpiY = LayoutUnits::ScreenPixelsPerInchY();
    if (IsEmf(m_data)) {
        // The frame rectangle, in hundredths of a millimeter.
        const qint32 l = I32(m_data, 24), t = I32(m_data, 28), r = I32(m_data, 32), b = I32(m_data, 36);
        // 2540 hundredths of a millimeter make an inch: a frame 5080 wide at 96 pixels per inch is
        // 192 pixels.
        m_width = LayoutUnits::RoundPix((r - l) * dpiX / 2540.0);
        m_height = LayoutUnits::RoundPix((b - t) * dpiY / 2540.0);
    } else if (U32(m_data, 0) == 0x9AC6CDD7u) {
        // The placeable header's box, in units of its "inch".
        const qint16 l = qint16(U16(m_data, 6)), t = qint16(U16(m_data, 8));
        // The box is signed because its corners may be negative. With 1440 units per inch, a width
        // of 2880 at 96 pixels per inch gives 192. A zero inch would divide by zero, so the size
        // then keeps its initial value, as it does for a bare header, which has no box.
        const qint16 r = qint16(U16(m_data, 10)), b = qint16(U16(m_data, 12));
        const int inch = U16(m_data, 14);
        if (inch > 0) {
            m_width = LayoutUnits::RoundPix((r - l) * dpiX / inch);
            m_height = LayoutUnits::RoundPix((b - t) * dpiY / inch);
        }
    }
}

// Fills the target whatever its proportions; keeping the aspect ratio is up to the caller, as in
// TEnhancedImage::DestRect().
void TLayoutPicture::Draw(QPainter &painter, const QRect &target) const
{
    if (IsEmpty() || target.isEmpty())
        return;
    if (!m_image.isNull()) {
        painter.drawImage(target, m_image);
        return;
    }
    // Reached when there is data but no decoded image, as for metafiles. Save and restore give the
    // caller back its pen and brush.
    painter.save();
    painter.setPen(QPen(Qt::gray, 0));
    painter.setBrush(Qt::NoBrush);
    // drawRect() with a thin pen paints one pixel past the width and height, so the rectangle is
    // shrunk to keep the outline inside the target.
    painter.drawRect(target.adjusted(0, 0, -1, -1));
    painter.restore();
}
