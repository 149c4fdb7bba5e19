#pragma once
// The mouse wheel over a combo, spin box or date edit that does not have the focus scrolls
// the window (or list) it stands in, never the control's value: a person scrolling a long
// page must not change a setting on the way. Installed once on the application.

#include <QObject>

class TWheelGuard : public QObject
{
    Q_OBJECT

public:
    static void Install();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    explicit TWheelGuard(QObject *Parent);
};
