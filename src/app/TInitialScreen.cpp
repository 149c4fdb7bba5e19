/*
 * Builds the frameless start-up screen and lets start-up code report progress on it without
 * returning to the event loop. ShowMsg sets the text and handles waiting events itself; a click on
 * Cancel taken in there only sets the Cancel flag, which the caller has to read.
 */
#include "app/TInitialScreen.h"

#include "VeskoVersion.h"
#include "app/TfrmSplash.h"
#include "foundation/system/GlobalConsts.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TInitialScreen::TInitialScreen(QWidget *Owner) : TfmBaseDlg(Owner, false)
{
    setObjectName(QStringLiteral("InitialScreen"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    frmSplash1 = new TfrmSplash(this);
    frmSplash1->setObjectName(QStringLiteral("frmSplash1"));
    layout->addWidget(frmSplash1);
    LabelKDVVersion = new QLabel(QStringLiteral("%StrVeskoForWindows% %1"), this);
    LabelKDVVersion->setObjectName(QStringLiteral("LabelKDVVersion"));
    layout->addWidget(LabelKDVVersion, 0, Qt::AlignHCenter);
    LabelNotice = new QLabel(this);
    LabelNotice->setObjectName(QStringLiteral("LabelNotice"));
    LabelNotice->hide();
    layout->addWidget(LabelNotice);
    LabelProgress = new QLabel(this);
    LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
    LabelProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(LabelProgress);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->hide();
    layout->addWidget(ButtonCancel, 0, Qt::AlignHCenter);
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    resize(420, 200);
    Created();
    // The placeholder may have been translated by the creation step; the build goes in last.
    QString caption = LabelKDVVersion->text();
    caption.replace(QLatin1String("%StrVeskoForWindows%"), GlobalConsts::StrVeskoForWindows);
    LabelKDVVersion->setText(caption.replace(QLatin1String("%1"), QStringLiteral(VESKO_VERSION_STR)));
    Cancel = false;
    // Centres the window: 420 by 200 on a free area of 1920 by 1040 at the origin gives (959, 519)
    // minus (209, 99), so (750, 420).
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TInitialScreen::ShowMsg(const QString &Msg, bool ShowCancelButton)
{
    LabelProgress->setText(Msg);
    ButtonCancel->setVisible(ShowCancelButton);
    // While the button stays shown, a click made during one message is still set at the next.
    if (!ShowCancelButton)
        Cancel = false;
    // The repaint draws the text at once; processEvents then takes waiting clicks, but also other
    // events, so slots can run inside this call.
    repaint();
    QApplication::processEvents();
}

void TInitialScreen::ButtonCancelClick()
{
    Cancel = true;
}
