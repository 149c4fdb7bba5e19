#pragma once

#include "reporting/layout/LayoutTypes.h"

#include <QByteArray>
#include <QImage>

class QPainter;
class QRect;

// How a bitmap described in the legacy layout text was made; kept so that
// text read is written back the same.
struct TBitmapAttributes
{
    bool IgnorePalette = false;
    bool Monochrome = false;
    bool Transparent = false;
    int PixelFormat = 0; // pfDevice 0 ... pf32bit 7, pfCustom 8
    int TransparentMode = 0; // tmAuto 0, tmFixed 1
    TColor TransparentColor = LayoutColors::clDefault;
};

// A picture of a layout: the bytes it was loaded from and their kind, and the
// image Qt's decoders make of them. A kind without a decoder here (metafiles)
// keeps its bytes unchanged, takes its size from its header and draws as an
// empty frame.
class TLayoutPicture
{
public:
    TLayoutPicture() = default;

    // The kind told by the content; itUnknown with no bytes kept when nothing
    // here knows it. Raises Exception when a known kind cannot be decoded.
    static TLayoutPicture FromBytes(const QByteArray &bytes);
    // The bytes as the kind a layout stream names. Raises Exception when they
    // cannot be read as that kind.
    static TLayoutPicture FromBytes(const QByteArray &bytes, TImageType type);
    // A bitmap made of image (its bytes a BMP file).
    static TLayoutPicture FromImage(const QImage &image, const TBitmapAttributes &attributes = {});

    // Raises Exception with the reason when the file cannot be read or is not a picture.
    void LoadFromFile(const QString &fileName);
    // Writes the bytes as loaded, in their own format. Raises Exception.
    void SaveToFile(const QString &fileName) const;

    TImageType Type() const { return m_type; }
    const QByteArray &Data() const { return m_data; }
    const QImage &Image() const { return m_image; }
    const TBitmapAttributes &BitmapAttributes() const { return m_attributes; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // No picture, or one of no width or height.
    bool IsEmpty() const { return m_type == TImageType::itUnknown || m_width <= 0 || m_height <= 0; }
    void Clear() { *this = TLayoutPicture(); }
    // A usual file extension of the kind ("bmp", "emf", ...), empty for none.
    QString DefaultExtension() const;

    // Stretched into target; a picture without a decoded image draws a frame.
    void Draw(QPainter &painter, const QRect &target) const;

    bool operator==(const TLayoutPicture &other) const { return m_type == other.m_type && m_data == other.m_data; }

private:
    void ReadMetafileSize();

    TImageType m_type = TImageType::itUnknown;
    QByteArray m_data;
    QImage m_image;
    TBitmapAttributes m_attributes;
    int m_width = 0;
    int m_height = 0;
};
