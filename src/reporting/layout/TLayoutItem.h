#pragma once

#include "reporting/layout/LayoutTypes.h"

#include <QString>
#include <QStringList>

class ILayoutSection;
class QPainter;
class QWidget;

// What every free-positioned item of a layout has and does, whatever widget
// it is: position in screen pixels (relative to the section's visible
// corner), page alignment, its place in the layout, and the operations the
// designer and the layout stream call by kind.
class TLayoutItem
{
public:
    TLayoutItem(QWidget *self, ILayoutSection *section);
    virtual ~TLayoutItem();
    TLayoutItem(const TLayoutItem &) = delete;
    TLayoutItem &operator=(const TLayoutItem &) = delete;

    virtual TChildControl Kind() const = 0;

    QWidget *Widget() const { return m_self; }
    ILayoutSection *Section() const { return m_section; }
    void SetSection(ILayoutSection *section) { m_section = section; }

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    void SetBounds(int left, int top, int width, int height);

    TPageAlign PageAlign() const { return m_pageAlign; }
    void SetPageAlign(TPageAlign value) { m_pageAlign = value; }
    // The item's place in the layout, kept for the stream; -1 when not placed.
    int IndexNo() const { return m_indexNo; }
    void SetIndexNo(int value) { m_indexNo = value; }
    int Tag() const { return m_tag; }
    void SetTag(int value) { m_tag = value; }

    // Applies PageAlign for a page of pageWidthInch.
    virtual void RealignToPage(double pageWidthInch);

    // Appends the item's property text; the offsets make positions within the
    // whole layout (the designer passes its scroll positions).
    virtual void SaveToStrings(QStringList &lines, int xOffset, int yOffset) = 0;
    // Reads property lines from index (the line after the header) and moves
    // index past the item's "end" line, or onto the next item's header.
    // Raises EConvertError for a malformed number.
    virtual void LoadFromStrings(const QStringList &lines, int &index) = 0;
    // Appends the item as form-definition text (the designer's clipboard copy).
    virtual void WriteFormText(const QString &name, QStringList &lines) = 0;
    // Draws the item onto any canvas; offsets in inches.
    virtual void DrawToCanvas(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset) = 0;
    // Opens the item's property dialog; true when confirmed and applied.
    virtual bool ShowSetup(bool aReadOnly) = 0;
    virtual QString GetPlainText() const { return {}; }
    virtual QString GetPlainMergeText() { return {}; }
    // Every kind answers the move cursor.
    Qt::CursorShape GetCursor() const { return Qt::SizeAllCursor; }

protected:
    // Device coordinates of a screen-pixel value on a canvas of pixPerIn.
    static int DeviceX(double v, int pixPerInX, double leftOffset);
    static int DeviceY(double v, int pixPerInY, double topOffset);
    int HorzScroll() const;
    int VertScroll() const;

private:
    QWidget *m_self;
    ILayoutSection *m_section;
    TPageAlign m_pageAlign = TPageAlign::paNone;
    int m_indexNo = -1;
    int m_tag = 0;
};
