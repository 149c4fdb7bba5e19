#include "controls/TVKCustomEdit.h"

#include <QtGui/QAction>
#include <QtWidgets/QStyle>

TVKCustomEdit::TVKCustomEdit(QWidget* Parent)
    : QLineEdit(Parent)
{
    // A disabled edit keeps the window's background, as the desktop's disabled edits do.
    QPalette P = palette();
    P.setColor(QPalette::Disabled, QPalette::Base, P.color(QPalette::Active, QPalette::Window));
    setPalette(P);
    m_button = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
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
