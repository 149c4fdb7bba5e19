#pragma once

// Drives the program's windows as a person would: menu items triggered from the main
// window, modal dialogs answered while they run (they block the caller, so the answer is
// queued before the click that opens them), fields found by objectName and typed into,
// buttons clicked. Failures come back as text, so a step can say what it met.

#include "controls/TBaseEdit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

namespace ShellDriver
{
// A step that could not be done as a person would do it.
struct EDriveFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

inline QString Describe(const QWidget *W)
{
    if (!W)
        return QStringLiteral("(none)");
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(W->metaObject()->className()), W->windowTitle(), W->objectName());
}

// The texts of a message box or any window's labels, to tell what it said.
inline QString TextOf(const QWidget *W)
{
    if (const auto *box = qobject_cast<const QMessageBox *>(W))
        return box->text();
    QStringList texts;
    for (const QLabel *l : W->findChildren<QLabel *>())
        if (l->isVisible() && !l->text().isEmpty())
            texts << l->text();
    return texts.join(QLatin1Char(' '));
}

inline bool Matches(const QWidget *W, const QString &Name)
{
    return W && (W->objectName() == Name || QString::fromLatin1(W->metaObject()->className()) == Name ||
                 W->windowTitle() == Name);
}

// The widget named Name (objectName) inside W; throws when there is none.
template <class T = QWidget>
T *Find(QWidget *W, const QString &Name)
{
    if (!W)
        throw EDriveFailure(("no window to find " + Name + " in").toStdString());
    T *c = W->findChild<T *>(Name);
    if (!c)
        throw EDriveFailure(("no " + Name + " in " + Describe(W)).toStdString());
    return c;
}

// Brings W's window to the front as a click into it does, so focus moves within it as
// it would for a person (a field left, a drop-down list closed).
inline void Activate(QWidget *W)
{
    QWidget *window = W->window();
    if (QApplication::activeWindow() == window)
        return;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, 2000))
        throw EDriveFailure(("cannot bring " + Describe(window) + " to the front").toStdString());
}

// Types Text into an edit as keys, replacing what it held; a validated edit then checks it
// as on leaving the field.
inline void Type(QWidget *W, const QString &Name, const QString &Text)
{
    auto *e = Find<QLineEdit>(W, Name);
    if (!e->isEnabled() || e->isReadOnly())
        throw EDriveFailure(("cannot type into " + Name + " of " + Describe(W)).toStdString());
    Activate(e);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, Text);
    if (auto *b = qobject_cast<TBaseEdit *>(e))
        if (!b->ValidateOnExit())
            throw EDriveFailure(("\"" + Text + "\" refused by " + Name).toStdString());
}

inline void TypePlain(QWidget *W, const QString &Name, const QString &Text)
{
    auto *e = Find<QPlainTextEdit>(W, Name);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, Text);
}

// Picks the entry of a combo box whose text starts with Text, else the first that holds it
// (letter case ignored), as a click in its list does.
inline void Choose(QWidget *W, const QString &Name, const QString &Text)
{
    auto *c = Find<QComboBox>(W, Name);
    // A greyed entry cannot be clicked.
    const auto pickable = [c](int I) {
        return (c->model()->flags(c->model()->index(I, c->modelColumn(), c->rootModelIndex())) &
                Qt::ItemIsEnabled) != 0;
    };
    int index = -1;
    for (int i = 0; i < c->count() && index < 0; ++i)
        if (pickable(i) && c->itemText(i).startsWith(Text, Qt::CaseInsensitive))
            index = i;
    // Lists that show a number before the name ("1 Main Office").
    for (int i = 0; i < c->count() && index < 0; ++i)
        if (pickable(i) && c->itemText(i).contains(Text, Qt::CaseInsensitive))
            index = i;
    if (index < 0) {
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            if (pickable(i))
                items << c->itemText(i);
        throw EDriveFailure(
            ("no \"" + Text + "\" in " + Name + " of " + Describe(W) + ": " + items.join(QStringLiteral(" | "))).toStdString());
    }
    c->setFocus();
    c->setCurrentIndex(index);
    Q_EMIT c->activated(index);
}

inline void Check(QWidget *W, const QString &Name, bool On)
{
    auto *b = Find<QAbstractButton>(W, Name);
    if (b->isChecked() != On)
        b->click();
}

// Clicks a button found by objectName, else by its caption without the '&' marks.
inline void Click(QWidget *W, const QString &NameOrCaption)
{
    QAbstractButton *b = W ? W->findChild<QAbstractButton *>(NameOrCaption) : nullptr;
    if (!b && W)
        for (QAbstractButton *c : W->findChildren<QAbstractButton *>())
            if (c->isVisible() && c->text().remove(QLatin1Char('&')).compare(NameOrCaption, Qt::CaseInsensitive) == 0)
                b = c;
    if (!b)
        throw EDriveFailure(("no button " + NameOrCaption + " in " + Describe(W)).toStdString());
    if (!b->isEnabled())
        throw EDriveFailure(("button " + NameOrCaption + " is disabled in " + Describe(W)).toStdString());
    b->click();
}

// The main window's menu item of that objectName, triggered as a click does; it must be
// shown and enabled, with every menu above it.
inline void TriggerMenu(QMainWindow &Main, const QString &ItemName)
{
    auto *a = Main.findChild<QAction *>(ItemName);
    if (!a)
        throw EDriveFailure(("no menu item " + ItemName).toStdString());
    if (!a->isVisible() || !a->isEnabled())
        throw EDriveFailure(("menu item " + ItemName + (a->isVisible() ? " is disabled" : " is hidden")).toStdString());
    for (QObject *p = a->parent(); p; p = p->parent())
        if (auto *m = qobject_cast<QMenu *>(p))
            if (!m->menuAction()->isVisible() || !m->menuAction()->isEnabled())
                throw EDriveFailure(("menu " + m->objectName() + " above " + ItemName + " is not available").toStdString());
    a->trigger();
}

// The tab of the main window's page control with that caption, selected as a click does.
inline QWidget *SelectTab(QMainWindow &Main, const QString &Caption)
{
    auto *pages = Main.findChild<QTabWidget *>();
    for (int i = 0; pages && i < pages->count(); ++i)
        if (pages->tabText(i) == Caption && pages->isTabVisible(i)) {
            pages->setCurrentIndex(i);
            return pages->widget(i);
        }
    throw EDriveFailure(("no visible tab " + Caption).toStdString());
}

// The visible top-level window matching Name (objectName, class name or caption); null
// when none is open.
inline QWidget *OpenWindow(const QString &Name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && Matches(w, Name))
            return w;
    return nullptr;
}

// What is on the screen now: the modal window and every visible top-level window, with
// their texts, to tell what a step met instead of what it waited for.
inline QString OnScreen()
{
    QStringList shown;
    if (QWidget *m = QApplication::activeModalWidget())
        shown << QStringLiteral("modal ") + Describe(m) + QStringLiteral(": ") + TextOf(m);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != QApplication::activeModalWidget() && !qobject_cast<QMenu *>(w))
            shown << Describe(w);
    return shown.join(QStringLiteral("; "));
}

// Lets events run until Condition holds; false when it never did. The program answers a
// click at once, so a few seconds are plenty even on a slow machine.
inline bool WaitUntil(const std::function<bool()> &Condition, int Milliseconds = 5000)
{
    QDeadlineTimer deadline(Milliseconds);
    while (!Condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

inline QWidget *WaitForWindow(const QString &Name)
{
    QWidget *w = nullptr;
    if (!WaitUntil([&] { return (w = OpenWindow(Name)) != nullptr; }))
        throw EDriveFailure(("no window " + Name + " opened; on screen: " + OnScreen()).toStdString());
    return w;
}

// Waits for a window to go after its OK; says what kept it open.
inline void WaitClosed(const QPointer<QWidget> &Window, const QString &What)
{
    if (!WaitUntil([&] { return !Window || !Window->isVisible(); }))
        throw EDriveFailure((What + " stayed open; on screen: " + OnScreen()).toStdString());
}

// Selects the row of a list whose text in Column starts with Text, else the first that
// holds it, as a click on it does.
inline void SelectRow(QWidget *W, const QString &Name, const QString &Text, int Column = 0)
{
    auto *list = Find<QAbstractItemView>(W, Name);
    QAbstractItemModel *m = list->model();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r)
        rows << m->index(r, Column).data().toString();
    int row = -1;
    for (int r = 0; r < rows.size() && row < 0; ++r)
        if (rows[r].startsWith(Text, Qt::CaseInsensitive))
            row = r;
    for (int r = 0; r < rows.size() && row < 0; ++r)
        if (rows[r].contains(Text, Qt::CaseInsensitive))
            row = r;
    if (row < 0)
        throw EDriveFailure(("no \"" + Text + "\" in " + Name + " of " + Describe(W) + ": " + rows.join(QStringLiteral(" | ")))
                                .toStdString());
    const QModelIndex at = m->index(row, Column);
    list->setFocus();
    list->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollTo(at);
}

// The column of a list headed Caption.
inline int ColumnOf(QWidget *W, const QString &Name, const QString &Caption)
{
    auto *list = Find<QAbstractItemView>(W, Name);
    QStringList captions;
    for (int c = 0; c < list->model()->columnCount(); ++c) {
        const QString text = list->model()->headerData(c, Qt::Horizontal).toString();
        if (text == Caption)
            return c;
        captions << text;
    }
    throw EDriveFailure(("no column " + Caption + " in " + Name + ": " + captions.join(QStringLiteral(" | "))).toStdString());
}

// The text of every row of a list in Column, to check what it shows.
inline QStringList RowTexts(QWidget *W, const QString &Name, int Column)
{
    auto *list = Find<QAbstractItemView>(W, Name);
    QStringList rows;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        rows << list->model()->index(r, Column).data().toString();
    return rows;
}

// Answers the modal dialogs that the next action opens, in order: each handler runs once
// on the modal window matching its name as soon as it is up. Failures, and modal windows
// nobody expected (message boxes, say), are collected; an unexpected window is closed so
// the run goes on.
class TModalScript : public QObject
{
public:
    using THandler = std::function<void(QWidget *)>;

    // Watches from the start: a modal window that comes while a step runs is answered or,
    // when nobody expects it, recorded and closed, so nothing waits on it.
    TModalScript()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    ~TModalScript() override { m_timer.stop(); }

    // Expects a modal window named Name; Handler fills it and closes it.
    TModalScript &Then(const QString &Name, THandler Handler)
    {
        m_steps.append({Name, std::move(Handler)});
        return *this;
    }
    // A modal window that may or may not come (a question asked once, say); Handler answers
    // it each time it shows.
    TModalScript &Whenever(const QString &Name, THandler Handler)
    {
        m_optional.append({Name, std::move(Handler)});
        return *this;
    }
    // A message box expected next: its text is recorded and the button clicked.
    TModalScript &ThenMessage(const QString &Button = QStringLiteral("OK"))
    {
        return Then(QStringLiteral("QMessageBox"), [this, Button](QWidget *W) {
            Messages << TextOf(W);
            ClickMessageButton(W, Button);
        });
    }
    // Every message box is answered with the first of Buttons it offers and recorded,
    // wherever it comes.
    void AnswerMessagesWith(const QStringList &Buttons) { m_messageAnswers = Buttons; }

    bool Done() const { return m_steps.isEmpty(); }
    QStringList Failures;
    QStringList Messages;

    static bool HasButton(QMessageBox *Box, const QString &Button)
    {
        for (QAbstractButton *b : Box->buttons())
            if (b->text().remove(QLatin1Char('&')).compare(Button, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    static void ClickMessageButton(QWidget *W, const QString &Button)
    {
        if (auto *box = qobject_cast<QMessageBox *>(W)) {
            for (QAbstractButton *b : box->buttons())
                if (b->text().remove(QLatin1Char('&')).compare(Button, Qt::CaseInsensitive) == 0) {
                    b->click();
                    return;
                }
            if (QAbstractButton *b = box->defaultButton() ? static_cast<QAbstractButton *>(box->defaultButton()) : box->buttons().value(0))
                b->click();
            return;
        }
        if (auto *d = qobject_cast<QDialog *>(W))
            d->reject();
    }

private:
    struct TStep
    {
        QString Name;
        THandler Handler;
    };

    // Finds what the modal window on top needs and does it from a posted call, not from the
    // timer: a handler that opens another modal window runs a nested event loop, in which
    // this timer keeps ticking only if its own call has returned.
    void Poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        m_busy.removeAll(QPointer<QWidget>());
        if (!w || !w->isVisible() || m_busy.contains(w))
            return;
        THandler handler;
        bool expected = false;
        if (!m_steps.isEmpty() && Matches(w, m_steps.first().Name)) {
            handler = m_steps.takeFirst().Handler;
            expected = true;
        } else {
            for (const TStep &optional : std::as_const(m_optional))
                if (Matches(w, optional.Name))
                    handler = optional.Handler;
        }
        if (!handler) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && !m_messageAnswers.isEmpty()) {
                QString answer = m_messageAnswers.first();
                for (const QString &b : std::as_const(m_messageAnswers))
                    if (HasButton(box, b)) {
                        answer = b;
                        break;
                    }
                handler = [this, answer](QWidget *W) {
                    Messages << TextOf(W);
                    ClickMessageButton(W, answer);
                };
            } else {
                // A window nobody expected: record it and close it.
                handler = [this](QWidget *W) {
                    Failures << QStringLiteral("unexpected %1: %2").arg(Describe(W), TextOf(W));
                    ClickMessageButton(W, QStringLiteral("OK"));
                };
            }
        }
        m_busy.append(w);
        QMetaObject::invokeMethod(
            this,
            [this, window = QPointer<QWidget>(w), handler, expected] {
                if (!window)
                    return;
                try {
                    handler(window);
                } catch (const std::exception &e) {
                    Failures << QString::fromUtf8(e.what());
                    if (expected && window && window == QApplication::activeModalWidget())
                        ClickMessageButton(window, QStringLiteral("Cancel"));
                }
                m_busy.removeAll(window);
            },
            Qt::QueuedConnection);
    }

    QList<TStep> m_steps;
    QList<TStep> m_optional;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_busy;
    QStringList m_messageAnswers;
};
} // namespace ShellDriver
