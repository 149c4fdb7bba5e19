#pragma once

#include "reporting/layout/TLayoutItem.h"
#include "reporting/layout/TLayoutStringGrid.h"

class TListViewFieldsStrings;

// A placeholder marking where the report prints the rows of a table with the
// fields chosen for it; the caption names the table.
class TSDListViewFaux : public TLayoutStringGrid, public TLayoutItem
{
    Q_OBJECT
public:
    // Starts from a copy of the section's list-view field definitions.
    explicit TSDListViewFaux(ILayoutSection *section = nullptr, QWidget *parent = nullptr);
    ~TSDListViewFaux() override;

    TChildControl Kind() const override { return TChildControl::ctListView; }

    TListViewFieldsStrings &ListViewFields() const { return *m_fields; }
    int MaxRows() const { return m_maxRows; }
    void SetMaxRows(int value) { m_maxRows = qMax(0, value); }

    void SaveToStrings(QStringList &lines, int xOffset, int yOffset) override;
    // Raises Exception when the Widths line lists fewer widths than Fields names.
    void LoadFromStrings(const QStringList &lines, int &index) override;
    void WriteFormText(const QString &name, QStringList &lines) override;
    void DrawToCanvas(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset) override;
    bool ShowSetup(bool aReadOnly) override;
    bool ShowSetup(bool aReadOnly, bool aGridNameReadOnly);

private:
    TListViewFieldsStrings *m_fields; // owned (child object)
    int m_maxRows = 0;
};
