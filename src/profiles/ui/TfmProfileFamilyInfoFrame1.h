#pragma once
// The Travelers (or Contacts) page of the profile window: the profile's travelers, each a
// traveler record that several profiles may share, with its own cards and communications.
// Adding one first looks for a matching traveler already on file, so the same person is
// linked rather than entered twice.

#include "controls/TfmBaseAddModifyCDSFrame.h"

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class TDMLocalProfile;

// The traveler chosen in the traveler search.
struct TTravelerChoice
{
    qint64 PassengerNo = 0;
    QString FirstName;
    QString MiddleName;
    QString LastName;
    // The lowest profile number the traveler is linked to; 0 none.
    qint64 ProfileNo = 0;
};

class TfmProfileFamilyInfoFrame1 : public TfmBaseAddModifyCDSFrame
{
    Q_OBJECT

public:
    explicit TfmProfileFamilyInfoFrame1(QWidget *Parent = nullptr);
    ~TfmProfileFamilyInfoFrame1() override;

    qint64 ProfileNo = 0;
    TDMLocalProfile *ProfileDM = nullptr;
    // The traveler on file chosen for the row being added; 0 for a new traveler.
    qint64 LinkedPassengerNo = 0;
    // The profile's type code: the captions and the delete warning follow it.
    QString ProfileType = QStringLiteral("I");
    // The user's authorization (0 manager, 1 user, 2 administrator).
    int Authorization = 1;

    QLineEdit *EditFirstname = nullptr;
    QLineEdit *EditMiddle = nullptr;
    QLineEdit *EditLastname = nullptr;
    QLineEdit *EditDept = nullptr;
    QLabel *LabelRelationship = nullptr;
    QLineEdit *EditRelationship = nullptr;
    QLineEdit *DisplayPrimaryPhone = nullptr;
    QLineEdit *DisplayPrimaryEmail = nullptr;
    QCheckBox *PrimaryCheckBox = nullptr;
    QLabel *LabelYPID = nullptr;
    QLineEdit *EditYPID = nullptr;
    QPushButton *BtnPrimary = nullptr;
    QPushButton *BtnPaymentInfo = nullptr;
    QPushButton *BtnCommInfo = nullptr;
    QPushButton *BtnAssociatedProfiles = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *DeleteItem = nullptr;
    QAction *PaymentInfoItem = nullptr;
    QAction *CommInfoItem = nullptr;
    QAction *AssociatedProfilesItem = nullptr;
    QAction *PrimaryItem = nullptr;
    QAction *ExportItem = nullptr;

    // The traveler search for the typed names; true when the user chose a traveler.
    std::function<bool(const QString &FirstName, const QString &MiddleName, const QString &LastName,
                       TTravelerChoice &Choice)>
        SearchTraveler;
    // "Incomplete Traveler Search Criteria" (OK/Cancel); true: OK.
    std::function<bool(const QString &Question)> ConfirmIncomplete;
    // The warning before a synchronised traveler is deleted (Yes/No); true: Yes.
    std::function<bool(const QString &Question)> ConfirmDelete;
    // The traveler dialogs of the current traveler: cards (Cards true) or communications;
    // true when something changed.
    std::function<bool(bool Cards)> EditTravelerDetails;
    // The profiles the traveler is linked to.
    std::function<void(qint64 PassengerNo)> ShowAssociatedProfiles;
    // The export's question (Yes/No; true: Yes), its file ("Save Traveler/Contact Data";
    // empty: cancelled) and its closing message.
    std::function<bool(const QString &Question)> ConfirmExport;
    std::function<QString()> ChooseExportFile;
    std::function<void(const QString &Message)> ShowMessage;

    // The selected traveler's record as JSON in a file the user chooses.
    void ExportTraveler();

    // The primary value of a type (2 phone, 3 e-mail) in the current traveler's list.
    QString PrimaryCommValue(int CommType) const;

    void Translate() override;
    // Binds ProfileDM's travelers (ProfileDM is set first).
    void Initialize(QObject *DM) override;
    void Reset() override;
    void ClearFields() override;
    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn) override;
    void AddRecord() override;
    void DeleteRecord() override;

    // Puts the names in and adds the traveler when both are given; never raises.
    void AddDefaultFamilyMember(const QString &FirstName, const QString &LastName);
    // The selected traveler made the only primary one.
    void MakePrimary();

public slots:
    void BtnPrimaryClick();
    void BtnPaymentInfoClick();
    void BtnCommInfoClick();
    void BtnAssociatedProfilesClick();

private:
    void FieldsChanged();
    void SelectionButtons();
    void EditDetails(bool Cards);
    bool m_loading = false;
};
