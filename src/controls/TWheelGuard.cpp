#include "controls/TWheelGuard.h"

#include "controls/TBaseEdit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace
{
bool TakesWheel(const QWidget *W)
{
    return qobject_cast<const QComboBox *>(W) || qobject_cast<const QAbstractSpinBox *>(W) ||
           qobject_cast<const TBaseEdit *>(W);
}
} // namespace

TWheelGuard::TWheelGuard(QObject *Parent) : QObject(Parent) {}

void TWheelGuard::Install()
{
    if (!qApp || qApp->findChild<TWheelGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new TWheelGuard(qApp));
}

bool TWheelGuard::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::Wheel || !Watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(Watched);
    // The wheel reaches the control itself or the line edit inside an editable combo.
    QWidget *control = TakesWheel(w) ? w : (w->parentWidget() && TakesWheel(w->parentWidget()) ? w->parentWidget() : nullptr);
    if (!control || control->hasFocus())
        return false;
    // Not taken: the application hands the wheel on to the parent that scrolls.
    Event->ignore();
    return true;
}
