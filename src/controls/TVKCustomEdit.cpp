#include "controls/TVKCustomEdit.h"

#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

namespace {
// The drop-down arrow of the desktop's style, as the button's icon.
QIcon DropDownGlyph(const QWidget* W)
{
    const int Size = W->fontMetrics().height();
    QPixmap P(Size * W->devicePixelRatio(), Size * W->devicePixelRatio());
    P.setDevicePixelRatio(W->devicePixelRatio());
    P.fill(Qt::transparent);
    QPainter Painter(&P);
    QStyleOption Option;
    Option.initFrom(W);
    Option.rect = QRect(0, 0, Size, Size);
    W->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &Option, &Painter, W);
    return QIcon(P);
}
} // namespace

TVKCustomEdit::TVKCustomEdit(QWidget* Parent)
    : QLineEdit(Parent)
{
    // A disabled edit keeps the window's background, as the desktop's disabled edits do.
    QPalette P = palette();
    P.setColor(QPalette::Disabled, QPalette::Base, P.color(QPalette::Active, QPalette::Window));
    setPalette(P);
    m_button = addAction(DropDownGlyph(this), QLineEdit::TrailingPosition);
    m_button->setObjectName(QStringLiteral("Button"));
    connect(m_button, &QAction::triggered, this, [this] { ButtonClick(); });
}

bool TVKCustomEdit::ButtonVisible() const
{
    return m_button->isVisible();
}

void TVKCustomEdit::SetButtonVisible(bool Visible)
{
    m_button->setVisible(Visible);
}
