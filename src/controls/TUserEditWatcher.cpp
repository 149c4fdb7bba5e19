/*
 * Sets one flag when the user changes an input under the root widget. Watch walks all descendants
 * and connects each kind of input to a signal that tells user edits from program changes; a
 * property on the widget stops a later Watch from connecting it twice.
 */
#include "controls/TUserEditWatcher.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace
{
const char *const kWatched = "veskoEditWatched";
}

TUserEditWatcher::TUserEditWatcher(QWidget *Root) : QObject(Root), m_root(Root) {}

void TUserEditWatcher::Watch(const QList<QWidget *> &Skip)
{
    if (!m_root)
        return;
    const auto edited = [this] { m_edited = true; };
    // Text the program puts in while no one is in the box is not an edit.
    const auto typed = [edited](QWidget *Box) {
        return [edited, Box](bool Modified) {
            if (Modified && Box->hasFocus())
                edited();
        };
    };
    for (QWidget *w : m_root->findChildren<QWidget *>()) {
        if (w->property(kWatched).toBool() || Skip.contains(w))
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // textEdited, like activated and clicked below, is not emitted when code sets the
            // value.
            connect(e, &QLineEdit::textEdited, this, edited);
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // Typing in an editable combo is caught through its inner line edit, which the
            // recursive search also finds.
            connect(c, &QComboBox::activated, this, edited);
        } else if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->isCheckable()) {
            connect(b, &QAbstractButton::clicked, this, edited);
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
            connect(p->document(), &QTextDocument::modificationChanged, this, typed(p));
        } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
            connect(t->document(), &QTextDocument::modificationChanged, this, typed(t));
        } else {
            continue;
        }
        w->setProperty(kWatched, true);
    }
}
