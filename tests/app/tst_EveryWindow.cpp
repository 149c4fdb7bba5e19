// Every window the main menu offers, opened by its menu item as a person would, on an agency
// that has one of everything in it, on a laptop screen of 1366x768. Each must open without an
// error box, fit the screen, show its captions as words (no "%Name%" placeholders, no "&"
// where an underline belongs) and give its fields, lists and column headings the room their
// contents ask for. The windows come from the menu table, so a new item is covered as it is
// added. Each is then handled as a person's hands do: opened a second time (it lies on the
// screen too), its look-ups typed into and their lists left with Tab, Enter and a click, the
// wheel turned over its combos and spin boxes without the focus (nothing changes).

#include "app/MainMenuTable.h"
#include "app/TVeskoApplication.h"
#include "controls/ControlErrors.h"
#include "controls/TBaseEdit.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TFmBaseAddModifyCDSDlg.h"
#include "controls/TVKBaseComboEdit.h"
#include "controls/TVKCustomEdit.h"
#include "controls/TVKGLNoEdit.h"
#include "controls/TVKListBox.h"
#include "database/schema/EmbeddedDatabase.h"
#include "foundation/sql/SqlLogSink.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "support/NewAgencySteps.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QWheelEvent>

using namespace ShellDriver;

namespace
{
const QSize kScreen(1366, 768);
// A window manager's title bar and a desktop panel, drawn by no offscreen screen.
constexpr int kTitleAndPanel = 72;

QTemporaryDir &Home()
{
    static QTemporaryDir dir;
    return dir;
}

bool Shows(const QWidget *W)
{
    return W->isVisible() && W->width() > 0 && W->height() > 0;
}

// The name of a control in a fault: its objectName, else its class and caption nearby.
QString Named(const QWidget *W)
{
    if (!W->objectName().isEmpty())
        return W->objectName();
    return QString::fromLatin1(W->metaObject()->className());
}

// What a window shows wrong on the screen it is on; empty when nothing.
class TWindowCheck
{
public:
    QStringList Faults;

    // Pages: the pages of its tabs are looked at too.
    void Window(QWidget *W, bool Pages = true)
    {
        const QString title = W->windowTitle();
        Text(QStringLiteral("title"), title, false);
        // The system adds the program's name to a title that does not end in it.
        const QString program = QApplication::applicationDisplayName();
        if (title.contains(program, Qt::CaseInsensitive) && !title.endsWith(program))
            Fault(QStringLiteral("the title \"%1\" names the program twice").arg(title));
        const QSize size = W->frameGeometry().size();
        if (size.width() > kScreen.width() || size.height() > kScreen.height())
            Fault(QStringLiteral("%1x%2, larger than the screen").arg(size.width()).arg(size.height()));
        // On the laptop a title bar and the desktop's panel take their share of the 768 px
        // this screen does not draw: the window must leave room for them.
        if (W->height() > kScreen.height() - kTitleAndPanel)
            Fault(QStringLiteral("%1 px high, more than the %2 px a laptop leaves under a title bar and a panel")
                      .arg(W->height())
                      .arg(kScreen.height() - kTitleAndPanel));
        // Title bar and edges inside the work area, where the window can be reached and moved.
        const QRect area = (W->screen() ? W->screen() : QGuiApplication::primaryScreen())->availableGeometry();
        if (!area.contains(W->frameGeometry()))
            Fault(QStringLiteral("at %1,%2 (%3x%4), not inside the screen's work area")
                      .arg(W->frameGeometry().x())
                      .arg(W->frameGeometry().y())
                      .arg(size.width())
                      .arg(size.height()));
        // With VESKO_WINDOW_SHOTS naming a folder, each window is kept there as a picture.
        if (const QString shots = qEnvironmentVariable("VESKO_WINDOW_SHOTS"); !shots.isEmpty() && Pages) {
            QString name = title;
            name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
            W->grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));
        }
        Contents(W);
        if (Pages)
            Lists(W);
        // Each page of the window's tabs, as a person goes through them.
        for (QTabWidget *tabs : W->findChildren<QTabWidget *>()) {
            if (!Pages || !Shows(tabs))
                continue;
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == was || !tabs->isTabVisible(i) || !tabs->isTabEnabled(i))
                    continue;
                tabs->setCurrentIndex(i);
                if (QLayout *l = tabs->currentWidget()->layout())
                    l->activate();
                Contents(tabs->currentWidget());
            }
            tabs->setCurrentIndex(was);
        }
    }

    // The controls shown inside Root.
    void Contents(QWidget *Root)
    {
        for (QWidget *w : Root->findChildren<QWidget *>()) {
            if (!Shows(w) || InsideList(w, Root))
                continue;
            if (auto *l = qobject_cast<QLabel *>(w))
                Text(QStringLiteral("label"), l->text(), l->buddy() != nullptr, l->textFormat() == Qt::RichText);
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                Text(QStringLiteral("button"), b->text(), true);
            if (auto *g = qobject_cast<QGroupBox *>(w))
                Text(QStringLiteral("group"), g->title(), true);
            if (auto *t = qobject_cast<QTabBar *>(w))
                for (int i = 0; i < t->count(); ++i)
                    if (t->isTabVisible(i))
                        Text(QStringLiteral("tab"), t->tabText(i), true);
            Room(w);
            Fits(w);
            if (auto *h = qobject_cast<QHeaderView *>(w))
                Headings(h);
        }
    }

    // The lists of a window as it opens: a window with lists shows one at least (the others
    // may belong to another mode of it, or wait on another page of its tabs), each shown with
    // room for a row.
    void Lists(QWidget *W)
    {
        bool shown = false;
        QStringList hidden;
        for (QAbstractItemView *v : W->findChildren<QAbstractItemView *>()) {
            if (v->window() != W || InsideList(v, W))
                continue;
            if (v->isVisible()) {
                shown = true;
                ColumnsInView(W, v);
                if (v->viewport()->height() < v->fontMetrics().height())
                    Fault(QStringLiteral("list %1 has no room for a row (%2 px high)").arg(Named(v)).arg(v->viewport()->height()));
                // Not pushed below the window's own scroll bar: its heading and rows are in view.
                const int seen = v->visibleRegion().boundingRect().height();
                const int wanted = qMin(v->height(), 3 * (v->fontMetrics().height() + 4));
                if (seen < wanted)
                    Fault(QStringLiteral("list %1 shows %2 px of itself without scrolling, wants %3")
                              .arg(Named(v))
                              .arg(seen)
                              .arg(wanted));
                continue;
            }
            const QWidget *h = v;
            while (h && h != W && !h->isHidden())
                h = h->parentWidget();
            if (h && h != W && !qobject_cast<const QStackedWidget *>(h->parentWidget()) && !ModePanel(W, h))
                hidden << QStringLiteral("%1 (%2 is hidden)").arg(Named(v), Named(h));
        }
        if (!shown && !hidden.isEmpty())
            Fault(QStringLiteral("no list in view: ") + hidden.join(QStringLiteral(", ")));
    }

private:
    // Panels a window shows by what it is doing: the payment window lists the items a
    // payment applies to, or a deposit's receipts; a withdrawal has neither.
    static bool ModePanel(const QWidget *W, const QWidget *Panel)
    {
        static const QSet<QString> modes{QStringLiteral("fmPaymentDlg/ItemPanel"), QStringLiteral("fmPaymentDlg/DepositPanel")};
        return modes.contains(W->objectName() + QLatin1Char('/') + Panel->objectName());
    }

    void Fault(const QString &What)
    {
        if (!Faults.contains(What))
            Faults << What;
    }

    // Editors and widgets placed in a list's cells belong to the list.
    static bool InsideList(const QWidget *W, const QWidget *Root)
    {
        for (const QWidget *p = W->parentWidget(); p && p != Root; p = p->parentWidget())
            if (qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QComboBox *>(p) ||
                qobject_cast<const QAbstractSpinBox *>(p))
                return true;
        return false;
    }

    // A caption: Mnemonic when "&" marks an underline there (buttons, labels with a buddy).
    void Text(const QString &Kind, const QString &Text, bool Mnemonic, bool Rich = false)
    {
        static const QRegularExpression placeholder(QStringLiteral("%[A-Za-z_][A-Za-z0-9_]*%"));
        static const QRegularExpression marked(QStringLiteral("&&|&[A-Za-z0-9]"));
        static const QRegularExpression lone(QStringLiteral("&(\\s|$)"));
        if (Text.isEmpty())
            return;
        if (placeholder.match(Text).hasMatch())
            Fault(QStringLiteral("%1 \"%2\" holds a placeholder").arg(Kind, Text));
        QString shown = Text;
        if (Rich)
            shown.replace(QStringLiteral("&amp;"), QString());
        if (Mnemonic ? lone.match(shown.remove(QStringLiteral("&&"))).hasMatch() : marked.match(shown).hasMatch())
            Fault(QStringLiteral("%1 \"%2\" shows \"&\" as text").arg(Kind, Text));
    }

    // Inputs and lists as wide as they ask to be.
    void Room(QWidget *W)
    {
        const bool input = (qobject_cast<QLineEdit *>(W) && !qobject_cast<QComboBox *>(W->parentWidget()) &&
                            !qobject_cast<QAbstractSpinBox *>(W->parentWidget())) ||
                           qobject_cast<QComboBox *>(W) || qobject_cast<QAbstractSpinBox *>(W);
        const bool list = qobject_cast<QAbstractItemView *>(W);
        if (!input && !list)
            return;
        // A list's own size hint is a generic 256 px (or its columns' width, where the screen
        // may not have it); it is crushed below half of that.
        const int wanted = list ? qMin(W->sizeHint().width(), 256) / 2 : W->sizeHint().width();
        if (W->width() < wanted)
            Fault(QStringLiteral("%1 %2 is %3 px wide, wants %4").arg(list ? QStringLiteral("list") : QStringLiteral("input"),
                                                                     Named(W))
                      .arg(W->width())
                      .arg(wanted));
    }

    // A caption as drawn: "&" marks drop, "&&" shows one.
    static QString AsDrawn(QString Text)
    {
        return Text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    }

    // Captions whole at the font in use: a one-line label's text, a button's text and
    // check mark, and an input's text with its descenders (a box of its own height).
    void Fits(QWidget *W)
    {
        const QFontMetrics fm(W->font());
        if (auto *l = qobject_cast<QLabel *>(W)) {
            if (l->wordWrap() || l->textFormat() == Qt::RichText || l->text().isEmpty() || l->text().contains(u'\n') ||
                !l->pixmap().isNull())
                return;
            const QString shown = AsDrawn(l->text());
            const QRect room = l->contentsRect();
            const int wanted = fm.horizontalAdvance(shown);
            if (room.width() < wanted || room.height() < fm.height())
                Fault(QStringLiteral("label \"%1\" has %2x%3 px, its text needs %4x%5")
                          .arg(l->text())
                          .arg(room.width())
                          .arg(room.height())
                          .arg(wanted)
                          .arg(fm.height()));
            return;
        }
        auto *button = qobject_cast<QAbstractButton *>(W);
        if (qobject_cast<QToolButton *>(W))
            button = nullptr;
        const bool input = qobject_cast<QComboBox *>(W) || qobject_cast<QAbstractSpinBox *>(W) ||
                           (qobject_cast<QLineEdit *>(W) && !qobject_cast<QComboBox *>(W->parentWidget()) &&
                            !qobject_cast<QAbstractSpinBox *>(W->parentWidget()));
        if (button && !button->text().isEmpty()) {
            const QString shown = AsDrawn(button->text());
            // A push button's text within the room its style draws text in; a check box's or
            // radio button's with its mark.
            int room = W->width(), wanted = W->sizeHint().width();
            if (qobject_cast<QPushButton *>(W)) {
                QStyleOptionButton opt;
                opt.initFrom(W);
                opt.text = button->text();
                room = W->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, W).width();
                wanted = fm.horizontalAdvance(shown);
            }
            if (room < wanted)
                Fault(QStringLiteral("button \"%1\" has %2 px for its text, which needs %3")
                          .arg(button->text())
                          .arg(room)
                          .arg(wanted));
        }
        // Room for the text's full height, descenders too, inside a frame (a check box's
        // text has no frame).
        const int high = fm.height() + (qobject_cast<QPushButton *>(W) || input ? 4 : 0);
        if ((button || input) && W->height() < high)
            Fault(QStringLiteral("%1 %2 is %3 px high, its text needs %4")
                      .arg(button ? QStringLiteral("button") : QStringLiteral("input"), Named(W))
                      .arg(W->height())
                      .arg(high));
    }

    // A list's columns run past its right edge only when the screen has no more room for
    // the window: a window that opens narrower than its columns while room is left hides
    // headings for nothing.
    void ColumnsInView(QWidget *W, QAbstractItemView *V)
    {
        auto *tree = qobject_cast<QTreeView *>(V);
        if (!tree || tree->header()->isHidden() || !W->isWindow() || W->isMaximized())
            return;
        const QRect area = (W->screen() ? W->screen() : QGuiApplication::primaryScreen())->availableGeometry();
        const int over = tree->header()->length() - tree->viewport()->width();
        if (over > 0 && W->frameGeometry().width() + over <= area.width())
            Fault(QStringLiteral("list %1 hides %2 px of its columns while the screen has room")
                      .arg(Named(V))
                      .arg(over));
    }

    // Column headings not cut short.
    void Headings(QHeaderView *H)
    {
        if (H->orientation() != Qt::Horizontal || !H->model())
            return;
        const int margin = H->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, H);
        const QFontMetrics fm(H->font());
        for (int i = 0; i < H->count(); ++i) {
            if (H->isSectionHidden(i) || H->sectionSize(i) <= 0)
                continue;
            const QString text = H->model()->headerData(i, Qt::Horizontal).toString();
            Text(QStringLiteral("column"), text, false);
            const int wanted = fm.horizontalAdvance(text) + 2 * margin;
            if (H->sectionSize(i) < wanted)
                Fault(QStringLiteral("column \"%1\" of %2 is %3 px wide, its heading needs %4")
                          .arg(text, Named(H->parentWidget()))
                          .arg(H->sectionSize(i))
                          .arg(wanted));
        }
    }
};

// A person's hands on a window: the wheel over its combos and spin boxes while they do not
// have the focus, then each look-up typed into and its list left with Tab, Enter or a click.
class THands
{
public:
    QStringList Faults;

    void Use(QWidget *W)
    {
        Wheel(W);
        Lookups(W);
        SetupList(W);
    }

    // A setup list's row changed by Update, then added again by Add: each time every row the
    // list shows is the row as saved in its dataset, never one kept from before the change.
    void SetupList(QWidget *W)
    {
        auto *dlg = qobject_cast<TFmBaseAddModifyCDSDlg *>(W);
        if (!dlg || !dlg->AddModifyListView->Dataset() || dlg->AddModifyListView->ItemCount() == 0)
            return;
        TCDSListView *list = dlg->AddModifyListView;
        list->SelectRow(0);
        QCoreApplication::processEvents();
        // The first text field the row filled, changed as a person would type.
        QLineEdit *field = nullptr;
        for (QLineEdit *e : dlg->findChildren<QLineEdit *>())
            if (Shows(e) && e->isEnabled() && !e->isReadOnly() && !e->text().isEmpty() && !list->isAncestorOf(e) &&
                !qobject_cast<QComboBox *>(e->parentWidget()) && !qobject_cast<QAbstractSpinBox *>(e->parentWidget()) &&
                !qobject_cast<TBaseEdit *>(e) && !qobject_cast<TVKCustomEdit *>(e) && e->echoMode() == QLineEdit::Normal) {
                field = e;
                break;
            }
        if (!field)
            return;
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_End);
        if (field->text().size() >= field->maxLength())
            QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("Z"));
        for (QPushButton *button : {dlg->UpdateButton, dlg->AddButton}) {
            if (!button->isVisible() || !button->isEnabled())
                continue;
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::processEvents();
            const QString fault = StaleRow(*list);
            if (!fault.isEmpty()) {
                Faults << QStringLiteral("after %1 the list shows %2").arg(button->text().remove(QLatin1Char('&')), fault);
                return;
            }
        }
    }

private:
    // The first row the list shows otherwise than its dataset holds it; empty when none.
    static QString StaleRow(TCDSListView &List)
    {
        QAbstractItemModel *model = List.model();
        for (int row = 0; row < List.ItemCount(); ++row) {
            const TCDSListItem saved = List.RowItem(row);
            const QStringList want = QStringList{saved.Caption} + saved.SubItems;
            for (int c = 0; c < model->columnCount() && c < want.size(); ++c) {
                const QString shown = model->data(model->index(row, c)).toString();
                if (shown != want.at(c))
                    return QStringLiteral("\"%1\" in row %2, column %3, where the row holds \"%4\"")
                        .arg(shown)
                        .arg(row + 1)
                        .arg(c + 1)
                        .arg(want.at(c));
            }
        }
        return QString();
    }

public:

    // Nothing changes under the wheel of a control without the focus: the page scrolls.
    void Wheel(QWidget *W)
    {
        for (QWidget *c : W->findChildren<QWidget *>()) {
            auto *combo = qobject_cast<QComboBox *>(c);
            auto *spin = qobject_cast<QAbstractSpinBox *>(c);
            if ((!combo && !spin) || !Shows(c) || !c->isEnabled() || c->hasFocus())
                continue;
            const auto value = [combo, spin] {
                return combo ? QString::number(combo->currentIndex()) + QLatin1Char(' ') + combo->currentText() : spin->text();
            };
            const QString before = value();
            const QPointF at = QRectF(c->rect()).center();
            for (const int delta : {-120, 120, 120}) {
                QWheelEvent turn(at, c->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                                 Qt::NoScrollPhase, false);
                QApplication::sendEvent(c, &turn);
                if (value() != before) {
                    Faults << QStringLiteral("the wheel over %1 changed it from \"%2\" to \"%3\"").arg(Named(c), before, value());
                    break;
                }
            }
        }
    }

    // Each look-up edit: a letter typed and Enter drop its list, which Tab, Enter and a click
    // on an entry leave; the list is gone after each, the edit still there.
    void Lookups(QWidget *W)
    {
        const QList<TVKBaseComboEdit *> edits = W->findChildren<TVKBaseComboEdit *>();
        if (edits.isEmpty())
            return;
        W->activateWindow();
        if (!QTest::qWaitForWindowActive(W, 1000))
            Faults << QStringLiteral("the window did not come to the front");
        for (TVKBaseComboEdit *e : edits) {
            const QPointer<TVKBaseComboEdit> edit(e);
            if (!Shows(e) || !e->isEnabled() || e->isReadOnly())
                continue;
            const QString typed = qobject_cast<TVKGLNoEdit *>(e) ? QStringLiteral("1") : QStringLiteral("A");
            const QString was = e->text();
            for (const char *leave : {"Tab", "Enter", "click"}) {
                if (!edit || !Shows(edit))
                    break;
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                QTest::keyClicks(edit, typed);
                QTest::keyClick(edit, Qt::Key_Return);
                QCoreApplication::processEvents();
                const QPointer<TVKListBox> list = edit ? edit->DropDownList() : nullptr;
                if (!list || !list->isVisible() || list->count() == 0)
                    continue;
                if (qstrcmp(leave, "Tab") == 0)
                    QTest::keyClick(list, Qt::Key_Tab);
                else if (qstrcmp(leave, "Enter") == 0)
                    QTest::keyClick(list, Qt::Key_Return);
                else
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
                if (list && list->isVisible())
                    Faults << QStringLiteral("the list of %1 stayed open after %2").arg(Named(e), QString::fromLatin1(leave));
                if (!edit) {
                    Faults << QStringLiteral("a look-up went with its list after %1").arg(QString::fromLatin1(leave));
                    break;
                }
            }
            // Left as it was, so the window closes as it opened.
            if (edit && edit->text() != was) {
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
            }
        }
    }
};

// Looks at each modal window as it comes up, then closes it as Cancel or No does; an error
// box is a fault.
class TModalWatch : public QObject
{
public:
    TModalWatch()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    TWindowCheck Check;
    QStringList Boxes; // each message box answered: its kind and text
    // The hands are put on each window that comes up, after it is looked at; what a look-up
    // says about a made-up name is no fault then.
    bool UseHands = false;

private:
    void Poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || m_busy.contains(w))
            return;
        m_busy.append(w);
        QMetaObject::invokeMethod(
            this,
            [this, window = QPointer<QWidget>(w)] {
                if (!window)
                    return;
                if (auto *box = qobject_cast<QMessageBox *>(window.data())) {
                    Boxes << (box->icon() == QMessageBox::Information ? QStringLiteral("information: ")
                                                                      : QStringLiteral("other: ")) + box->text();
                    if (box->icon() == QMessageBox::Critical && !m_handsOn)
                        Check.Faults << QStringLiteral("error box \"%1\"").arg(box->text());
                    for (const char *answer : {"No", "Cancel", "Close", "OK"})
                        if (TModalScript::HasButton(box, QString::fromLatin1(answer))) {
                            TModalScript::ClickMessageButton(box, QString::fromLatin1(answer));
                            return;
                        }
                    TModalScript::ClickMessageButton(box, QStringLiteral("OK"));
                    return;
                }
                TWindowCheck inner;
                inner.Window(window);
                for (const QString &f : std::as_const(inner.Faults))
                    Check.Faults << Describe(window) + QStringLiteral(": ") + f;
                if (UseHands && window) {
                    THands hands;
                    ++m_handsOn;
                    hands.Use(window);
                    --m_handsOn;
                    for (const QString &f : std::as_const(hands.Faults))
                        Check.Faults << Describe(window) + QStringLiteral(": ") + f;
                }
                if (!window)
                    return;
                if (auto *d = qobject_cast<QDialog *>(window.data()))
                    d->reject();
                else
                    window->close();
            },
            Qt::QueuedConnection);
    }

    QTimer m_timer;
    QList<QPointer<QWidget>> m_busy;
    int m_handsOn = 0;

public:
    // While the hands are on a window of the test's own (not a modal one).
    void HandsOn(bool On) { m_handsOn += On ? 1 : -1; }
};

// The menu path a person reads, from the captions the main window shows.
QString MenuPath(const QMainWindow &Main, const QString &Name)
{
    QHash<QString, const TMainMenuEntry *> byName;
    for (const TMainMenuEntry &e : MainMenuTable::Entries())
        byName.insert(e.Name, &e);
    QStringList path;
    for (const TMainMenuEntry *e = byName.value(Name); e; e = byName.value(e->Parent)) {
        QString caption = e->Caption;
        if (const auto *a = Main.findChild<QAction *>(e->Name))
            caption = a->text();
        else if (const auto *m = Main.findChild<QMenu *>(e->Name))
            caption = m->title();
        path.prepend(caption.remove(QRegularExpression(QStringLiteral("&(?!&)"))).replace(QStringLiteral("&&"), QStringLiteral("&")));
    }
    return path.join(QStringLiteral(" > "));
}
} // namespace

class tst_EveryWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TMainForm> m_main;
    std::unique_ptr<TDataModule1> m_session;

    static QList<QWidget *> Shown()
    {
        QList<QWidget *> r;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<QMenu *>(w))
                r << w;
        return r;
    }

private slots:
    // A new agency, made through the program's own windows, with one of each kind of record.
    void initTestCase()
    {
        QVERIFY(Home().isValid());
        QCOMPARE(QGuiApplication::primaryScreen()->size(), kScreen);
        const QString path = EmbeddedDatabase::DefaultPath();
        QVERIFY(EmbeddedDatabase::Ensure(path, [] { return NewAgencySteps::kAdminPassword; }));
        QVERIFY(ProgramStart::EnsureLocalAlias(path));
        m_main = std::make_unique<TMainForm>();
        m_session = std::make_unique<TDataModule1>(QStringList{QStringLiteral("veskowin")});
        ProgramStart::ConnectMainForm(*m_main, *m_session);
        m_main->show();
        // The laptop's user keeps the main window over the whole work area.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        m_main->resize(area.size() - (m_main->frameGeometry().size() - m_main->size()));
        m_main->move(area.topLeft());
        try {
            QCOMPARE(NewAgencySteps::LogIn(*m_main, *m_session, QStringLiteral("ADMIN"), NewAgencySteps::kAdminPassword), -1);
            NewAgencySteps::GlobalDefaults(*m_main);
            NewAgencySteps::BranchAndGLBranch(*m_main);
            NewAgencySteps::BankAccount(*m_main);
            NewAgencySteps::ChartOfAccounts(*m_main);
            NewAgencySteps::GLSetup(*m_main);
            NewAgencySteps::Profile(*m_main, QStringLiteral("Commercial1"), QStringLiteral("Acme Widgets"));
            NewAgencySteps::Profile(*m_main, QStringLiteral("Individual1"), QStringLiteral("Jane Traveller"));
            NewAgencySteps::Profile(*m_main, QStringLiteral("Vendor1"), QStringLiteral("Sky Airways"), QStringLiteral("125"));
            NewAgencySteps::Profile(*m_main, QStringLiteral("Agent2"), QStringLiteral("Anna Agent"));
            NewAgencySteps::Profile(*m_main, QStringLiteral("Other1"), QStringLiteral("City Tax Office"));
            NewAgencySteps::SaleInvoice(*m_main);
            NewAgencySteps::PaymentReceived(*m_main);
            NewAgencySteps::Deposit(*m_main);
            NewAgencySteps::EndOfPeriod(*m_main);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }

    void cleanupTestCase()
    {
        if (m_session)
            m_session->ExecuteLogout();
        m_main.reset();
        m_session.reset();
    }

    // Whatever a window left open is closed before the next.
    void cleanup()
    {
        TModalWatch answers;
        for (QWidget *w : Shown())
            if (w != m_main.get())
                w->close();
    }

    // A row added to a setup list, and one updated, are shown as saved: the list is read
    // again, never shown from before the change. Cancel keeps the database as it was.
    void setupListShowsSavedRow()
    {
        QStringList added, updated;
        TModalScript script;
        script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
        script.Whenever(QStringLiteral("TfmPromptSYSDBAPasswordDlg"), [](QWidget *D) { TModalScript::ClickMessageButton(D, QStringLiteral("Cancel")); });
        const auto rowOf = [](QWidget *D, const QString &Login) {
            const QStringList logins = RowTexts(D, QStringLiteral("AddModifyListView"), 0);
            const int row = int(logins.indexOf(Login));
            QStringList cells;
            for (int c = 0; row >= 0 && c < 3; ++c)
                cells << RowTexts(D, QStringLiteral("AddModifyListView"), c).value(row);
            return cells;
        };
        script.Then(QStringLiteral("fmAddModifyUserDlg"), [&](QWidget *D) {
            // The manager's row selected first, as an administrator would look at it.
            SelectRow(D, QStringLiteral("AddModifyListView"), QStringLiteral("ADMIN"));
            Click(D, QStringLiteral("NewButton"));
            Type(D, QStringLiteral("EditLoginName"), QStringLiteral("CLERK9"));
            Type(D, QStringLiteral("EditPassword"), QStringLiteral("Cl3rk#Pass9x"));
            Type(D, QStringLiteral("EditUserName"), QStringLiteral("Carla Clerk"));
            Choose(D, QStringLiteral("ComboBoxAuthorization"), QStringLiteral("User"));
            Click(D, QStringLiteral("AddButton"));
            added = rowOf(D, QStringLiteral("CLERK9"));
            SelectRow(D, QStringLiteral("AddModifyListView"), QStringLiteral("CLERK9"));
            Type(D, QStringLiteral("EditUserName"), QStringLiteral("Carla Counter"));
            Click(D, QStringLiteral("UpdateButton"));
            updated = rowOf(D, QStringLiteral("CLERK9"));
            Click(D, QStringLiteral("Cancel"));
        });
        try {
            NewAgencySteps::Run(script, [&] { TriggerMenu(*m_main, QStringLiteral("UserProfile1")); });
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(added, (QStringList{QStringLiteral("CLERK9"), QStringLiteral("Carla Clerk"), QStringLiteral("User")}));
        QCOMPARE(updated, (QStringList{QStringLiteral("CLERK9"), QStringLiteral("Carla Counter"), QStringLiteral("User")}));
    }

    // Every item of the main menu that opens a window, a report's options or a query tab.
    void everyWindow_data()
    {
        QTest::addColumn<QString>("item");
        for (const TMainMenuEntry &e : MainMenuTable::Entries()) {
            if (e.Kind != TMainMenuEntry::mkAction && e.Kind != TMainMenuEntry::mkReport && e.Kind != TMainMenuEntry::mkTab)
                continue;
            if (!m_main->IsShown(e.Name) || !m_main->IsEnabled(e.Name))
                continue;
            QTest::newRow(qPrintable(MenuPath(*m_main, e.Name))) << e.Name;
        }
    }
    void everyWindow()
    {
        QFETCH(QString, item);
        TModalWatch watch;
        watch.UseHands = true;
        const QList<QWidget *> before = Shown();
        // Opened twice, the first left open: the second lies on the screen as well.
        QList<QPointer<QWidget>> opened;
        for (int time = 0; time < 2; ++time) {
            const QList<QWidget *> shown = Shown();
            try {
                TriggerMenu(*m_main, item);
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
            QCoreApplication::processEvents();
            for (QWidget *w : Shown()) {
                if (shown.contains(w))
                    continue;
                opened << w;
                TWindowCheck check;
                check.Window(w, time == 0);
                for (const QString &f : std::as_const(check.Faults))
                    watch.Check.Faults << Describe(w) + QStringLiteral(" (opened %1): ").arg(time + 1) + f;
                if (time == 1) {
                    THands hands;
                    watch.HandsOn(true);
                    hands.Use(w);
                    watch.HandsOn(false);
                    for (const QString &f : std::as_const(hands.Faults))
                        watch.Check.Faults << Describe(w) + QStringLiteral(": ") + f;
                }
            }
        }
        for (const QPointer<QWidget> &w : std::as_const(opened))
            if (w && !before.contains(w))
                w->close();
        // A query screen opens inside its tab.
        if (auto *pages = m_main->findChild<QTabWidget *>(QStringLiteral("PageControl1")); pages && pages->currentIndex() > 0)
            watch.Check.Contents(pages->currentWidget());
        QCoreApplication::processEvents();
        QVERIFY2(watch.Check.Faults.isEmpty(), qPrintable(watch.Check.Faults.join(QStringLiteral("\n  "))));
    }

    // The client statement's look-up, as the month's statements are run: a name typed, the
    // list taken with Tab, with Enter and with a click on an entry; the client is chosen and
    // the program goes on (it used to end here).
    void statementClientPicked_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("Tab") << "Tab";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("click") << "click";
    }
    void statementClientPicked()
    {
        QFETCH(QString, leave);
        QString chosen;
        QStringList faults;
        TModalScript script;
        script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
        try {
            TriggerMenu(*m_main, QStringLiteral("Statement1"));
            QWidget *D = WaitForWindow(QStringLiteral("TfmClientStmtDlg"));
            auto *edit = Find<TVKBaseComboEdit>(D, QStringLiteral("EditClientName"));
            Activate(edit);
            edit->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(edit, QStringLiteral("a"));
            QTest::keyClick(edit, Qt::Key_Return);
            QPointer<TVKListBox> list = edit->DropDownList();
            if (!list || !list->isVisible() || list->count() < 1) {
                faults << QStringLiteral("no list of clients for \"a\"");
            } else if (!list->hasFocus()) {
                faults << QStringLiteral("the list did not take the focus");
            } else {
                list->setCurrentRow(0);
                if (leave == QLatin1String("Tab"))
                    QTest::keyClick(list, Qt::Key_Tab);
                else if (leave == QLatin1String("Enter"))
                    QTest::keyClick(list, Qt::Key_Return);
                else
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
                if (list && list->isVisible())
                    faults << QStringLiteral("the list stayed open");
            }
            chosen = edit->text();
            D->close();
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        faults << script.Failures;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QCOMPARE(chosen, QStringLiteral("Acme Widgets"));
    }

    // A new booking picked as a hotel goes to commission tracking, as the agency's hotel
    // travel type says, and is offered no ticket number; picked as air again it goes to
    // ARC/BSP with the next ticket number. Nothing is saved.
    void hotelBookingWithoutTicket()
    {
        QStringList seen, said;
        TModalScript script;
        script.AnswerMessagesWith({QStringLiteral("Yes"), QStringLiteral("OK")});
        try {
            // The windows this test opens, not ones an earlier test may have left behind.
            const auto opened = [](const QString &Name, const QWidgetList &Before) {
                QWidget *found = nullptr;
                WaitUntil([&] {
                    for (QWidget *w : QApplication::topLevelWidgets())
                        if (w->objectName() == Name && w->isVisible() && !Before.contains(w))
                            found = w;
                    return found != nullptr;
                });
                if (!found)
                    throw EDriveFailure(("no new window " + Name + "; on screen: " + OnScreen()).toStdString());
                return found;
            };
            NewAgencySteps::Drive(script, [&] {
                QWidgetList before = QApplication::topLevelWidgets();
                TriggerMenu(*m_main, QStringLiteral("Sales1"));
                QWidget *invoice = opened(QStringLiteral("fmInvoiceDlg"), before);
                NewAgencySteps::Lookup(invoice, QStringLiteral("EditClientName"), QStringLiteral("Acme"),
                                       QStringLiteral("Acme Widgets"));
                // Issued after the period the agency has closed, so the booking's submit-to is open.
                Type(invoice, QStringLiteral("EditIssueDate"), SessionRoutines::DateToText(QDate::currentDate().addDays(40)));
                before = QApplication::topLevelWidgets();
                Click(invoice, QStringLiteral("BtnNew"));
                QWidget *booking = opened(QStringLiteral("fmBookingDlg"), before);
                const auto state = [booking] {
                    auto *ticket = Find<QLineEdit>(booking, QStringLiteral("EditStartTicketNo"));
                    return Find<QComboBox>(booking, QStringLiteral("ComboBoxTravelType"))->currentText() + u'/' +
                           Find<QComboBox>(booking, QStringLiteral("ComboBoxSubmitTo"))->currentText() + u'/' +
                           (ticket->isVisible() ? ticket->text() : QStringLiteral("no ticket"));
                };
                seen << state();
                if (!Find<QComboBox>(booking, QStringLiteral("ComboBoxSubmitTo"))->isEnabled())
                    throw EDriveFailure("the booking's submit-to cannot be changed");
                Choose(booking, QStringLiteral("ComboBoxTravelType"), QStringLiteral("Hotel"));
                seen << state();
                Choose(booking, QStringLiteral("ComboBoxTravelType"), QStringLiteral("Air"));
                seen << state();
                QPointer<QWidget> bookingWindow(booking);
                Click(booking, QStringLiteral("BtnCancel"));
                WaitClosed(bookingWindow, QStringLiteral("the booking"));
                QPointer<QWidget> invoiceWindow(invoice);
                Click(invoice, QStringLiteral("BtnCancel"));
                WaitClosed(invoiceWindow, QStringLiteral("the invoice"));
            }, &said);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        // Only the invoice's own question on the way out: nothing refused.
        QCOMPARE(said, QStringList{QStringLiteral("Are You Sure You Want To Cancel?")});
        QCOMPARE(seen.size(), 3);
        QVERIFY2(seen.at(1) == QStringLiteral("Hotel/Comm Track/no ticket"), qPrintable(seen.join(QStringLiteral(", "))));
        // Air: ARC/BSP and a ticket number offered, the same before and after the hotel.
        QVERIFY2(seen.at(0).startsWith(QStringLiteral("Air/ARC/")) && seen.at(0) != QStringLiteral("Air/ARC/no ticket"),
                 qPrintable(seen.at(0)));
        QCOMPARE(seen.at(2), seen.at(0));
    }

    // Escape on a query tab hides its screen; coming back to the tab shows it again.
    void escapeOnQueryTab_data()
    {
        QTest::addColumn<QString>("item");
        for (const TMainMenuEntry &e : MainMenuTable::Entries())
            if (e.Kind == TMainMenuEntry::mkTab && m_main->IsShown(e.Name) && m_main->IsEnabled(e.Name))
                QTest::newRow(qPrintable(MenuPath(*m_main, e.Name))) << e.Name;
    }
    void escapeOnQueryTab()
    {
        QFETCH(QString, item);
        TModalWatch watch;
        auto *pages = m_main->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        try {
            TriggerMenu(*m_main, item);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QWidget *page = pages->currentWidget();
        QVERIFY(pages->currentIndex() > 0);
        const auto screen = [page] { return page->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly); };
        QTRY_VERIFY(screen() && screen()->isVisible());
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && screen()->isAncestorOf(focus) ? focus : screen(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        pages->setCurrentIndex(0);
        pages->setCurrentWidget(page);
        QTRY_VERIFY2(screen() && screen()->isVisible(), "the tab is empty");
        QVERIFY(screen()->width() > 0 && screen()->height() > 0);
        QVERIFY2(watch.Check.Faults.isEmpty(), qPrintable(watch.Check.Faults.join(QStringLiteral("\n  "))));
    }

    // What the program says names what it wants.
    void messageTexts_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        // The date edits show the desktop's form (the month by name here) and read the
        // agency's short form too; a date they cannot read is answered with an example.
        const QDate example(QDate::currentDate().year(), 12, 20);
        QTest::newRow("statement date") << "Statement1" << "TfmClientStmtDlg" << "EditDate1" << "13/45/2026"
                                        << "Invalid Date. Please enter a date such as " +
                                               example.toString(TFormatSettings::Current().ShortDateFormat) + ".";
        QTest::newRow("statement date, the agency's short form") << "Statement1" << "TfmClientStmtDlg" << "EditDate1"
                                                                  << "12/20/2026" << "";
        QTest::newRow("statement date, as the example") << "Statement1" << "TfmClientStmtDlg" << "EditDate1"
                                                         << example.toString(TFormatSettings::Current().ShortDateFormat) << "";
    }
    void messageTexts()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        QStringList messages;
        TModalScript script;
        script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
        try {
            TriggerMenu(*m_main, item);
            QWidget *D = WaitForWindow(window);
            auto *e = Find<TDateEdit>(D, edit);
            e->setText(typed);
            try {
                e->ValidateEdit();
            } catch (const std::exception &x) {
                messages << ControlErrors::MessageOf(x);
            }
            D->close();
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(messages, said.isEmpty() ? QStringList() : QStringList{said});
    }

    // What a new agency simply does not have yet is told as information, and the menu stays
    // usable: a year end to void, a check design to print with, a refused login to audit.
    // Window: the window left open after the box, if any.
    void toldAsInformation_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("window");
        QTest::newRow("void a year end") << "YearEnd2" << "information: Record Not Found." << QString();
        QTest::newRow("check writer") << "CheckWriter1" << "information: No Checks Defined" << QString();
        QTest::newRow("login audit") << "LoginAudit1" << "information: No results found for the search entered."
                                     << "TLoginExceptionHistoryForm";
    }
    void toldAsInformation()
    {
        QFETCH(QString, item);
        QFETCH(QString, said);
        QFETCH(QString, window);
        TModalWatch watch;
        const QList<QWidget *> before = Shown();
        try {
            TriggerMenu(*m_main, item);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QTRY_COMPARE(watch.Boxes, QStringList{said});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList opened;
        for (QWidget *w : Shown())
            if (!before.contains(w))
                opened << QString::fromLatin1(w->metaObject()->className());
        QCOMPARE(opened, window.isEmpty() ? QStringList() : QStringList{window});
    }

    // The administrator's own row on User Profile says "Admin", a level no one can be given
    // there: a new user is offered only "User" and "Manager".
    void administratorShownAsAdmin()
    {
        QString shown;
        QStringList offered;
        QString refused;
        TModalScript script;
        script.Whenever(QStringLiteral("TfmPromptSYSDBAPasswordDlg"), [](QWidget *D) { TModalScript::ClickMessageButton(D, QStringLiteral("Cancel")); });
        script.Then(QStringLiteral("fmAddModifyUserDlg"), [&](QWidget *D) {
            SelectRow(D, QStringLiteral("AddModifyListView"), QStringLiteral("ADMIN"));
            auto *level = Find<QComboBox>(D, QStringLiteral("ComboBoxAuthorization"));
            shown = level->currentText();
            Click(D, QStringLiteral("NewButton"));
            for (const QString &l : {QStringLiteral("User"), QStringLiteral("Manager"), QStringLiteral("Admin")}) {
                try {
                    Choose(D, level->objectName(), l);
                    offered << level->currentText();
                } catch (const EDriveFailure &) {
                    refused = l;
                }
            }
            Click(D, QStringLiteral("Cancel"));
        });
        try {
            NewAgencySteps::Run(script, [&] { TriggerMenu(*m_main, QStringLiteral("UserProfile1")); });
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(shown, QStringLiteral("Admin"));
        QCOMPARE(offered, (QStringList{QStringLiteral("User"), QStringLiteral("Manager")}));
        QCOMPARE(refused, QStringLiteral("Admin"));
    }

    // With every tab shown, the main window fits the screen, its menus all on the menu bar
    // and its tabs all on the tab bar.
    void mainWindowFits()
    {
        TWindowCheck check;
        check.Window(m_main.get(), false);
        QMenuBar *menus = m_main->menuBar();
        if (auto *more = menus->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button")); more && more->isVisible())
            check.Faults << QStringLiteral("menus hidden behind the menu bar's chevron");
        const QTabBar *tabs = m_main->findChild<QTabWidget *>(QStringLiteral("PageControl1"))->tabBar();
        for (const QToolButton *b : tabs->findChildren<QToolButton *>())
            if (b->isVisible())
                check.Faults << QStringLiteral("tabs do not fit the tab bar");
        QVERIFY2(check.Faults.isEmpty(), qPrintable(check.Faults.join(QStringLiteral("\n  "))));
    }
};

int main(int argc, char *argv[])
{
    const QString home = Home().path();
    NewAgencySteps::UseEmptyHome(home);
    // A laptop's screen.
    if (!NewAgencySteps::UseOffscreenScreen(home, kScreen))
        return 1;
    TVeskoApplication app(argc, argv);
    NewAgencySteps::StartProgram(home);
    tst_EveryWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_EveryWindow.moc"
