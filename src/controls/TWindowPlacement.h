#pragma once
// Where a business window stands on the screen: shown the first time without a place of
// its own it opens over the main window (or its owner), never in the screen's corner; and
// every placement stays inside the work area of a screen, title bar reachable; a second
// window of a kind cascades from the first, inside the work area. The
// placement itself is saved with the window's OK, as before; Cancel keeps the earlier one.

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

class QWidget;

class TWindowPlacement : public QObject
{
    Q_OBJECT

public:
    // Watches Window from now on (the watcher belongs to it).
    static void Watch(QWidget *Window);
    // Centres Form over Over (when that is shown), inside the work area.
    static void PlaceOver(QWidget *Form, const QWidget *Over);
    // Moves Form to Pos inside the work area of the screen there (the primary one for a
    // place on no screen), made smaller when it would not fit.
    static void KeepOnScreen(QWidget *Form, QPoint Pos);
    // The room a laptop's 1366x768 screen leaves under a window manager's title bar and
    // beside a desktop panel: the most a window's contents grow it to by themselves.
    static constexpr QSize LaptopRoom() { return QSize(1366 - 8, 768 - 72); }
    // Moves Form off another shown window of its class at the same place: one title bar down
    // and right, starting again at the work area's top left when it would leave the area.
    static void Cascade(QWidget *Form);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    explicit TWindowPlacement(QWidget *Window);
};
