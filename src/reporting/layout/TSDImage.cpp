/*
 * Shows a picture in a layout, draws it to a canvas or hands it to a draw callback, and converts
 * it to and from property text. The designed picture is kept in m_original, apart from the one on
 * display. Before each of the two kinds of drawing, PrepareDraw lets the merge-field handler work
 * on a copy of the original and then fits the box. Pixels are stored as hexadecimal numbers of one
 * common length, so the writer and the reader must agree on digit count and row order. Loading and
 * the setup dialog both end by renewing m_original.
 */
#include "reporting/layout/TSDImage.h"

#include "reporting/layout/ILayoutSection.h"
#include "reporting/layout/ItemPropertyText.h"
#include "reporting/layout/LayoutColor.h"
#include "reporting/layout/PropertyValueText.h"
#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/TItemPropertyReader.h"
#include "reporting/layout/dialogs/ItemSetupPosition.h"
#include "reporting/layout/dialogs/TItemDimensionBlock.h"
#include "reporting/layout/dialogs/TfmBmpDesigner.h"

#include <QPainter>

namespace {

// A pixel as a stored colour: $00BBGGRR for an opaque one; transparency goes
// into the top byte (255 - alpha), so every value maps to one pixel and back.
quint32 PixelValue(QRgb c)
{
    // Opaque red 255, green 128, blue 0 gives $000080FF; the same colour with alpha 127 gives
    // $800080FF. Storing 255 - alpha keeps the top byte of opaque pixels zero, which lets their
    // numbers be written with fewer digits.
    return quint32(qRed(c)) | (quint32(qGreen(c)) << 8) | (quint32(qBlue(c)) << 16) | (quint32(255 - qAlpha(c)) << 24);
}

// Exact inverse of PixelValue: $000080FF gives red 255, green 128, blue 0 and alpha 255. A number
// of six digits or fewer is thus always opaque.
QRgb PixelOf(quint32 v)
{
    return qRgba(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), 255 - int(v >> 24));
}

// Zero counts as one digit, and $80FF as four. As the result is at least 1, WritePictureBlock can
// take a maximum of 0 to mean that there were no pixels.
int HexDigits(quint32 v)
{
    int d = 1;
    while (v >>= 4)
        ++d;
    return d;
}

} // namespace

TSDImage::TSDImage(ILayoutSection *section, QWidget *parent)
    : TEnhancedImage(parent)
    , TLayoutItem(this, section)
{
    SetStretch(true);
}

void TSDImage::SetMergeField(const QString &name)
{
    const bool changed = name != m_mergeField;
    m_mergeField = name;
    // Set even when the name is unchanged, because LoadFromStrings stores the name without the
    // hint; only the repaint depends on a change.
    setToolTip(name.isEmpty() ? QString() : QStringLiteral("\u00AB") + name + QStringLiteral("\u00BB"));
    if (changed)
        update();
}

// Both copies are set because ApplyMergeImage starts from m_original: a picture given to
// SetPicture alone would be replaced at the next draw.
void TSDImage::SetDesignedPicture(const TLayoutPicture &picture)
{
    m_original = picture;
    SetPicture(picture);
}

// The handler gets a fresh copy of the designed picture each time, so what it put in for one draw
// does not carry over to the next. Without a section, a merge field or a handler, the designed
// picture itself is shown.
void TSDImage::ApplyMergeImage()
{
    TLayoutPicture picture = m_original;
    const ILayoutSection *section = Section();
    if (section && !m_mergeField.isEmpty() && section->OnProcessImageField())
        section->OnProcessImageField()(m_mergeField, picture);
    SetPicture(picture);
}

// Gives the box in layout pixels, not yet converted to the device, and returns false when there is
// no picture to draw. The displayed picture has been replaced by then in either case.
bool TSDImage::PrepareDraw(int &bfLeft, int &bfTop, int &bfWidth, int &bfHeight, double, double)
{
    ApplyMergeImage();
    if (Picture().IsEmpty())
        return false;
    bfLeft = Left();
    bfTop = Top();
    bfWidth = Width();
    bfHeight = Height();
    if (Proportional()) {
        // A box without width or height becomes 0 by 0 and still returns true.
        if (bfWidth == 0 || bfHeight == 0) {
            bfWidth = 0;
            bfHeight = 0;
        } else {
            const double pw = Picture().Width();
            const double ph = Picture().Height();
            // The side with the smaller scale limits the size, and the top left corner stays. A
            // 100 by 100 picture in a 200 by 100 box has scales 2 and 1, so the width shrinks to
            // 100. Division is possible because IsEmpty has ruled out sizes of 0 or less, and int
            // cuts off fractions.
            if (bfHeight / ph >= bfWidth / pw)
                bfHeight = int(bfWidth * ph / pw);
            else
                bfWidth = int(bfHeight * pw / ph);
        }
    }
    return true;
}

void TSDImage::DrawToCanvas(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset)
{
    int l = 0, t = 0, w = 0, h = 0;
    if (!PrepareDraw(l, t, w, h, leftOffset, topOffset))
        return;
    const QPoint topLeft(DeviceX(l, pixPerInX, leftOffset), DeviceY(t, pixPerInY, topOffset));
    const QPoint bottomRight(DeviceX(l + w, pixPerInX, leftOffset), DeviceY(t + h, pixPerInY, topOffset));
    // Built from a size, because a QRect made from two corner points includes the second one and
    // would be a pixel wider and higher.
    Picture().Draw(canvas, QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y())));
}

void TSDImage::DrawToEng(double leftOffset, double topOffset)
{
    int l = 0, t = 0, w = 0, h = 0;
    // PrepareDraw stands first in the condition, so the merge image is applied even when no
    // callback is set. The callback receives layout pixels and the offsets apart from them,
    // without conversion to a device.
    if (!PrepareDraw(l, t, w, h, leftOffset, topOffset) || !m_onDraw)
        return;
    m_onDraw(Picture(), l, t, w, h, leftOffset, topOffset);
}

void TSDImage::paintEvent(QPaintEvent *event)
{
    // The base class paints first so that the caption lies over the picture. The painter is opened
    // only afterwards, as a widget allows one active painter at a time.
    TEnhancedImage::paintEvent(event);
    QPainter painter(this);
    if (!m_mergeField.isEmpty()) {
        const QString caption = QStringLiteral(" \u00AB") + m_mergeField + QStringLiteral("\u00BB ");
        painter.drawText(QRect(0, 0, width(), height()), Qt::AlignHCenter | Qt::AlignTop, caption);
    }
    DrawDesignFrame(painter);
}

void TSDImage::DrawDesignFrame(QPainter &painter)
{
    if (!Picture().IsEmpty())
        return;
    painter.save();
    painter.setPen(QPen(LayoutColor::ToQColor(LayoutColors::clGray), 1, Qt::DashDotDotLine));
    painter.setBrush(Qt::NoBrush);
    // The outline reaches one pixel past the given size, so 1 is taken off to keep the right and
    // bottom edges inside the widget.
    painter.drawRect(0, 0, width() - 1, height() - 1);
    painter.restore();
}

void TSDImage::SaveToStrings(QStringList &lines, int xOffset, int yOffset)
{
    // Leaves the picture out; text saved this way makes LoadFromStrings keep the picture the item
    // already has.
    SaveToStrings(lines, xOffset, yOffset, false);
}

void TSDImage::SaveToStrings(QStringList &lines, int xOffset, int yOffset, bool includePicture)
{
    using namespace ItemPropertyText;
    BeginItem(lines, QStringLiteral("TSDImage"));
    AddValue(lines, QStringLiteral("IndexNo"), IndexNo());
    AddValue(lines, QStringLiteral("PageAlign"), int(PageAlign()));
    AddPosition(lines, *this, xOffset, yOffset);
    AddValue(lines, QStringLiteral("Tag"), Tag());
    AddValue(lines, QStringLiteral("MergeField"), m_mergeField);
    AddBool(lines, QStringLiteral("Proportional"), Proportional());
    if (includePicture)
        WritePictureBlock(lines);
    EndItem(lines);
}

void TSDImage::WritePictureBlock(QStringList &lines) const
{
    using namespace ItemPropertyText;
    // Only a bitmap is described pixel by pixel; any other kind as an empty bitmap.
    const bool bitmap = Picture().Type() == TImageType::itBitmap && !Picture().Image().isNull();
    const TBitmapAttributes attrs = bitmap ? Picture().BitmapAttributes() : TBitmapAttributes();
    const QImage image = bitmap ? Picture().Image() : QImage();
    AddBool(lines, QStringLiteral("Bitmap.IgnorePalette"), attrs.IgnorePalette);
    AddBool(lines, QStringLiteral("Bitmap.Monochrome"), attrs.Monochrome);
    AddBool(lines, QStringLiteral("Bitmap.Transparent"), attrs.Transparent);
    AddValue(lines, QStringLiteral("Bitmap.PixelFormat"), attrs.PixelFormat);
    AddValue(lines, QStringLiteral("Bitmap.TransparentMode"), attrs.TransparentMode);
    AddValue(lines, QStringLiteral("Bitmap.TransparentColor"), int(attrs.TransparentColor));
    // Written before the size because the reader accepts width and height only after it has seen
    // that the picture is not empty.
    AddBool(lines, QStringLiteral("Picture.Empty"), image.isNull() || image.width() == 0 || image.height() == 0);
    AddValue(lines, QStringLiteral("Picture.Width"), image.width());
    AddValue(lines, QStringLiteral("Picture.Height"), image.height());
    int maxDigits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            maxDigits = qMax(maxDigits, HexDigits(PixelValue(image.pixel(x, y))));
    if (maxDigits == 0)
        maxDigits = 8;
    AddValue(lines, QStringLiteral("Picture.MaxDigits"), maxDigits);
    AddValue(lines, QStringLiteral("Picture.Data"), QStringLiteral("{"));
    QString digits;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            digits += QStringLiteral("%1").arg(PixelValue(image.pixel(x, y)), maxDigits, 16, QLatin1Char('0')).toUpper();
            // Checked after a whole pixel, so a number is never split between lines, which the
            // reader depends on. Six digits give lines of 10 pixels, eight digits lines of 7.
            // Lines do not follow the image rows.
            if (digits.size() > 55) {
                lines << QStringLiteral("    ") + digits;
                digits.clear();
            }
        }
    }
    if (!digits.isEmpty())
        lines << QStringLiteral("    ") + digits;
    lines << QStringLiteral("        }");
}

// Moves index past the lines it uses, so the caller goes on behind them. With a null image it
// decodes nothing but still skips to the closing brace.
void TSDImage::ReadPictureData(const QStringList &lines, int &index, QImage &image, int maxDigits) const
{
    const qint64 total = image.isNull() ? 0 : qint64(image.width()) * image.height();
    qint64 count = 0;
    // At least 1, or the loop below would not advance.
    const int d = qMax(1, maxDigits);
    while (index < lines.size()) {
        QString line = lines[index++].trimmed();
        const qsizetype brace = line.indexOf(QLatin1Char('}'));
        if (brace >= 0)
            line.truncate(brace);
        // Digits left over at the end of a line that do not make a full number are ignored, as are
        // numbers beyond the last pixel.
        for (qsizetype at = 0; at + d <= line.size() && count < total; at += d, ++count) {
            const quint32 v = quint32(PropertyValueText::HexToInt(line.mid(at, d)));
            // Pixels run row by row: at width 3, number 7 lands at x 1, y 2.
            image.setPixel(int(count % image.width()), int(count / image.width()), PixelOf(v));
        }
        if (brace >= 0 || (total > 0 && count >= total))
            break;
    }
}

void TSDImage::LoadFromStrings(const QStringList &lines, int &index)
{
    TItemPropertyReader reader(lines, index);
    bool bitmap = false;
    bool pictureRead = false;
    TBitmapAttributes attrs;
    bool empty = true;
    int width = 0;
    int height = 0;
    int maxDigits = 8;
    QImage image;
    QString name, value;
    while (reader.Next(name, value)) {
        if (TItemPropertyReader::ReadItemCommon(name, value, *this)) {
        } else if (name == QLatin1String("MERGEFIELD")) {
            // Read without the hint: it shows once a merge field is set.
            m_mergeField = value;
        } else if (name == QLatin1String("PROPORTIONAL")) {
            SetProportional(PropertyValueText::TextToBool(value));
        } else if (name == QLatin1String("BITMAP.IGNOREPALETTE")) {
            // Any bitmap property marks the text as describing a picture, so the current one is
            // replaced below even if no pixel data follows.
            bitmap = true;
            attrs.IgnorePalette = PropertyValueText::TextToBool(value);
        } else if (name == QLatin1String("BITMAP.MONOCHROME")) {
            bitmap = true;
            attrs.Monochrome = PropertyValueText::TextToBool(value);
        } else if (name == QLatin1String("BITMAP.PIXELFORMAT")) {
            bitmap = true;
            attrs.PixelFormat = TItemPropertyReader::ToInt(value);
        } else if (name == QLatin1String("BITMAP.TRANSPARENT")) {
            bitmap = true;
            attrs.Transparent = PropertyValueText::TextToBool(value);
        } else if (name == QLatin1String("BITMAP.TRANSPARENTMODE")) {
            bitmap = true;
            attrs.TransparentMode = TItemPropertyReader::ToInt(value);
        } else if (name == QLatin1String("BITMAP.TRANSPARENTCOLOR")) {
            bitmap = true;
            attrs.TransparentColor = TItemPropertyReader::ToInt(value);
        } else if (name == QLatin1String("PICTURE.EMPTY")) {
            empty = PropertyValueText::TextToBool(value);
        } else if (name == QLatin1String("PICTURE.WIDTH")) {
            if (!empty)
                width = TItemPropertyReader::ToInt(value);
        } else if (name == QLatin1String("PICTURE.HEIGHT")) {
            if (!empty)
                height = TItemPropertyReader::ToInt(value);
        } else if (name == QLatin1String("PICTURE.MAXDIGITS")) {
            maxDigits = TItemPropertyReader::ToInt(value);
        } else if (name == QLatin1String("PICTURE.DATA")) {
            pictureRead = true;
            image = width > 0 && height > 0 ? QImage(width, height, QImage::Format_ARGB32) : QImage();
            // A new QImage has undefined content, so pixels that short data does not reach come
            // out opaque black.
            if (!image.isNull())
                image.fill(Qt::black);
            // The reader's own position is passed on, so that lines of pixel data are not read as
            // properties afterwards.
            ReadPictureData(lines, reader.Index(), image, maxDigits);
        } else {
            reader.ReadPosition(name, value);
        }
    }
    reader.ApplyPosition(*this);
    if (bitmap || pictureRead)
        SetPicture(TLayoutPicture::FromImage(image, attrs));
    // Taken in both cases, whether a picture was read or the earlier one was kept, so that the
    // next draw starts from what is displayed now.
    m_original = Picture();
}

void TSDImage::WriteFormText(const QString &name, QStringList &lines)
{
    using namespace ItemPropertyText;
    BeginForm(lines, name, QStringLiteral("TSDImage"), *this);
    // The data block is written blank whatever the picture is; form text does not carry the image.
    lines << QStringLiteral("  Picture.Data = {") << QStringLiteral("    ") << QStringLiteral("  }");
    AddBool(lines, QStringLiteral("Stretch"), Stretch());
    EndItem(lines);
}

bool TSDImage::ShowSetup(bool aReadOnly)
{
    return ShowSetup(aReadOnly, false);
}

bool TSDImage::ShowSetup(bool aReadOnly, bool actualSizeCheck)
{
    TfmBmpDesigner dialog(isVisible() ? window() : nullptr);
    dialog.SetReadOnly(aReadOnly);
    dialog.SetActualySize(actualSizeCheck);
    // The leading empty name lets the user choose no merge field.
    QStringList names{QString()};
    if (Section())
        names += Section()->ImageFieldNames();
    dialog.SetMergeFields(names);
    dialog.SetMergeField(m_mergeField);
    ItemSetupPosition::Fill(*this, dialog.Dimensions());
    dialog.SetPicture(Picture());
    dialog.SetProportional(Proportional());
    if (!dialog.Execute())
        return false;
    const TItemDimensionBlock &dims = dialog.Dimensions();
    int width = 0, height = 0;
    // The size comes either from the picture chosen in the dialog or from the dimensions entered
    // there; it is not taken from the item.
    if (dialog.ActualySize()) {
        width = dialog.Picture().Width();
        height = dialog.Picture().Height();
    } else {
        width = ItemSetupPosition::WidthPixels(dims);
        height = ItemSetupPosition::HeightPixels(dims);
    }
    // The percentage applies to either source: a 320 by 200 picture at 50 percent gives 160 by
    // 100.
    if (dialog.StretchChecked()) {
        width = LayoutUnits::RoundPix(width * dialog.StretchPercent() / 100.0);
        height = LayoutUnits::RoundPix(height * dialog.StretchPercent() / 100.0);
    }
    // Comes before the size is set, so that the width and height worked out above are the ones
    // that stay.
    ItemSetupPosition::Read(*this, dims, false);
    SetWidth(width);
    SetHeight(height);
    SetPicture(dialog.Picture());
    SetMergeField(dialog.MergeField());
    SetProportional(dialog.Proportional());
    // Without this the next draw would bring back the picture from before the dialog.
    m_original = Picture();
    ItemSetupPosition::Realign(*this);
    return true;
}
