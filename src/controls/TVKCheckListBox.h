#pragma once
// The drop-down list of a TVKComboCheckList: one check box per item. Enter, Escape and Tab
// give the focus back to the edit; losing the focus closes the list.

#include <QtWidgets/QListWidget>

class TVKComboCheckList;

class TVKCheckListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit TVKCheckListBox(TVKComboCheckList* EditControl, QWidget* Parent = nullptr);

    TVKComboCheckList* EditControl = nullptr;
    bool MouseIsDown = false;
    int MouseDownX = 0;
    int MouseDownY = 0;

protected:
    bool event(QEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void focusOutEvent(QFocusEvent* E) override;
    void mouseMoveEvent(QMouseEvent* E) override;
    void mousePressEvent(QMouseEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;
};
