/*
 * A render engine for layout tests that draws nothing and writes down what it is asked to draw.
 * Fixed character width and line height make positions predictable without real fonts. Text is
 * stored with the current YPos and page number, and the query methods then search those records.
 * Initialize() starts the text records afresh, so read them before the engine is used again.
 */
#pragma once

#include "reporting/engines/TBaseRenderEngine.h"
#include "reporting/layout/TLayoutPicture.h"

#include <QRectF>
#include <QStringList>

#include <vector>

// An engine whose characters are all 0.1 inch wide and whose lines are
// LineHeight high, recording what is drawn.
class FixedWidthEngine : public TBaseRenderEngine
{
public:
    struct Out
    {
        QString text;
        double x, y;
        int page;
    };
    double LineHeight = 0.17;
    double Width = 8.5, Height = 11.0;
    bool Open = false;
    int Pages = 0; // pages started after the first
    std::vector<Out> Texts;
    std::vector<QRectF> Images;
    std::vector<QRectF> Boxes;

    double CalcTextHeight(const TItemFont *) override { return LineHeight; }
    double PageHeight() const override { return Height; }
    double PageWidth() const override { return Width; }
    bool Initialized() const override { return Open; }
    TItemFont Font() const override { return m_font; }
    // Width follows from length alone: "Smith" measures 0.5 inch.
    double MeasureTextWidth(const QString &Text) override { return 0.1 * Text.size(); }
    void TextOut(const QString &Text, double x) override { Texts.push_back({Text, x, YPos, Pages}); }
    void Initialize() override
    {
        TBaseRenderEngine::Initialize();
        Open = true;
        Pages = 0;
        Texts.clear();
    }
    void Finalize(bool) override { Open = false; }
    void NewPage() override
    {
        // A call while YPos is still 0 only moves to the top margin, so the first page keeps
        // number 0.
        if (YPos > 0)
            ++Pages;
        YPos = TopMargin;
    }
    // Lines share the list with rectangles and can be told apart by their zero height.
    void DrawLine(double x, double w, double y) override { Boxes.push_back(QRectF(x, y, w, 0)); }
    void DrawRectangle(bool, bool, double x, double y, double w, double h, TColor) override
    {
        Boxes.push_back(QRectF(x, y, w, h));
    }
    void DrawImage(const TLayoutPicture &, double l, double t, double r, double b) override
    {
        // The arguments are the corners, not a size: left 1 and right 3 give a width of 2.
        Images.push_back(QRectF(QPointF(l, t), QPointF(r, b)));
    }
    void DrawMetaFile(const QPicture &, double, double, double, double) override {}

    QStringList TextsOnPage(int page) const
    {
        QStringList out;
        for (const Out &o : Texts)
            if (o.page == page)
                out << o.text;
        return out;
    }
    bool Printed(const QString &text) const
    {
        for (const Out &o : Texts)
            if (o.text == text)
                return true;
        return false;
    }
};
