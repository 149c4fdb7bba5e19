#include "interface/ui/TSelProfileDlg.h"

#include "controls/ControlErrors.h"
#include "controls/OkCancelRow.h"
#include "controls/TVKProfileEdit.h"
#include "profiles/ui/TfmProfileQueryDlg.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// The profile picker's type indexes.
constexpr int kVendorIndex = 2;
constexpr int kAgentIndex = 3;
} // namespace

TSelProfileDlg::TSelProfileDlg(TKind Kind, QWidget *Owner) : TfmBaseKDVDlg(Owner, true), fKind(Kind)
{
    const bool vendor = Kind == pkVendor;
    setObjectName(vendor ? QStringLiteral("SelVendorDlg") : QStringLiteral("SelAgentDlg"));
    setWindowTitle(vendor ? QStringLiteral("Select Vendor") : QStringLiteral("Select Agent ID"));
    ShowError = [this](const QString &Text) { QMessageBox::critical(this, windowTitle(), Text); };
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    EditProfile = new TVKProfileEdit(this);
    EditProfile->setObjectName(QStringLiteral("EditProfile"));
    EditProfile->ProfileTypes = vendor ? prVendor : prAgent;
    BtnSearch = new QPushButton(vendor ? QStringLiteral("Vendor Name") : QStringLiteral("Agent ID"), this);
    BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    row->addWidget(EditProfile, 1);
    row->addWidget(BtnSearch);
    layout->addLayout(row);
    TOkCancelRow buttons = TOkCancelRow::Make(this);
    BtnOK = buttons.Ok;
    BtnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    connect(BtnSearch, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            qint64 chosen = 0;
            TfmProfileQueryDlg::SelectProfile(fKind == pkVendor ? kVendorIndex : kAgentIndex, EditProfile->text(),
                                              chosen);
            if (chosen > 0) {
                EditProfile->SetProfileNo(chosen);
                accept();
            }
        });
    });
    connect(BtnOK, &QPushButton::clicked, this, &TSelProfileDlg::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Created();
}

void TSelProfileDlg::BtnOKClick()
{
    if (EditProfile->text().trimmed().isEmpty()) {
        ShowError(fKind == pkVendor ? QStringLiteral("Vendor Name Is Missing.") : QStringLiteral("Agent Name Is Missing."));
        return;
    }
    if (EditProfile->ProfileNo() > 0)
        accept();
}
