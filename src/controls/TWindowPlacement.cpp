#include "controls/TWindowPlacement.h"

#include "controls/TKDVWindowList.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace
{
QRect WorkArea(QWidget *Form, const QPoint &At)
{
    QScreen *s = QGuiApplication::screenAt(At);
    if (!s)
        s = QGuiApplication::primaryScreen();
    if (!s)
        s = Form->screen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}
} // namespace

TWindowPlacement::TWindowPlacement(QWidget *Window) : QObject(Window) {}

void TWindowPlacement::Watch(QWidget *Window)
{
    if (Window->findChild<TWindowPlacement *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    Window->installEventFilter(new TWindowPlacement(Window));
}

void TWindowPlacement::KeepOnScreen(QWidget *Form, QPoint Pos)
{
    const QRect area = WorkArea(Form, Pos);
    // Pos is where the frame goes; the frame's title bar and borders need room too.
    const QSize frame = Form->frameGeometry().size() - Form->size();
    if (!Form->isMaximized()) {
        const QSize fits = Form->size().boundedTo(area.size() - frame).expandedTo(Form->minimumSize());
        if (fits != Form->size())
            Form->resize(fits);
    }
    const QSize outer = Form->size() + frame;
    const int bottom = area.y() + area.height();
    const int right = area.x() + area.width();
    if (Pos.y() + outer.height() > bottom)
        Pos.setY(bottom - outer.height());
    if (Pos.x() + outer.width() > right)
        Pos.setX(right - outer.width());
    Pos.setY(qMax(area.y(), Pos.y()));
    Pos.setX(qMax(area.x(), Pos.x()));
    Form->move(Pos);
}

void TWindowPlacement::PlaceOver(QWidget *Form, const QWidget *Over)
{
    if (!Over || !Over->isVisible() || Over == Form)
        return;
    const QPoint centre = Over->frameGeometry().center();
    const QSize outer = Form->frameGeometry().size();
    KeepOnScreen(Form, centre - QPoint(outer.width() / 2, outer.height() / 2));
}

void TWindowPlacement::Cascade(QWidget *Form)
{
    // Another window of the same kind already there: this one steps down and right by a
    // title bar, back to the work area's top left corner when it would leave the area.
    const int step = qMax(20, Form->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, Form));
    const QRect area = WorkArea(Form, Form->frameGeometry().center());
    const QSize outer = Form->frameGeometry().size();
    const auto taken = [Form](const QPoint &At) {
        for (QWidget *other : QApplication::topLevelWidgets())
            if (other != Form && other->isVisible() && other->metaObject() == Form->metaObject() &&
                (other->frameGeometry().topLeft() - At).manhattanLength() < 4)
                return true;
        return false;
    };
    QPoint at = Form->frameGeometry().topLeft();
    for (int tries = 0; tries < 32 && taken(at); ++tries) {
        at += QPoint(step, step);
        if (at.y() + outer.height() > area.bottom() + 1 || at.x() + outer.width() > area.right() + 1)
            at = area.topLeft() + QPoint(tries % 4 * step, 0);
    }
    KeepOnScreen(Form, at);
}

bool TWindowPlacement::eventFilter(QObject *Watched, QEvent *Event)
{
    auto *w = qobject_cast<QWidget *>(Watched);
    if (!w || !w->isWindow() || Event->spontaneous())
        return false;
    if (Event->type() == QEvent::Show) {
        // Not placed by anyone yet (a dialog's own centring does not count): over the main
        // window. A saved placement, read when the window shows, still wins.
        if (!w->testAttribute(Qt::WA_Moved)) {
            QWidget *parent = w->parentWidget();
            PlaceOver(w, parent ? parent->window() : TKDVWindowList::Instance().MainWindow());
        }
        Cascade(w);
    }
    return false;
}
