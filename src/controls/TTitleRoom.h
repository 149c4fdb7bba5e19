#pragma once
// A dialog or message box as wide as its title bar's text: the window manager cuts a title
// too long for its window in the middle ("End Of P... ck Office"), and a message box sizes
// itself to its message only. Installed once on the application.

#include <QObject>

class QWidget;

class TTitleRoom : public QObject
{
    Q_OBJECT

public:
    static void Install();
    // The width Window needs for its whole title beside the title bar's icon and buttons,
    // at most the width of its screen's work area.
    static int TitleWidth(const QWidget *Window);
    // Widens Window (kept centred where it was, inside the work area) to TitleWidth.
    static void Fit(QWidget *Window);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    explicit TTitleRoom(QObject *Parent);
};
