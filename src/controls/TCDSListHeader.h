#pragma once

#include <QHeaderView>

class TCDSListView;

// The list view's header: each sorted column shows an arrow (up for
// ascending) and, when more than one level is in use, its level number.
class TCDSListHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit TCDSListHeader(TCDSListView &View);

    // Width that shows the caption of a section fully, arrow room included.
    int FitWidth(const QString &Caption) const;

protected:
    void paintSection(QPainter *Painter, const QRect &Rect, int LogicalIndex) const override;

private:
    TCDSListView &m_view;

    void CustomDrawHeader(QPainter *Painter, int Index, const QRect &Rect) const;
};
