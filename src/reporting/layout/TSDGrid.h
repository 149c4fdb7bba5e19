#pragma once

#include "reporting/layout/TLayoutItem.h"
#include "reporting/layout/TLayoutStringGrid.h"

// A placeholder marking where the report prints the rows of a named grid
// (its caption) and carrying that grid's settings.
class TSDGrid : public TLayoutStringGrid, public TLayoutItem
{
    Q_OBJECT
public:
    explicit TSDGrid(ILayoutSection *section = nullptr, QWidget *parent = nullptr);

    TChildControl Kind() const override { return TChildControl::ctGrid; }

    // Stored and restored only.
    QString AvailFields() const { return m_availFields; }
    void SetAvailFields(const QString &value) { m_availFields = value; }
    QString Fields() const { return m_fields; }
    // Also writes the ";"-separated names into the heading row.
    void SetFields(const QString &value);
    // Greatest number of rows to print, 0 for all; a negative value is stored as 0.
    int MaxRows() const { return m_maxRows; }
    void SetMaxRows(int value) { m_maxRows = qMax(0, value); }

    void SaveToStrings(QStringList &lines, int xOffset, int yOffset) override;
    void LoadFromStrings(const QStringList &lines, int &index) override;
    void WriteFormText(const QString &name, QStringList &lines) override;
    void DrawToCanvas(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset) override;
    bool ShowSetup(bool aReadOnly) override;
    bool ShowSetup(bool aReadOnly, bool aGridNameReadOnly);

    // The white box with a black frame that grids and list views leave on a canvas.
    static void DrawPlaceholder(const TLayoutItem &item, QPainter &canvas, int pixPerInX, int pixPerInY,
        double leftOffset, double topOffset);

private:
    QString m_availFields;
    QString m_fields;
    int m_maxRows = 0;
};
