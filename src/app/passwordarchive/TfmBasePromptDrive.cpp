/*
 * Provides the shared body of the drive dialogs: a memo, a drive list with a matching picture, and
 * OK and Cancel. The list is read at construction and again each time it is about to drop down,
 * through a small combo box class that calls back first. Each change of selection updates the
 * picture. Derived classes supply the texts and the work behind OK.
 */
#include "app/passwordarchive/TfmBasePromptDrive.h"

#include "database/passwordarchive/RemovableDrives.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QVBoxLayout>

#include <functional>

namespace
{
// A drop-down list that tells its dialog before it opens.
class TDriveCombo : public QComboBox
{
public:
    TDriveCombo(QWidget *Parent, std::function<void()> BeforeOpen)
        : QComboBox(Parent), m_beforeOpen(std::move(BeforeOpen))
    {
    }
    void showPopup() override
    {
        // The callback comes first, so the popup is laid out from the refreshed items.
        m_beforeOpen();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_beforeOpen;
};
}

TfmBasePromptDrive::TfmBasePromptDrive(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmBasePromptDrive"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    lblDrive = new QLabel(QStringLiteral("Drive"), this);
    cbTargetDrive = new TDriveCombo(this, [this] { cbTargetDriveDropDown(); });
    cbTargetDrive->setObjectName(QStringLiteral("cbTargetDrive"));
    lblDrive->setBuddy(cbTargetDrive);
    imFloppy = new QLabel(this);
    imFloppy->setObjectName(QStringLiteral("imFloppy"));
    imFloppy->setPixmap(style()->standardIcon(QStyle::SP_DriveFDIcon).pixmap(32));
    imFloppy->hide();
    imUSB = new QLabel(this);
    imUSB->setObjectName(QStringLiteral("imUSB"));
    imUSB->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32));
    imUSB->hide();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *drive = new QHBoxLayout;
    drive->addWidget(imFloppy);
    drive->addWidget(imUSB);
    drive->addWidget(lblDrive);
    drive->addWidget(cbTargetDrive, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Memo1);
    main->addLayout(drive);
    main->addLayout(buttons);

    // The lambda makes a virtual call at the time of the click, so a derived btnOKClick is reached
    // although this is connected in the base constructor.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbTargetDrive, &QComboBox::currentIndexChanged, this, [this] { ShowDriveImage(); });

    // The argument is evaluated first, so the list is already filled when the default index is
    // applied.
    cbTargetDrive->setCurrentIndex(RemovableDrives::DefaultIndex(FillDriveList()));
    // With no drives the index stays at -1 and no change is signalled; without this call both
    // pictures would stay hidden.
    ShowDriveImage();
}

TfmBasePromptDrive::~TfmBasePromptDrive() = default;

QStringList TfmBasePromptDrive::FillDriveList()
{
    cbTargetDrive->clear();
    const QStringList drives = RemovableDrives::List();
    cbTargetDrive->addItems(drives);
    // Adding items to an empty combo box selects the first one, so the selection is cleared again.
    // Callers choose the index themselves from the returned list, which is in the same order.
    cbTargetDrive->setCurrentIndex(-1);
    return drives;
}

QString TfmBasePromptDrive::SelectedDrive() const
{
    return cbTargetDrive->currentIndex() < 0 ? QString() : cbTargetDrive->currentText();
}

void TfmBasePromptDrive::ShowDriveImage()
{
    // Exactly one picture is shown; whatever isn't reported as a floppy gets the USB one,
    // including an empty selection if IsFloppy denies it.
    const bool floppy = RemovableDrives::IsFloppy(SelectedDrive());
    imFloppy->setVisible(floppy);
    imUSB->setVisible(!floppy);
}

void TfmBasePromptDrive::cbTargetDriveDropDown()
{
    // Remembered by text, because positions shift: with "E:" and "F:" listed and "F:" selected at
    // 1, removing "E:" moves it to 0. If the drive is gone, findText gives -1 and nothing is
    // selected.
    const QString selected = SelectedDrive();
    // The selection comes back even when reading the drives fails.
    auto restore = qScopeGuard([&] { cbTargetDrive->setCurrentIndex(cbTargetDrive->findText(selected)); });
    // Must come after the guard is set up, since it empties the list and clears the selection.
    FillDriveList();
}
