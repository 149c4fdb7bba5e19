#pragma once

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

// The string grid that grid and list-view items show at design time: columns
// with widths, rows of cells, a fixed heading row, and a caption naming the
// table the report prints there.
class TLayoutStringGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TLayoutStringGrid(QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    int ColCount() const { return int(m_colWidths.size()); }
    // Any count from 0; new columns take the default width.
    void SetColCount(int count);
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int count);
    int FixedCols() const { return m_fixedCols; }
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int value);
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
    bool ColSizing() const { return m_colSizing; }
    void SetColSizing(bool value) { m_colSizing = value; }
    // The order the item had among its form's controls; kept and stored.
    int TabOrder() const { return m_tabOrder; }
    void SetTabOrder(int value) { m_tabOrder = value; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // The caption between brackets, grey, in the middle.
    virtual void DrawDesignCaption(QPainter &painter);

private:
    QString m_caption;
    QList<int> m_colWidths;
    QHash<qint64, QString> m_cells;
    int m_rowCount = 2;
    int m_fixedCols = 0;
    int m_defaultRowHeight = 18;
    int m_tabOrder = -1;
    bool m_colSizing = true;
};
