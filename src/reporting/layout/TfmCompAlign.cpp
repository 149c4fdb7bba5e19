/*
 * Builds a tool window with two rows of four icon buttons and a context menu, and passes each
 * button click on to the section designer that is its Qt parent. A button's slot finds the
 * designer through OwnerDesigner and calls one CompAlign method on it. The list m_buttons keeps
 * the buttons in creation order, which also picks their glyphs, and lets the read-only state and
 * the hints be applied in a loop. The menu's check marks are themselves the stored settings for
 * staying on top and showing hints.
 */
#include "reporting/layout/TfmCompAlign.h"

#include "reporting/layout/TSectionDesigner.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {
// A small drawn glyph: the items as grey bars and the edge or centre they
// share as a black line.
QIcon Glyph(int which)
{
    QPixmap pm(24, 24);
    // A new QPixmap has undefined content, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    const QColor grey(0x80, 0x80, 0x80);
    // The numbers follow the order of the AddButton calls in the constructor: btnTops is the fifth
    // button made and so gets case 4. Reordering those calls means reordering these cases.
    switch (which) {
    case 0: // left edges
        p.drawLine(3, 2, 3, 21);
        p.fillRect(4, 5, 14, 5, grey);
        p.fillRect(4, 14, 9, 5, grey);
        break;
    case 1: // horizontal centres
        p.drawLine(12, 2, 12, 21);
        p.fillRect(5, 5, 14, 5, grey);
        p.fillRect(8, 14, 8, 5, grey);
        break;
    case 2: // space horizontally
        for (int x : {3, 10, 17})
            p.fillRect(x, 7, 4, 10, grey);
        break;
    case 3: // right edges
        p.drawLine(20, 2, 20, 21);
        p.fillRect(6, 5, 14, 5, grey);
        p.fillRect(11, 14, 9, 5, grey);
        break;
    case 4: // tops
        p.drawLine(2, 3, 21, 3);
        p.fillRect(5, 4, 5, 14, grey);
        p.fillRect(14, 4, 5, 9, grey);
        break;
    case 5: // vertical centres
        p.drawLine(2, 12, 21, 12);
        p.fillRect(5, 5, 5, 14, grey);
        p.fillRect(14, 8, 5, 8, grey);
        break;
    case 6: // space vertically
        for (int y : {3, 10, 17})
            p.fillRect(7, y, 10, 4, grey);
        break;
    default: // bottoms
        p.drawLine(2, 20, 21, 20);
        p.fillRect(5, 6, 5, 14, grey);
        p.fillRect(14, 11, 5, 9, grey);
        break;
    }
    return QIcon(pm);
}

// Yields null when the parent is missing or is not a TSectionDesigner; the button slots test for
// that, and the click then does nothing.
TSectionDesigner *OwnerDesigner(QObject *self)
{
    return qobject_cast<TSectionDesigner *>(self->parent());
}
} // namespace

// Qt::Tool makes this a window of its own although it has a parent, and the parent stays the link
// to the designer. Eight buttons of 32 by 32 pixels in two rows of four fill the fixed 128 by 64
// exactly.
TfmCompAlign::TfmCompAlign(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("fmCompAlign"));
    setWindowTitle(QStringLiteral("Align"));
    setFixedSize(128, 64);
    AddButton(QStringLiteral("btnLeftEdges"), 0, 0, QStringLiteral("Align left edges"), &TfmCompAlign::btnLeftEdgesClick);
    AddButton(QStringLiteral("btnHorizCenters"), 32, 0, QStringLiteral("Align horizontal centers"),
        &TfmCompAlign::btnHorizCentersClick);
    AddButton(QStringLiteral("btnSpaceHoriz"), 64, 0, QStringLiteral("Space equally, horizontally"),
        &TfmCompAlign::btnSpaceHorizClick);
    AddButton(QStringLiteral("btnRightEdges"), 96, 0, QStringLiteral("Align right edges"), &TfmCompAlign::btnRightEdgesClick);
    AddButton(QStringLiteral("btnTops"), 0, 32, QStringLiteral("Align tops"), &TfmCompAlign::btnTopsClick);
    AddButton(QStringLiteral("btnVertCenters"), 32, 32, QStringLiteral("Align vertical centers"),
        &TfmCompAlign::btnVertCentersClick);
    AddButton(QStringLiteral("btnSpaceVert"), 64, 32, QStringLiteral("Space equally, vertically"),
        &TfmCompAlign::btnSpaceVertClick);
    AddButton(QStringLiteral("btnBottoms"), 96, 32, QStringLiteral("Align bottoms"), &TfmCompAlign::btnBottomsClick);

    m_stayOnTop = m_menu->addAction(QStringLiteral("Stay On Top"), this, &TfmCompAlign::StayOnTop1Click);
    m_stayOnTop->setCheckable(true);
    // Matches the WindowStaysOnTopHint passed to the base class. The slot is connected to the
    // action's triggered signal, which setChecked doesn't emit, so StayOnTop1Click doesn't run
    // here.
    m_stayOnTop->setChecked(true);
    m_showHints = m_menu->addAction(QStringLiteral("Show Hints"), this, &TfmCompAlign::ShowHints1Click);
    m_showHints->setCheckable(true);
    m_showHints->setChecked(true);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Hide"), this, &TfmCompAlign::Hide1Click);
}

// Makes one button, wires its click to slot and records it in m_buttons. The window owns the
// button as its QObject parent.
QToolButton *TfmCompAlign::AddButton(
    const QString &name, int left, int top, const QString &hint, void (TfmCompAlign::*slot)())
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setGeometry(left, top, 32, 32);
    b->setToolTip(hint);
    // A second copy of the text, because ShowHints1Click blanks the tooltip and needs a source to
    // restore it from.
    b->setProperty("hint", hint);
    b->setAutoRaise(true);
    // The size before the append is this button's index, so the first button asks for glyph 0.
    b->setIcon(Glyph(int(m_buttons.size())));
    b->setIconSize(QSize(24, 24));
    connect(b, &QToolButton::clicked, this, slot);
    m_buttons.append(b);
    return b;
}

// Searches by object name, such as "btnTops", and returns null for an unknown one.
QToolButton *TfmCompAlign::Button(const QString &name) const
{
    for (QToolButton *b : m_buttons)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

void TfmCompAlign::SetReadOnly(bool value)
{
    m_readOnly = value;
    for (QToolButton *b : m_buttons)
        b->setEnabled(!value);
}

bool TfmCompAlign::StayOnTop() const
{
    return m_stayOnTop->isChecked();
}

bool TfmCompAlign::ShowHints() const
{
    return m_showHints->isChecked();
}

void TfmCompAlign::btnLeftEdgesClick()
{
    if (auto *d = OwnerDesigner(this))
        d->CompAlignLeftEdges();
}

void TfmCompAlign::btnHorizCentersClick()
{
    if (auto *d = OwnerDesigner(this))
        d->CompAlignHorizCenters();
}

void TfmCompAlign::btnSpaceHorizClick()
{
    if (auto *d = OwnerDesigner(this))
        d->CompAlignSpaceHoriz();
}

void TfmCompAlign::btnRightEdgesClick()
{
    if (auto *d = OwnerDesigner(this))
        d->CompAlignRightEdges();
}

void TfmCompAlign::btnTopsClick()
{
    if (auto *d = OwnerDesigner(this))
        d->CompAlignTops();
}

void TfmCompAlign::btnVertCentersClick()
{
    if (auto *d = OwnerDesigner(this))
        d->CompAlignVertCenters();
}

void TfmCompAlign::btnSpaceVertClick()
{
    if (auto *d = OwnerDesigner(this))
        d->CompAlignSpaceVert();
}

void TfmCompAlign::btnBottomsClick()
{
    if (auto *d = OwnerDesigner(this))
        d->CompAlignBottoms();
}

void TfmCompAlign::StayOnTop1Click()
{
    // The action toggled its own check mark.
    const bool wasVisible = isVisible();
    // Changing a window flag makes Qt hide the window, hence the visibility noted beforehand and
    // the show() afterwards. A palette that was hidden stays hidden.
    setWindowFlag(Qt::WindowStaysOnTopHint, m_stayOnTop->isChecked());
    if (wasVisible)
        show();
}

void TfmCompAlign::ShowHints1Click()
{
    // An empty tooltip text makes Qt show none, so the buttons need no further switch.
    for (QToolButton *b : m_buttons)
        b->setToolTip(m_showHints->isChecked() ? b->property("hint").toString() : QString());
}

void TfmCompAlign::Hide1Click()
{
    hide();
}

void TfmCompAlign::contextMenuEvent(QContextMenuEvent *event)
{
    // Unlike exec, popup returns at once; the menu is a member and a child of this window, so it
    // outlives this call.
    m_menu->popup(event->globalPos());
}
