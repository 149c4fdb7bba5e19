#pragma once

#include "reporting/layout/LayoutTypes.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class TItemDimensionBlock;
class TSDShape;

// "Shape Designer": the property dialog of shape items. The sample shape
// carries the values: the item copies its shape, pen and brush into it and
// back on OK.
class TfmShapeDesigner : public QDialog
{
    Q_OBJECT
public:
    explicit TfmShapeDesigner(QWidget *owner = nullptr);

    TItemDimensionBlock &Dimensions() const { return *m_dims; }
    TSDShape &Sample() const { return *sSample; }
    // Only the position block: the shape controls stay usable.
    void SetReadOnly(bool value);
    bool Execute();

    // The controls take the sample's values.
    void UpdateSampleSettings();
    // The sample takes the controls' values.
    void UpdateSampleShape();

    QComboBox *cbShape = nullptr;
    QComboBox *cbBrushColor = nullptr;
    QComboBox *cbBrushStyle = nullptr;
    QComboBox *cbPenColor = nullptr;
    QComboBox *cbPenStyle = nullptr;
    QSpinBox *sePenWidth = nullptr;
    QGroupBox *gbSample = nullptr;
    TSDShape *sSample = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    TItemDimensionBlock *m_dims = nullptr;
    bool m_updating = false;
};
