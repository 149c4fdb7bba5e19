#pragma once

#include "reporting/layout/LayoutTypes.h"

#include <QList>
#include <QWidget>

// The inch or centimeter ruler a host form places above or beside a layout
// designer. StartAt is the layout position at the ruler's start, in the
// ruler's unit; StartAtPix the same in screen pixels, kept in step.
class TSectionRuler : public QWidget
{
    Q_OBJECT
public:
    // One tick: its position along the ruler, its length from the ruler's
    // far edge, and the unit number written beside it (-1 for none).
    struct TTick
    {
        int Pos = 0;
        int Length = 0;
        int Number = -1;
    };

    explicit TSectionRuler(QWidget *parent = nullptr);

    TSecRulerType RulerType() const { return m_rulerType; }
    void SetRulerType(TSecRulerType value);
    TScaleType ScaleType() const { return m_scaleType; }
    void SetScaleType(TScaleType value);
    bool ShowNumerics() const { return m_showNumerics; }
    void SetShowNumerics(bool value);
    double StartAt() const { return m_startAt; }
    void SetStartAt(double value);
    int StartAtPix() const { return m_startAtPix; }
    void SetStartAtPix(int value);
    TColor Color() const { return m_color; }
    void SetColor(TColor value);
    int PartsPerUnit() const { return m_partsPerUnit; }

    // The ticks the ruler draws at its current size, in drawing order.
    QList<TTick> Ticks() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int AxisPixelsPerInch() const;

    TSecRulerType m_rulerType = TSecRulerType::rtHorizontal;
    TScaleType m_scaleType = TScaleType::stInches;
    bool m_showNumerics = true;
    double m_startAt = 0;
    int m_startAtPix = 0;
    TColor m_color = LayoutColors::clWhite;
    int m_partsPerUnit = 16;
    int m_pixelsPerInchX;
    int m_pixelsPerInchY;
};
