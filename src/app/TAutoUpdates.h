#pragma once
// The global defaults' page of automatic updates: whether the program checks at log-in and
// which beta releases the agency takes.

#include <QMap>
#include <QWidget>

class QGroupBox;
class QRadioButton;

class TAutoUpdates : public QWidget
{
    Q_OBJECT

public:
    explicit TAutoUpdates(QWidget *Parent = nullptr);

    QGroupBox *GroupBeta = nullptr;
    QRadioButton *RadioButtonAlwaysCheck = nullptr;
    QRadioButton *RadioButtonNeverCheck = nullptr;
    QRadioButton *RadioButtonNoBeta = nullptr;
    QRadioButton *RadioButtonAllowOptInBeta = nullptr;
    QRadioButton *RadioButtonMandatoryBeta = nullptr;

    // From the stored settings: beta choice (1057) and never-check (1058), empty when missing.
    void Load(const QString &BetaSetting, const QString &SkipSetting);
    // The settings to write, by number: with the always-check button 1058 "N", 1056 "Y" and
    // the beta choice; with the never-check button only 1058 "Y" (the stored beta choice
    // stays).
    QMap<int, QString> SettingsToStore() const;

    bool Change = false;

public slots:
    void RadioButtonClick();
    void UpdateBetaOptions();
};
