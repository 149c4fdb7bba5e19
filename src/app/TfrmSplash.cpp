/*
 * Paints a coloured band and creates two product labels that stay hidden.
 */
#include "app/TfrmSplash.h"

#include "foundation/system/GlobalConsts.h"

#include <QHBoxLayout>
#include <QLabel>

TfrmSplash::TfrmSplash(QWidget *Parent) : TfrmBase(Parent)
{
    setObjectName(QStringLiteral("frmSplash"));
    // A child widget doesn't fill its own background by default; without this the Window colour
    // set below would not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(12, 67, 106));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    // Hidden labels take no room in the layout, so this is what gives the band its height.
    setMinimumHeight(96);
    auto *layout = new QHBoxLayout(this);
    LabelProduct = new QLabel(GlobalConsts::StrVeskoForWindows, this);
    LabelProduct->setObjectName(QStringLiteral("LabelProduct"));
    LabelFamily = new QLabel(GlobalConsts::StrVeskoProductFamily, this);
    LabelFamily->setObjectName(QStringLiteral("LabelFamily"));
    layout->addWidget(LabelProduct);
    layout->addWidget(LabelFamily);
    LabelProduct->hide();
    LabelFamily->hide();
}

void TfrmSplash::Translate()
{
    // The key is the same text as the object name set in the constructor; change both together.
    LoadTranslations(QStringLiteral("frmSplash"));
}
