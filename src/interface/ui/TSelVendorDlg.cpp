/*
 * Extends the profile selection with the vendor details of an interface record, shown read-only,
 * and uses them for two things: narrowing the lookup by state and zip, and filling a new vendor's
 * profile. The caller fills the edits and calls SetCityStateZip before showing the dialog;
 * FormShow then runs Prepare, which derives the caption, the airline row and the match criteria
 * from them. Once a vendor is chosen, Chosen() fetches its commission rate into CmRate for the
 * caller.
 */
#include "interface/ui/TSelVendorDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TNumEdit.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/TProfileForm1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Replaces the %...% placeholders of a caption through the translation manager, so the words for
// state and zip can vary.
QString Substituted(const char *Text)
{
    return Translate::TranslationManager().StrSubstitute(QString::fromLatin1(Text));
}
} // namespace

TSelVendorDlg::TSelVendorDlg(QWidget *Owner) : TSelProfileDlg(pkVendor, Owner)
{
    setObjectName(QStringLiteral("SelVendorDlg"));
    setWindowTitle(QStringLiteral("Select Vendor"));
    BtnNew = new QPushButton(QStringLiteral("New"), this);
    BtnNew->setObjectName(QStringLiteral("BtnNew"));
    // Item 0 is the row the base constructor added first, holding EditProfile and BtnSearch. The
    // cast relies on that row being a QHBoxLayout, so a changed order or layout type in the base
    // must be followed here.
    static_cast<QHBoxLayout *>(fLayout->itemAt(0)->layout())->addWidget(BtnNew);
    auto *form = fForm = new QFormLayout;
    auto shown = [this, form](const QString &Caption, const char *Name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(Name));
        e->setReadOnly(true);
        form->addRow(Caption, e);
        return e;
    };
    EditAddress1 = shown(QStringLiteral("Address"), "EditAddress1");
    EditAddress2 = shown(QString(), "EditAddress2");
    EditCityStateZip = shown(Substituted("City/%STRSTATE%/%STRZIP%"), "EditCityStateZip");
    EditInterfaceId = shown(QStringLiteral("Interface ID"), "EditInterfaceId");
    EditPhone = shown(QStringLiteral("Phone"), "EditPhone");
    EditFax = shown(QStringLiteral("Fax"), "EditFax");
    EditAirlineNo = shown(QStringLiteral("Airline No"), "EditAirlineNo");
    ComboTravelCategory = new QComboBox(this);
    ComboTravelCategory->setObjectName(QStringLiteral("ComboTravelCategory"));
    // The order matters: FillNewProfile uses the selected position as an index into the profile
    // window's own category list. Empty parts are dropped so that a trailing separator adds no
    // blank entry.
    ComboTravelCategory->addItems(GlobalConsts::StrTravelCategoryItemList.split(QLatin1Char('\r'), Qt::SkipEmptyParts));
    ComboTravelCategory->setCurrentIndex(-1);
    form->addRow(QStringLiteral("Travel Category"), ComboTravelCategory);
    auto *checks = new QHBoxLayout;
    CheckMatchState = new QCheckBox(Substituted("Match %STRSTATE%"), this);
    CheckMatchState->setObjectName(QStringLiteral("CheckMatchState"));
    CheckMatchZip = new QCheckBox(Substituted("Match %STRZIP%"), this);
    CheckMatchZip->setObjectName(QStringLiteral("CheckMatchZip"));
    for (QCheckBox *c : {CheckMatchState, CheckMatchZip}) {
        c->setChecked(true);
        checks->addWidget(c);
    }
    form->addRow(QString(), checks);
    // Position 1 lies between the profile row and the OK/Cancel row, both added by the base.
    fLayout->insertLayout(1, form);
    OpenProfile = [this](qint64 ProfileNo) { ShowProfile(ProfileNo, 0, true, nullptr, this); };
    connect(BtnNew, &QPushButton::clicked, this, [this] { CreateNewProfile(); });
    // The clicked signal comes from the user and not from setChecked, so the initial checks above
    // set no criteria; Prepare calls both handlers for that.
    connect(CheckMatchState, &QCheckBox::clicked, this, &TSelVendorDlg::CheckMatchStateClick);
    connect(CheckMatchZip, &QCheckBox::clicked, this, &TSelVendorDlg::CheckMatchZipClick);
    connect(EditProfile, &TVKProfileEdit::OnDblClick, this, [this] {
        ControlErrors::Run(this, [this] {
            if (const qint64 no = EditProfile->ProfileNo(); no > 0)
                OpenProfile(no);
        });
    });
    Created();
}

// Updates the fields and their display but not the lookup criteria, which follow at the next
// Prepare or click on a match box.
void TSelVendorDlg::SetCityStateZip(const QString &ACity, const QString &AState, const QString &AZip)
{
    City = ACity;
    State = AState;
    Zip = AZip;
    EditCityStateZip->setText(TIntfNewProfile::CityStateZip(City, State, Zip));
}

void TSelVendorDlg::FormShow()
{
    TSelProfileDlg::FormShow();
    Prepare();
}

void TSelVendorDlg::Prepare()
{
    // A filled airline number is what marks the record as an airline's; the caption and the
    // visibility of the row follow from it.
    const bool airline = !EditAirlineNo->text().trimmed().isEmpty();
    if (airline)
        setWindowTitle(Translate::TranslationManager().LookupString(QStringLiteral("StrSelectAirlineVendor"),
                                                                     QStringLiteral("Select Airline Vendor")));
    // The row with its label.
    fForm->setRowVisible(EditAirlineNo, airline);
    // Without a state or zip there is nothing to match, so the box is disabled. It may stay
    // checked, as the handler then passes an empty criterion.
    CheckMatchState->setEnabled(!State.trimmed().isEmpty());
    CheckMatchZip->setEnabled(!Zip.trimmed().isEmpty());
    CheckMatchStateClick();
    CheckMatchZipClick();
}

void TSelVendorDlg::CheckMatchStateClick()
{
    EditProfile->MatchState = CheckMatchState->isChecked() ? State.trimmed() : QString();
}

void TSelVendorDlg::CheckMatchZipClick()
{
    EditProfile->MatchZip = CheckMatchZip->isChecked() ? Zip.trimmed() : QString();
}

// Called for the new profile's window with the text typed in the lookup. For an airline record
// with an interface ID, the airline's own profile is tried first; if it loads, the return skips
// the record's address, communications and category. Otherwise the record's details are filled in
// one by one.
void TSelVendorDlg::FillNewProfile(TProfileForm1 &Form, const QString &Text)
{
    Form.EditName->setText(Text);
    const QString interfaceId = EditInterfaceId->text().trimmed();
    if (!EditAirlineNo->text().trimmed().isEmpty() && !interfaceId.isEmpty() &&
        Form.LoadAirlineProfileVendor(interfaceId))
        return;
    Form.SetDefaults(Text, QString(), QString(), QString(), EditAddress1->text(), City, State, Zip, QString(),
                     QString(), QString(), QString(), QString(), interfaceId, QString());
    Form.EditAddress2->setText(EditAddress2->text());
    bool isNumber = false;
    const qint64 airlineNo = EditAirlineNo->text().trimmed().toLongLong(&isNumber);
    // isHidden() tells whether the edit itself was hidden, and does so even before its window is
    // shown, when isVisible() would be false. Text that is no number, or 0, leaves the field as it
    // is.
    if (!Form.EditAirlineNo->isHidden() && isNumber && airlineNo != 0)
        Form.EditAirlineNo->SetValue(airlineNo);
    // Communication kinds: 2 phone, 1 fax.
    if (!EditPhone->text().trimmed().isEmpty())
        Form.AddDefaultCommunication(EditPhone->text().trimmed(), 2, false, true);
    if (!EditFax->text().trimmed().isEmpty())
        Form.AddDefaultCommunication(EditFax->text().trimmed(), 1, false, true);
    const int category = ComboTravelCategory->currentIndex();
    // Guards against -1, meaning no category selected, and against a position beyond the end of
    // the profile window's list.
    if (category >= 0 && category < Form.ComboCheckListTravelCategory->Count())
        Form.ComboCheckListTravelCategory->SetChecked(category, true);
}

// Runs after the profile number is set and before accept(), so CmRate is ready when the dialog
// returns. If the lookup throws, accept() is not reached. The second rate and the interface ID are
// required by the call and dropped.
void TSelVendorDlg::Chosen()
{
    qint32 rate = -1, rate2 = 0;
    QString interfaceId;
    auto profile = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(Connection);
    profile->GetRateInfo(EditProfile->ProfileNo(), 0, rate, rate2, interfaceId);
    CmRate = rate;
}
