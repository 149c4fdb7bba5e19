#pragma once
// The client of an interface record whose client ID matches no profile:
// chosen by name as a leisure or corporate profile.

#include "controls/TfmBaseKDVDlg.h"
#include "interface/ui/TIntfNewProfile.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDMAppServerClient;
class TVKProfileEdit;

class TSelClientDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TSelClientDlg(QWidget *Owner = nullptr);

    QComboBox *ComboProfileType = nullptr;
    TVKProfileEdit *EditClient = nullptr;
    QPushButton *BtnClientName = nullptr;
    QLineEdit *EditAddress1 = nullptr;
    QLineEdit *EditAddress2 = nullptr;
    QLineEdit *EditCityStateZip = nullptr;
    QLineEdit *EditInterfaceId = nullptr;
    QLineEdit *EditPhone = nullptr;
    QLineEdit *EditFax = nullptr;
    QLineEdit *EditEmail = nullptr;
    QLineEdit *EditAgentId = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    // The name as the record gave it, and its primary agent.
    QString FullName;
    qint64 AgentNo = -1;
    // The record's city, state and zip, shown together.
    QString City, State, Zip;
    // Null: the process's.
    TDMAppServerClient *Connection = nullptr;

    std::function<void(const QString &)> ShowError;
    TIntfNewProfile::TRunner RunProfileForm;

    void SetCityStateZip(const QString &ACity, const QString &AState, const QString &AZip);

    // "JOHN Q SMITH" as a leisure name: "SMITH/JOHN Q"; a name that has a
    // "/" already is kept.
    static QString IndividualName(const QString &Name);

    // 0 leisure, 1 corporate.
    void SetProfileType(int Index);
    // Closes with OK only with a chosen profile.
    void BtnOKClick();
    // A new leisure or corporate profile from the edit's text and the
    // record's address, communications and primary agent; once saved it is
    // the choice and the dialog closes with OK.
    void EditClientCreateNew();
    // The kind of the chosen profile: "I" leisure, "C" corporate.
    QString ChosenProfileType();

protected:
    void FormShow() override;
};
