#pragma once
// The drop-down list of a lookup edit, with an optional preview panel beside it while it
// has the focus. Enter, Tab and Escape go back to the edit (Escape first drops the
// selection); leaving the list hands the selection to the edit. The list belongs to the
// edit's window, not to the edit: it is never deleted while one of its own handlers runs
// (deleteLater), and does nothing once its edit is gone.

#include <QtCore/QPointer>
#include <QtWidgets/QListWidget>

class QLabel;
class TVKBaseComboEdit;

class TVKBaseListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit TVKBaseListBox(TVKBaseComboEdit* EditControl, QWidget* Parent);

    QPointer<TVKBaseComboEdit> EditControl;
    bool MouseIsDown = false;
    int MouseDownX = 0;
    int MouseDownY = 0;
    bool ShowPreview = false;
    QLabel* Preview() const;

    virtual void SelectItem() = 0;
    void UpdatePreview();

protected:
    bool event(QEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void focusOutEvent(QFocusEvent* E) override;
    void mouseMoveEvent(QMouseEvent* E) override;
    void mousePressEvent(QMouseEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;

private:
    void ReturnToEdit();
    void PlacePreview();

    QPointer<QLabel> m_preview;
    int m_pressedRow = -1;
};
