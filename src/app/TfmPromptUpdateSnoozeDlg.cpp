/*
 * Shows an update offer and turns the user's choice into one number. The buttons and menu entries
 * store their choice in Snooze and accept the dialog, while Cancel, Escape and closing reject it.
 * Result() combines the two, so Snooze alone doesn't tell an update from a cancelled prompt: both
 * leave it at 0. PromptUpdate wraps the whole exchange in one modal call.
 */
#include "app/TfmPromptUpdateSnoozeDlg.h"

#include <QtGui/QDesktopServices>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

TfmPromptUpdateSnoozeDlg::TfmPromptUpdateSnoozeDlg(QWidget *Owner, const QString &Title, const QString &Body,
                                                   const QString &UpdateCaption, const QString &ReleaseNotesURL,
                                                   bool AllowSnooze, bool AllowOptOut, const QColor &HeadingColor)
    : TfmBaseDlg(Owner, true), fReleaseNotesURL(ReleaseNotesURL)
{
    setObjectName(QStringLiteral("fmPromptUpdateSnoozeDlg"));
    setWindowTitle(Title);
    auto *layout = new QVBoxLayout(this);
    LabelHeading = new QLabel(QLatin1Char(' ') + Title + QLatin1Char(' '), this);
    LabelHeading->setObjectName(QStringLiteral("LabelHeading"));
    LabelHeading->setAutoFillBackground(true);
    // name() gives the colour as "#rrggbb", which the style sheet reads: QColor(0, 120, 215)
    // becomes "#0078d7". Any transparency is dropped.
    LabelHeading->setStyleSheet(QStringLiteral("background-color: %1; color: white;").arg(HeadingColor.name()));
    LabelBody = new QLabel(Body, this);
    LabelBody->setObjectName(QStringLiteral("LabelBody"));
    LabelBody->setWordWrap(true);
    layout->addWidget(LabelHeading);
    layout->addWidget(LabelBody, 1);

    auto *buttons = new QHBoxLayout;
    ButtonReleaseNotes = new QPushButton(QStringLiteral("Release Notes"), this);
    ButtonReleaseNotes->setObjectName(QStringLiteral("ButtonReleaseNotes"));
    ButtonReleaseNotes->setVisible(!ReleaseNotesURL.isEmpty());
    // Uses the member copy, since the constructor's reference parameter is gone by the time of a
    // click. The dialog stays open, so the notes can be read before choosing.
    connect(ButtonReleaseNotes, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl(fReleaseNotesURL)); });
    ButtonUpdate = new QPushButton(UpdateCaption, this);
    ButtonUpdate->setObjectName(QStringLiteral("ButtonUpdate"));
    ButtonUpdate->setDefault(true);
    connect(ButtonUpdate, &QPushButton::clicked, this, [this] {
        // Stored before accept(), so that whatever accept() notifies already reads the right
        // Result().
        Snooze = 0;
        accept();
    });
    ButtonSnooze = new QToolButton(this);
    ButtonSnooze->setObjectName(QStringLiteral("ButtonSnooze"));
    ButtonSnooze->setText(QStringLiteral("Remind Me Tomorrow"));
    // Splits the button: its face emits clicked and means tomorrow, while the arrow opens the menu
    // with the other choices.
    ButtonSnooze->setPopupMode(QToolButton::MenuButtonPopup);
    // setMenu() doesn't take ownership, so the button is made the menu's parent and deletes it.
    auto *menu = new QMenu(ButtonSnooze);
    MenuNextWeek = menu->addAction(QStringLiteral("Remind Me Next Week"));
    MenuOptOut = menu->addAction(QStringLiteral("Don't Remind Me Again"));
    MenuOptOut->setObjectName(QStringLiteral("MenuOptOut"));
    // The opt-out needs both flags; with AllowSnooze false the button that carries the menu is
    // hidden anyway.
    MenuOptOut->setVisible(AllowSnooze && AllowOptOut);
    ButtonSnooze->setMenu(menu);
    connect(ButtonSnooze, &QToolButton::clicked, this, [this] { SnoozeClick(1); });
    connect(MenuNextWeek, &QAction::triggered, this, [this] { SnoozeClick(2); });
    connect(MenuOptOut, &QAction::triggered, this, [this] { SnoozeClick(3); });
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Exactly one of the two shows. When snoozing is allowed there is no Cancel button, but Escape
    // or closing the window still gives -1.
    ButtonSnooze->setVisible(AllowSnooze);
    ButtonCancel->setVisible(!AllowSnooze);
    buttons->addWidget(ButtonReleaseNotes);
    buttons->addStretch(1);
    buttons->addWidget(ButtonUpdate);
    buttons->addWidget(ButtonSnooze);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    resize(520, 300);
}

// Value is the number Result() will return, so it must keep to the codes listed there: 1, 2 or 3.
void TfmPromptUpdateSnoozeDlg::SnoozeClick(int Value)
{
    Snooze = Value;
    accept();
}

int PromptUpdate(const QString &Title, const QString &Body, const QString &UpdateCaption,
                 const QString &ReleaseNotesURL, bool AllowSnooze, bool AllowOptOut, const QColor &HeadingColor)
{
    TfmPromptUpdateSnoozeDlg dlg(nullptr, Title, Body, UpdateCaption, ReleaseNotesURL, AllowSnooze, AllowOptOut,
                                 HeadingColor);
    // The return value of exec() isn't used, as it tells only accepted from rejected; Result()
    // adds which choice was made.
    dlg.exec();
    return dlg.Result();
}
