/*
 * Selects a vendor or agent profile in one of three ways: by typing a name and pressing OK,
 * through the search picker, or by creating a new profile. Each way ends with the profile number
 * in EditProfile, then Chosen(), then accept(), so a derived dialog can read the choice in
 * Chosen() before the dialog closes.
 */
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

// Created() is not called here; TSelVendorDlg calls it after adding its own rows. The row with
// EditProfile must remain the first item of fLayout, because that dialog adds a button to it by
// position.
TSelProfileDlg::TSelProfileDlg(TKind Kind, QWidget *Owner) : TfmBaseKDVDlg(Owner, true), fKind(Kind)
{
    const bool vendor = Kind == pkVendor;
    ShowError = [this](const QString &Text) { QMessageBox::critical(this, windowTitle(), Text); };
    fLayout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    EditProfile = new TVKProfileEdit(this);
    EditProfile->setObjectName(QStringLiteral("EditProfile"));
    EditProfile->ProfileTypes = vendor ? prVendor : prAgent;
    EditProfile->AllowNew = true;
    BtnSearch = new QPushButton(vendor ? QStringLiteral("Vendor Name") : QStringLiteral("Agent ID"), this);
    BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    row->addWidget(EditProfile, 1);
    row->addWidget(BtnSearch);
    fLayout->addLayout(row);
    TOkCancelRow buttons = TOkCancelRow::Make(this);
    BtnOK = buttons.Ok;
    BtnCancel = buttons.Cancel;
    fLayout->addLayout(buttons.Row);
    connect(BtnSearch, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            qint64 chosen = 0;
            TfmProfileQueryDlg::SelectProfile(fKind == pkVendor ? kVendorIndex : kAgentIndex, EditProfile->text(),
                                              chosen);
            // Still 0 when the picker set no profile, and the dialog then stays open with its
            // text.
            if (chosen > 0) {
                EditProfile->SetProfileNo(chosen);
                Chosen();
                accept();
            }
        });
    });
    connect(EditProfile, &TVKBaseComboEdit::OnCreateNew, this, [this] { CreateNewProfile(); });
    connect(BtnOK, &QPushButton::clicked, this, &TSelProfileDlg::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelProfileDlg::BtnOKClick()
{
    if (EditProfile->text().trimmed().isEmpty()) {
        ShowError(fKind == pkVendor ? QStringLiteral("Vendor Name Is Missing.") : QStringLiteral("Agent Name Is Missing."));
        return;
    }
    ControlErrors::Run(this, [this] {
        // The result test keeps Chosen() from running a second time on a dialog that was already
        // accepted. Text without a profile number leaves the dialog open.
        if (EditProfile->ProfileNo() > 0 && result() != QDialog::Accepted) {
            Chosen();
            accept();
        }
    });
}

void TSelProfileDlg::CreateNewProfile()
{
    // Kept aside so that the same text can fill the new profile and be put back if none is saved.
    const QString text = EditProfile->text();
    qint64 created = 0;
    ControlErrors::Run(this, [&] {
        created = TIntfNewProfile::Create(
            this, Connection, fKind == pkVendor ? QStringLiteral("V") : QStringLiteral("A"),
            [&](TProfileForm1 &Form) { FillNewProfile(Form, text); }, RunProfileForm);
    });
    // Covers both a creation that returned no number and one that failed inside the guarded call,
    // since created then keeps its initial 0.
    if (created <= 0) {
        EditProfile->SetText(text);
        return;
    }
    ControlErrors::Run(this, [&] {
        EditProfile->SetProfileNo(created);
        Chosen();
        accept();
    });
}
