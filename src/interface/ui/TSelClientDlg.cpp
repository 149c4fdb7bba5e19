/*
 * Lets the user match a client from an interface record to a profile, or make a new one from the
 * record's details. The caller fills the edits, FullName and the address parts; FormShow then
 * applies the profile type, which sets the search kind and the form of the name. There are three
 * ways to acceptance: OK on a matched name, a pick in the query window, and a saved new profile.
 * Each needs a profile number above 0, which the caller reads from EditClient afterwards.
 */
#include "interface/ui/TSelClientDlg.h"

#include "controls/ControlErrors.h"
#include "controls/OkCancelRow.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/translation/TranslationManager.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TfmProfileQueryDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TSelClientDlg::TSelClientDlg(QWidget *Owner) : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("SelClientDlg"));
    setWindowTitle(QStringLiteral("Select Client"));
    ShowError = [this](const QString &Text) { QMessageBox::critical(this, windowTitle(), Text); };
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    ComboProfileType = new QComboBox(this);
    ComboProfileType->setObjectName(QStringLiteral("ComboProfileType"));
    auto &t = Translate::TranslationManager();
    ComboProfileType->addItems({t.LookupString(QStringLiteral("StrIndividual"), QStringLiteral("Leisure")),
                                t.LookupString(QStringLiteral("StrCommercial"), QStringLiteral("Corporate"))});
    form->addRow(QStringLiteral("Profile Type "), ComboProfileType);
    auto *clientRow = new QHBoxLayout;
    EditClient = new TVKProfileEdit(this);
    EditClient->setObjectName(QStringLiteral("EditClient"));
    EditClient->AllowNew = true;
    BtnClientName = new QPushButton(QStringLiteral("Client Name"), this);
    BtnClientName->setObjectName(QStringLiteral("BtnClientName"));
    clientRow->addWidget(EditClient, 1);
    clientRow->addWidget(BtnClientName);
    form->addRow(QStringLiteral("Client"), clientRow);
    // Makes a read-only line for a value from the record; these are there to compare with, and are
    // copied into a new profile.
    auto shown = [this, form](const char *Caption, const char *Name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(Name));
        e->setReadOnly(true);
        form->addRow(QString::fromLatin1(Caption), e);
        return e;
    };
    EditAddress1 = shown("Address", "EditAddress1");
    EditAddress2 = shown("", "EditAddress2");
    EditCityStateZip = shown("City/State/Zip", "EditCityStateZip");
    EditInterfaceId = shown("Interface ID", "EditInterfaceId");
    EditPhone = shown("Phone", "EditPhone");
    EditFax = shown("Fax", "EditFax");
    EditEmail = shown("E-Mail", "EditEmail");
    EditAgentId = shown("Primary Agent ID", "EditAgentId");
    layout->addLayout(form);
    TOkCancelRow buttons = TOkCancelRow::Make(this);
    BtnOK = buttons.Ok;
    BtnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    // The activated signal comes only from a user's choice, so the setCurrentIndex call inside
    // SetProfileType does not call it again.
    connect(ComboProfileType, qOverload<int>(&QComboBox::activated), this, &TSelClientDlg::SetProfileType);
    connect(BtnClientName, &QPushButton::clicked, this, [this] {
        ControlErrors::Run(this, [this] {
            // Stays 0 when nothing is picked, and the dialog then remains open; a pick closes it
            // at once without OK.
            qint64 chosen = 0;
            TfmProfileQueryDlg::SelectProfile(ComboProfileType->currentIndex(), EditClient->text(), chosen);
            if (chosen > 0) {
                EditClient->SetProfileNo(chosen);
                accept();
            }
        });
    });
    connect(EditClient, &TVKBaseComboEdit::OnCreateNew, this, &TSelClientDlg::EditClientCreateNew);
    connect(BtnOK, &QPushButton::clicked, this, &TSelClientDlg::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Created();
}

// Puts a name in last/first form, taking the last word as the last name: "JOHN A SMITH" becomes
// "SMITH/JOHN A", and the single word "SMITH" becomes "SMITH/". A name that already has a slash is
// only trimmed.
QString TSelClientDlg::IndividualName(const QString &Name)
{
    const QString name = Name.trimmed();
    if (name.contains(QLatin1Char('/')))
        return name;
    const int last = name.lastIndexOf(QLatin1Char(' '));
    if (last < 0)
        return name + QLatin1Char('/');
    return (name.mid(last + 1) + QLatin1Char('/') + name.left(last).trimmed()).trimmed();
}

// Index 0 is leisure, anything else corporate. Going to corporate replaces the edit's text with
// FullName, so a name typed by the user is lost; going to leisure rearranges the current text
// unless it has a slash.
void TSelClientDlg::SetProfileType(int Index)
{
    ComboProfileType->setCurrentIndex(Index);
    if (Index == 0) {
        EditClient->ProfileTypes = prIndividual;
        if (!EditClient->text().contains(QLatin1Char('/')))
            EditClient->setText(IndividualName(EditClient->text()));
    } else {
        EditClient->ProfileTypes = prCommercial;
        EditClient->setText(FullName);
    }
}

void TSelClientDlg::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    // Setting the combo from code does not raise activated, so the type is applied here, once the
    // caller's name is in the edit.
    SetProfileType(ComboProfileType->currentIndex());
}

void TSelClientDlg::SetCityStateZip(const QString &ACity, const QString &AState, const QString &AZip)
{
    // The parts are kept beside the joined text because a new profile needs them separately, and a
    // city such as "NEW YORK" could not be split off again.
    City = ACity;
    State = AState;
    Zip = AZip;
    EditCityStateZip->setText(TIntfNewProfile::CityStateZip(City, State, Zip));
}

void TSelClientDlg::BtnOKClick()
{
    if (EditClient->text().trimmed().isEmpty()) {
        ShowError(QStringLiteral("Client Name Is Missing."));
        return;
    }
    // Set only inside the guarded call, so a lookup that ends in an error leaves it false and the
    // dialog open.
    bool chosen = false;
    ControlErrors::Run(this, [&] { chosen = EditClient->ProfileNo() > 0; });
    if (chosen)
        accept();
}

QString TSelClientDlg::ChosenProfileType()
{
    // The type of the matched profile counts before the combo, which may show another kind; the
    // combo decides only when the edit reports no type.
    const QString type = EditClient->ProfileType().trimmed();
    if (!type.isEmpty())
        return type;
    return ComboProfileType->currentIndex() == 0 ? QStringLiteral("I") : QStringLiteral("C");
}

void TSelClientDlg::EditClientCreateNew()
{
    // Taken before the profile window opens, both to fill the new profile and to put back if none
    // is saved.
    const QString text = EditClient->text();
    const bool individual = ComboProfileType->currentIndex() == 0;
    // Captures local variables by reference, which holds because Create calls it before returning;
    // it must not be stored for later.
    auto fill = [&](TProfileForm1 &Form) {
        QString last, first;
        if (individual)
            TIntfNewProfile::SplitName(text, last, first);
        // For a corporate client last and first are still empty here, and the whole text goes in
        // as the name.
        Form.SetDefaults(text, last, first, QString(), EditAddress1->text(), City, State, Zip, QString(), QString(),
                         QString(), QString(), QString(), EditInterfaceId->text(), QString());
        Form.EditAddress2->setText(EditAddress2->text());
        if (individual)
            Form.AddDefaultFamilyMember(first, last);
        // Communication kinds: 2 phone, 1 fax, 3 e-mail.
        for (auto [value, kind] : {std::pair{EditPhone->text(), 2}, std::pair{EditFax->text(), 1},
                                   std::pair{EditEmail->text(), 3}})
            if (!value.trimmed().isEmpty())
                Form.AddDefaultCommunication(value.trimmed(), kind, false, true);
        const QString agentId = EditAgentId->text().trimmed();
        // A known agent number is passed along with the ID; with only the ID the number is -1, and
        // with neither no primary agent is set.
        if (AgentNo > 0 || !agentId.isEmpty())
            Form.SetPrimaryAgent(AgentNo > 0 ? AgentNo : -1, agentId);
    };
    qint64 created = 0;
    ControlErrors::Run(this, [&] {
        created = TIntfNewProfile::Create(this, Connection, individual ? QStringLiteral("I") : QStringLiteral("C"),
                                          fill, RunProfileForm);
    });
    // Covers a cancelled window as well as an error, since created then stays 0; the typed text is
    // restored for another try.
    if (created <= 0) {
        EditClient->SetText(text);
        return;
    }
    ControlErrors::Run(this, [&] { EditClient->SetProfileNo(created); });
    // Checked again because the call above may have failed to set the new profile; the dialog then
    // stays open.
    if (EditClient->ProfileNo() > 0)
        accept();
}
