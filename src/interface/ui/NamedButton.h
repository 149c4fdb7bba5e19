#pragma once

#include <QBoxLayout>
#include <QPushButton>

// A button of Parent named Name (so that tests find it), added to Row.
inline QPushButton *AddNamedButton(QWidget *Parent, QBoxLayout *Row, const char *Caption, const char *Name)
{
    auto *b = new QPushButton(QString::fromLatin1(Caption), Parent);
    b->setObjectName(QString::fromLatin1(Name));
    Row->addWidget(b);
    return b;
}
