#pragma once
// The start-up screen: banner and version while the program starts and logs in, freed
// once the main window has shown (or the login failed).

#include "controls/TfmBaseDlg.h"

class QLabel;
class QPushButton;
class TfrmSplash;

class TInitialScreen : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TInitialScreen(QWidget *Owner = nullptr);

    // Shows Msg as the progress text and the Cancel button or not (hiding it clears Cancel),
    // then lets the screen repaint.
    void ShowMsg(const QString &Msg, bool ShowCancelButton);

    bool Cancel = false;

    TfrmSplash *frmSplash1 = nullptr;
    QLabel *LabelKDVVersion = nullptr;
    QLabel *LabelNotice = nullptr;
    QLabel *LabelProgress = nullptr;
    QPushButton *ButtonCancel = nullptr;

private:
    void ButtonCancelClick();
};
