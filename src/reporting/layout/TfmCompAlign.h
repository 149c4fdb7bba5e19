#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QToolButton;

// The small floating "Align" palette of the layout designer: eight buttons
// for the alignment and spacing commands of the selection, which they run on
// the designer that owns the palette.
class TfmCompAlign : public QWidget
{
    Q_OBJECT
public:
    explicit TfmCompAlign(QWidget *owner);

    bool ReadOnly() const { return m_readOnly; }
    // Disables (true) or enables the eight buttons.
    void SetReadOnly(bool value);
    QToolButton *Button(const QString &name) const;
    QMenu *PopupMenu() const { return m_menu; }
    bool StayOnTop() const;
    bool ShowHints() const;

public slots:
    void btnLeftEdgesClick();
    void btnHorizCentersClick();
    void btnSpaceHorizClick();
    void btnRightEdgesClick();
    void btnTopsClick();
    void btnVertCentersClick();
    void btnSpaceVertClick();
    void btnBottomsClick();
    void StayOnTop1Click();
    void ShowHints1Click();
    void Hide1Click();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QToolButton *AddButton(const QString &name, int left, int top, const QString &hint, void (TfmCompAlign::*slot)());

    QList<QToolButton *> m_buttons;
    QMenu *m_menu;
    QAction *m_stayOnTop;
    QAction *m_showHints;
    bool m_readOnly = false;
};
