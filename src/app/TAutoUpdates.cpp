/*
 * Shows and edits the update choices as two groups of radio buttons, one for checking at log in
 * and one for Beta versions. Load turns stored letters into checked buttons, and SettingsToStore
 * turns the buttons back into letters by setting number. Clicks mark the page as changed and
 * refresh the Beta group, which is enabled only while checking is on.
 */
#include "app/TAutoUpdates.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
// Adds a button with its explanation below it. Group must already have a layout, and as the parent
// it also makes its buttons exclude each other, so the two groups are chosen independently.
QRadioButton *AddChoice(QGroupBox *Group, const char *Name, const QString &Caption, const QString &Explanation)
{
    auto *b = new QRadioButton(Caption, Group);
    b->setObjectName(QString::fromLatin1(Name));
    auto *l = new QLabel(Explanation, Group);
    l->setWordWrap(true);
    l->setIndent(20);
    Group->layout()->addWidget(b);
    Group->layout()->addWidget(l);
    return b;
}
} // namespace

TAutoUpdates::TAutoUpdates(QWidget *Parent)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("AutoUpdates"));
    auto *layout = new QVBoxLayout(this);
    auto *check = new QGroupBox(QStringLiteral("Auto Updates For Feature Enhancements (minor updates, no database changes)"), this);
    check->setLayout(new QVBoxLayout);
    RadioButtonAlwaysCheck = AddChoice(check, "RadioButtonAlwaysCheck", QStringLiteral("Always check for updates at log in (recommended)"),
                                       QStringLiteral("Feature enhancements are offered to each user when logging in."));
    RadioButtonNeverCheck = AddChoice(
        check, "RadioButtonNeverCheck",
        QStringLiteral("DO NOT check for Feature Enhancement updates at log in.  This agency will update manually at their "
                       "discretion (not recommended)."),
        QStringLiteral("Help > Check For Updates still looks for updates when asked."));
    GroupBeta = new QGroupBox(QStringLiteral("Beta Options"), this);
    GroupBeta->setObjectName(QStringLiteral("GroupBeta"));
    GroupBeta->setLayout(new QVBoxLayout);
    RadioButtonNoBeta = AddChoice(GroupBeta, "RadioButtonNoBeta",
                                  QStringLiteral("Receive featured enhancements upon public release, no Beta testing."),
                                  QStringLiteral("Only released versions are installed."));
    RadioButtonAllowOptInBeta = AddChoice(GroupBeta, "RadioButtonAllowOptInBeta",
                                          QStringLiteral("Allow individual users to opt-in as Beta testers."),
                                          QStringLiteral("Each user may choose Help > Enable Beta Updates."));
    RadioButtonMandatoryBeta = AddChoice(GroupBeta, "RadioButtonMandatoryBeta",
                                         QStringLiteral("Require all users to become Beta testers."),
                                         QStringLiteral("Every user receives Beta versions."));
    layout->addWidget(check);
    layout->addWidget(GroupBeta);
    layout->addStretch();
    // The clicked signal comes from the user and not from setChecked, so filling the page in Load
    // does not count as a change.
    for (QRadioButton *b : {RadioButtonAlwaysCheck, RadioButtonNeverCheck, RadioButtonNoBeta, RadioButtonAllowOptInBeta,
                            RadioButtonMandatoryBeta})
        connect(b, &QRadioButton::clicked, this, &TAutoUpdates::RadioButtonClick);
}

void TAutoUpdates::Load(const QString &BetaSetting, const QString &SkipSetting)
{
    // "Y" is mandatory and "O" is opt-in; anything else, including an empty value, means no Beta.
    if (BetaSetting == QLatin1String("Y"))
        RadioButtonMandatoryBeta->setChecked(true);
    else if (BetaSetting == QLatin1String("O"))
        RadioButtonAllowOptInBeta->setChecked(true);
    else
        RadioButtonNoBeta->setChecked(true);
    // Only an empty value or "N" keeps the check on; every other value selects the button that
    // turns it off.
    if (SkipSetting.isEmpty() || SkipSetting == QLatin1String("N"))
        RadioButtonAlwaysCheck->setChecked(true);
    else
        RadioButtonNeverCheck->setChecked(true);
    // Setting the buttons in code runs no click handler, so the Beta group is brought up to date
    // here. Change is cleared last, which makes the loaded state the unchanged one.
    UpdateBetaOptions();
    Change = false;
}

QMap<int, QString> TAutoUpdates::SettingsToStore() const
{
    QMap<int, QString> s;
    // With checking off, only 1058 is returned; 1056 and 1057 are left out, so the map says
    // nothing about the Beta choice.
    if (RadioButtonNeverCheck->isChecked()) {
        s.insert(1058, QStringLiteral("Y"));
        return s;
    }
    // Checking on with opt-in selected gives 1056 "Y", 1057 "O" and 1058 "N".
    s.insert(1058, QStringLiteral("N"));
    s.insert(1056, QStringLiteral("Y"));
    s.insert(1057, RadioButtonMandatoryBeta->isChecked() ? QStringLiteral("Y")
                   : RadioButtonAllowOptInBeta->isChecked() ? QStringLiteral("O")
                                                            : QStringLiteral("N"));
    return s;
}

void TAutoUpdates::RadioButtonClick()
{
    // A click on the button already selected also arrives here and sets Change.
    UpdateBetaOptions();
    Change = true;
}

void TAutoUpdates::UpdateBetaOptions()
{
    // Disabling the group keeps its selected button, so the Beta choice is still there when
    // checking is turned on again.
    GroupBeta->setEnabled(!RadioButtonNeverCheck->isChecked());
}
