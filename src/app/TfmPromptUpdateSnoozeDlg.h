#pragma once

#include "controls/TfmBaseDlg.h"

class QAction;
class QLabel;
class QPushButton;
class QToolButton;

// The one prompt of an update check: install, remind later, or (for beta
// updates offered on request) never again.
class TfmPromptUpdateSnoozeDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    TfmPromptUpdateSnoozeDlg(QWidget *Owner, const QString &Title, const QString &Body, const QString &UpdateCaption,
                             const QString &ReleaseNotesURL, bool AllowSnooze, bool AllowOptOut,
                             const QColor &HeadingColor);

    // -1 cancelled or closed; 0 update; 1 tomorrow; 2 next week; 3 never again.
    int Result() const { return result() == QDialog::Rejected ? -1 : Snooze; }

    QLabel *LabelHeading = nullptr;
    QLabel *LabelBody = nullptr;
    QPushButton *ButtonReleaseNotes = nullptr;
    QPushButton *ButtonUpdate = nullptr;
    QToolButton *ButtonSnooze = nullptr;
    QAction *MenuNextWeek = nullptr;
    QAction *MenuOptOut = nullptr;
    QPushButton *ButtonCancel = nullptr;
    int Snooze = 0;

private:
    void SnoozeClick(int Value);
    QString fReleaseNotesURL;
};

// The prompt run modally; its result as above.
int PromptUpdate(const QString &Title, const QString &Body, const QString &UpdateCaption,
                 const QString &ReleaseNotesURL, bool AllowSnooze, bool AllowOptOut, const QColor &HeadingColor);
