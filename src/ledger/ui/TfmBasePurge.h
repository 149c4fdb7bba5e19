#pragma once

#include "controls/TfmBaseDlg.h"

#include <QDateTime>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class TDateEdit;
class TDMAppServerClient;
class TDMBaseLocalDatasnap;
class TDMBaseLocalPurge;

// The window of a purge: a date, then the count, a confirmation and the
// purge, each on a worker thread under the processing window. It stays open
// after a purge, a refusal or an error; only Cancel closes it.
class TfmBasePurge : public TfmBaseDlg
{
    Q_OBJECT

public:
    // The login's permission levels the purge windows obey; the shell fills
    // them at login (0 read only, 1 read/write, 2 read/write/delete, 3 none).
    struct TPermissions
    {
        int GLPermissionLevel = 3;
        int PaymentPermissionLevel = 3;
        int InvoicePermissionLevel = 3;
    };
    static TPermissions &Permissions();

    TfmBasePurge(QWidget *Owner, TDMAppServerClient *Connection, const QString &Caption);
    ~TfmBasePurge() override;

    std::unique_ptr<TDMBaseLocalPurge> DMLocalPurge;
    QString fNoPurgeRecordsFound;
    QString fPurgeConfirmation;
    QLabel *Label1 = nullptr;
    TDateEdit *DateEdit1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    // Tests answer the confirmation and see the messages here.
    std::function<bool(const QString &Text)> Confirm;
    std::function<void(const QString &Text)> Inform;

    bool Validate() override;
    void FormShow() override;

public slots:
    void Button1Click();

protected:
    virtual int RequestPurgeCount();
    virtual void RequestPurge();
    virtual int GetPurgeCount();
    // The module whose connection Cancel in the processing window reaches.
    virtual TDMBaseLocalDatasnap *ProcessingModule();
    void Purge();
    void PromptPurge(const QString &Msg);
    // A check box shown checked and disabled under the date.
    QCheckBox *AddFixedCheckBox(const QString &Caption);
    void showEvent(QShowEvent *Event) override;

    TDMAppServerClient *m_connection = nullptr;

private:
    QDateTime AsOfDate();
    // Runs Work on a worker thread under the processing window.
    void RunThread(const QString &Caption, const std::function<void()> &Work);
};
