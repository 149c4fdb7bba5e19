#pragma once

// Drives the program's windows as a person would: menu items triggered from the main
// window, modal dialogs answered while they run (they block the caller, so the answer is
// queued before the click that opens them), fields found by objectName and typed into,
// buttons clicked. Failures come back as text, so a step can say what it met.

#include "controls/TBaseEdit.h"

#include <QAbstractButton>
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

// Types Text into an edit as keys, replacing what it held; a validated edit then checks it
// as on leaving the field.
inline void Type(QWidget *W, const QString &Name, const QString &Text)
{
    auto *e = Find<QLineEdit>(W, Name);
    if (!e->isEnabled() || e->isReadOnly())
        throw EDriveFailure(("cannot type into " + Name + " of " + Describe(W)).toStdString());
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
    int index = -1;
    for (int i = 0; i < c->count() && index < 0; ++i)
        if (c->itemText(i).startsWith(Text, Qt::CaseInsensitive))
            index = i;
    // Lists that show a number before the name ("1 Main Office").
    for (int i = 0; i < c->count() && index < 0; ++i)
        if (c->itemText(i).contains(Text, Qt::CaseInsensitive))
            index = i;
    if (index < 0) {
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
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

// Lets events run until Condition holds; false when it never did.
inline bool WaitUntil(const std::function<bool()> &Condition, int Milliseconds = 30000)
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
        throw EDriveFailure(("no window " + Name + " opened").toStdString());
    return w;
}

// Answers the modal dialogs that the next action opens, in order: each handler runs once
// on the modal window matching its name as soon as it is up. Failures, and modal windows
// nobody expected (message boxes, say), are collected; an unexpected window is closed so
// the run goes on.
class TModalScript : public QObject
{
public:
    using THandler = std::function<void(QWidget *)>;

    TModalScript()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
    }
    ~TModalScript() override { m_timer.stop(); }

    // Expects a modal window named Name; Handler fills it and closes it.
    TModalScript &Then(const QString &Name, THandler Handler)
    {
        m_steps.append({Name, std::move(Handler)});
        m_timer.start();
        return *this;
    }
    // A modal window that may or may not come (a question asked once, say); Handler answers
    // it each time it shows.
    TModalScript &Whenever(const QString &Name, THandler Handler)
    {
        m_optional.append({Name, std::move(Handler)});
        m_timer.start();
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
    // Every message box is answered with Button and recorded, wherever it comes.
    void AnswerMessagesWith(const QString &Button) { m_messageAnswer = Button; }

    bool Done() const { return m_steps.isEmpty(); }
    QStringList Failures;
    QStringList Messages;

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

    void Poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == m_busy)
            return;
        if (!m_steps.isEmpty() && Matches(w, m_steps.first().Name)) {
            const TStep step = m_steps.takeFirst();
            m_busy = w;
            try {
                step.Handler(w);
            } catch (const std::exception &e) {
                Failures << QString::fromUtf8(e.what());
                if (w == QApplication::activeModalWidget())
                    ClickMessageButton(w, QStringLiteral("Cancel"));
            }
            m_busy = nullptr;
            return;
        }
        for (const TStep &optional : std::as_const(m_optional))
            if (Matches(w, optional.Name)) {
                m_busy = w;
                try {
                    optional.Handler(w);
                } catch (const std::exception &e) {
                    Failures << QString::fromUtf8(e.what());
                }
                m_busy = nullptr;
                return;
            }
        if (qobject_cast<QMessageBox *>(w) && !m_messageAnswer.isEmpty()) {
            Messages << TextOf(w);
            ClickMessageButton(w, m_messageAnswer);
            return;
        }
        // A window nobody expected: record it and close it.
        Failures << QStringLiteral("unexpected %1: %2").arg(Describe(w), TextOf(w));
        ClickMessageButton(w, QStringLiteral("OK"));
    }

    QList<TStep> m_steps;
    QList<TStep> m_optional;
    QTimer m_timer;
    QPointer<QWidget> m_busy;
    QString m_messageAnswer;
};
} // namespace ShellDriver
