#pragma once
// "Traveler Search": the shared traveler records by name. As a picker it lets a traveler
// who already belongs to another profile be linked instead of entered twice; from a row
// it opens the profiles the traveler belongs to.

#include "controls/TfmBaseRecQueryDlg.h"

#include <QPointer>

#include <memory>

class QLineEdit;
class QPushButton;
class TDMAppServerClient;
class TDMLocalTravelerQuery;
class TfmProfileQueryDlg;

class TfmTravelerQueryDlg : public TfmBaseRecQueryDlg
{
    Q_OBJECT

public:
    // Connection: the session's connection (null: the process-wide one).
    explicit TfmTravelerQueryDlg(QWidget *Owner = nullptr, bool Modal = true, TDMAppServerClient *Connection = nullptr);
    ~TfmTravelerQueryDlg() override;

    QLineEdit *EditFirstName = nullptr;
    QLineEdit *EditMiddleName = nullptr;
    QLineEdit *EditLastName = nullptr;
    QPushButton *BtnAssociatedProfiles = nullptr;

    qint64 SelectedPassengerNo = 0;
    qint64 SelectedPassengerAssociatedProfileNo = 0;
    QString SelectedPassengerName;
    QString SelectedPassengerFirstName;
    QString SelectedPassengerMiddleName;
    QString SelectedPassengerLastName;

    // Raises "You must fill in at least two choices from First, Middle, and/or Last Name."
    // unless two of the three names are given.
    static void CheckCriteria(const QString &FirstName, const QString &MiddleName, const QString &LastName);

    void PrepareQuery() override;
    void SelectRecord() override;
    void ViewRecord() override;
    QString GetRegistryKeyName() const override { return QStringLiteral("TravelerQuery"); }
    QString GetRecNoFieldName() const override { return QStringLiteral("PassengerNo"); }

    // The profiles of the selected traveler in a profile query of their own, owned by
    // Owner (may be null) and run at once.
    TfmProfileQueryDlg *ShowAssociatedProfiles(QWidget *Owner, const QString &Caption = QString());
    // The profile query opened last (tests look at it).
    QPointer<TfmProfileQueryDlg> AssociatedProfiles;

public slots:
    void BtnAssociatedProfilesClick();

private:
    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TDMLocalTravelerQuery> DMTravelerQuery;
};
