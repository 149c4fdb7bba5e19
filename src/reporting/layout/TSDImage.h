#pragma once

#include "reporting/layout/TEnhancedImage.h"
#include "reporting/layout/TLayoutItem.h"

#include <functional>

class TfmBmpDesigner;

// Receives a picture item's picture when the layout is drawn through the
// report's render engine; box in screen pixels, offsets in inches.
using TSDImageDrawMethod = std::function<void(
    const TLayoutPicture &Picture, int Left, int Top, int Width, int Height, double LeftOffset, double TopOffset)>;

// A picture of a layout. With a merge field the section may replace the
// designed picture at print time; every draw starts from the designed
// (original) picture again.
class TSDImage : public TEnhancedImage, public TLayoutItem
{
    Q_OBJECT
public:
    explicit TSDImage(ILayoutSection *section = nullptr, QWidget *parent = nullptr);

    TChildControl Kind() const override { return TChildControl::ctGraphic; }

    QString MergeField() const { return m_mergeField; }
    // A name shows "«name»" as the hint; an empty one shows none.
    void SetMergeField(const QString &name);
    const TLayoutPicture &OriginalPicture() const { return m_original; }
    // The picture and the designed picture both.
    void SetDesignedPicture(const TLayoutPicture &picture);
    const TSDImageDrawMethod &OnDraw() const { return m_onDraw; }
    void SetOnDraw(TSDImageDrawMethod handler) { m_onDraw = std::move(handler); }

    // Back to the designed picture, then the section's image for the merge field.
    virtual void ApplyMergeImage();
    // The box the picture is drawn into (screen pixels); false when there is
    // no picture to draw.
    bool PrepareDraw(int &bfLeft, int &bfTop, int &bfWidth, int &bfHeight, double leftOffset, double topOffset);

    void SaveToStrings(QStringList &lines, int xOffset, int yOffset) override;
    // With includePicture the picture follows as a block of pixels (legacy text).
    void SaveToStrings(QStringList &lines, int xOffset, int yOffset, bool includePicture);
    void LoadFromStrings(const QStringList &lines, int &index) override;
    void WriteFormText(const QString &name, QStringList &lines) override;
    void DrawToCanvas(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset) override;
    void DrawToEng(double leftOffset, double topOffset);
    bool ShowSetup(bool aReadOnly) override;
    // With actualSizeCheck the dialog starts with "Actual Size" checked.
    bool ShowSetup(bool aReadOnly, bool actualSizeCheck);

protected:
    void paintEvent(QPaintEvent *event) override;
    virtual void DrawDesignFrame(QPainter &painter);

private:
    void WritePictureBlock(QStringList &lines) const;
    void ReadPictureData(QStringList const &lines, int &index, QImage &image, int maxDigits) const;

    TLayoutPicture m_original;
    QString m_mergeField;
    TSDImageDrawMethod m_onDraw;
};
