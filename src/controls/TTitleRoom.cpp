#include "controls/TTitleRoom.h"

#include "controls/TWindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>

namespace
{
// The title bar's icon, its buttons and margins, as the common window managers draw them.
constexpr int kTitleBarChrome = 160;
} // namespace

TTitleRoom::TTitleRoom(QObject *Parent) : QObject(Parent) {}

void TTitleRoom::Install()
{
    if (!qApp || qApp->findChild<TTitleRoom *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new TTitleRoom(qApp));
}

int TTitleRoom::TitleWidth(const QWidget *Window)
{
    QString title = Window->windowTitle();
    title.remove(QStringLiteral("[*]"));
    // The system names the program after a title that does not end in it.
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !title.endsWith(program))
        title += QStringLiteral(" \u2014 ") + program;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int wanted = QFontMetrics(font).horizontalAdvance(title) + kTitleBarChrome;
    const QScreen *screen = Window->screen() ? Window->screen() : QGuiApplication::primaryScreen();
    return screen ? qMin(wanted, screen->availableGeometry().width()) : wanted;
}

void TTitleRoom::Fit(QWidget *Window)
{
    const int wanted = TitleWidth(Window);
    const int frame = Window->frameGeometry().width() - Window->width();
    const int width = wanted - frame;
    if (Window->width() >= width || (Window->maximumWidth() < width && !qobject_cast<QMessageBox *>(Window)))
        return;
    const QPoint centre = Window->frameGeometry().center();
    if (auto *box = qobject_cast<QMessageBox *>(Window)) {
        // A message box sizes itself to its layout whenever the layout changes: the title's
        // room goes into the layout, as a strut across it, and the box sizes itself again.
        auto *grid = qobject_cast<QGridLayout *>(box->layout());
        if (!grid)
            return;
        const QMargins margins = grid->contentsMargins();
        grid->addItem(new QSpacerItem(width - margins.left() - margins.right(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
        grid->invalidate();
        QEvent relayout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(box, &relayout);
    } else {
        Window->resize(width, Window->height());
    }
    const QSize outer = Window->frameGeometry().size();
    TWindowPlacement::KeepOnScreen(Window, centre - QPoint(outer.width() / 2, outer.height() / 2));
}

bool TTitleRoom::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::Show || !Watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(Watched);
    if (!w->isWindow() || !qobject_cast<QDialog *>(w))
        return false;
    // After the window's own sizing on show (a message box's comes after this event).
    QTimer::singleShot(0, w, [window = QPointer<QWidget>(w)] {
        if (window && window->isVisible())
            Fit(window);
    });
    return false;
}
