#pragma once

#include "reporting/layout/LayoutTypes.h"

#include <QObject>

class QButtonGroup;
class QGridLayout;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QWidget;
class TDecimalEdit;

// The position block every item property dialog shows: the unit switch,
// left, top, width and height in that unit, the page alignment and the hidden
// tag. The four values are kept in inches; the edits show them in the unit.
class TItemDimensionBlock : public QObject
{
    Q_OBJECT
public:
    // Builds the controls into layout (owned by dialog).
    TItemDimensionBlock(QWidget *dialog, QGridLayout *layout);

    // Select the unit, store the values (given in that unit) and show them.
    void SetDimAsIn(double l, double t, double w, double h);
    void SetDimAsCm(double l, double t, double w, double h);
    // The edits' current values in inches or centimeters. Raise Exception
    // when an edit holds no number.
    double LeftAsIn() const;
    double TopAsIn() const;
    double WidthAsIn() const;
    double HeightAsIn() const;
    double LeftAsCm() const { return LeftAsIn() * 2.54; }
    double TopAsCm() const { return TopAsIn() * 2.54; }
    double WidthAsCm() const { return WidthAsIn() * 2.54; }
    double HeightAsCm() const { return HeightAsIn() * 2.54; }
    bool InInches() const;
    TPageAlign PageAlign() const;
    void SetPageAlign(TPageAlign value);
    int CompTag() const;
    void SetCompTag(int value);
    // Edits read-only in the button-face colour; unit and alignment disabled.
    void SetReadOnly(bool value);
    bool ReadOnly() const { return m_readOnly; }

    QGroupBox *rgScale = nullptr;
    QRadioButton *rbInches = nullptr;
    QRadioButton *rbCm = nullptr;
    TDecimalEdit *edLeft = nullptr;
    TDecimalEdit *edTop = nullptr;
    TDecimalEdit *edWidth = nullptr;
    TDecimalEdit *edHeight = nullptr;
    QLabel *lbLeftScale = nullptr;
    QLabel *lbTopScale = nullptr;
    QLabel *lbWidthScale = nullptr;
    QLabel *lbHeightScale = nullptr;
    QGroupBox *gbConAlign = nullptr;
    QSpinBox *edTag = nullptr;
    QLabel *lbTag = nullptr;

private slots:
    void rgScaleClick();

private:
    void Relabel();
    void ShowValues();
    double AsIn(const TDecimalEdit *edit) const;

    QButtonGroup *m_scaleGroup = nullptr;
    QButtonGroup *m_alignGroup = nullptr;
    double m_inches[4] = {0, 0, 0, 0};
    bool m_readOnly = false;
};
