#pragma once
// Where a business window stands on the screen: shown the first time without a place of
// its own it opens over the main window (or its owner), never in the screen's corner; one
// whose saved placement was read keeps where and how large the user left it however it
// goes (Cancel, close box, program exit); and every placement stays inside the work area
// of a screen, title bar reachable.

#include <QObject>
#include <QPoint>
#include <QString>

class QWidget;

class TWindowPlacement : public QObject
{
    Q_OBJECT

public:
    // Watches Window from now on (the watcher belongs to it).
    static void Watch(QWidget *Window);
    // The name Window's placement is kept under; it is saved whenever the window goes.
    static void SetKey(QWidget *Window, const QString &Key);
    // Centres Form over Over (when that is shown), inside the work area.
    static void PlaceOver(QWidget *Form, const QWidget *Over);
    // Moves Form to Pos inside the work area of the screen there (the primary one for a
    // place on no screen), made smaller when it would not fit.
    static void KeepOnScreen(QWidget *Form, QPoint Pos);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    explicit TWindowPlacement(QWidget *Window);
    QString m_key;
    bool m_shown = false;
};
