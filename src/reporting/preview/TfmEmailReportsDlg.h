#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// How several reports are e-mailed: one message per report or one for all.
// Kept by its preview, so the choices stay for the next e-mail.
class TfmEmailReportsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TfmEmailReportsDlg(QWidget *Owner = nullptr);

    QRadioButton *RadioButtonSeparate = nullptr, *RadioButtonCombined = nullptr;
    QCheckBox *CheckBoxPreview = nullptr, *CheckBoxUseFax = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *EditSubject = nullptr;

    // Both radio buttons: the separate-message choices only with separate messages.
    void RadioButtonClick(QRadioButton *Clicked);
};
