/*
 * Looks up profiles by the start of a name or interface id and keeps the chosen number and type
 * code. PrepareQuery builds the criteria from the text, the public filter fields and the type
 * flags; RunQuery orders the rows by name for the list and its preview. SetProfileNo runs the
 * cycle for a known number, whereas ResolveText searches the text and, when nothing matches,
 * raises, accepts the text or offers to create a profile. Rows are read by field name through
 * RowField.
 */
#include "controls/TVKProfileEdit.h"

#include "controls/TLookupEditDefaults.h"
#include "framework/client/TLookupProviders.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtCore/QEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>

namespace {

// Starting with, and equal: the string compare codes of the query criteria.
constexpr int StartingWith = 5;
constexpr int Equal = 1;
// Stored as the menu actions' data, by which MenuItemClick tells them apart.
constexpr int TagSearchByName = 100;
constexpr int TagSearchById = 101;

using TDefaults = TLookupEditDefaults<TVKProfileEdit>;

// The profile picker, a client module, reaches the edits through this hook.
const bool kHookInstalled = [] {
    // Runs during static initialisation, before any edit exists; the constant is there only to
    // make that happen.
    TLookupProviders::InstallHook(TLookupProviders::lkProfile,
                                  [](TDMLocalBaseQuery *Provider) { TDefaults::SetProvider(Provider); });
    return true;
}();

} // namespace

TVKProfileEdit::TVKProfileEdit(QWidget* Parent)
    : TVKComboEdit(Parent)
{
    ShowPreview = true;
    // The group is exclusive, so checking one search mode unchecks the other. The name mode
    // checked below matches the initial m_searchBy of 0.
    auto* Group = new QActionGroup(this);
    PopupMenu()->addSeparator();
    SearchByName = PopupMenu()->addAction(tr("Search By Name"));
    SearchByName->setObjectName(QStringLiteral("SearchByName"));
    SearchByName->setData(TagSearchByName);
    SearchById = PopupMenu()->addAction(tr("Search By Id"));
    SearchById->setObjectName(QStringLiteral("SearchById"));
    SearchById->setData(TagSearchById);
    for (QAction* A : {SearchByName, SearchById}) {
        A->setCheckable(true);
        Group->addAction(A);
    }
    SearchByName->setChecked(true);
    TDefaults::Join(this);
}

TVKProfileEdit::~TVKProfileEdit()
{
    TDefaults::Leave(this);
}

TDMLocalBaseQuery* TVKProfileEdit::DefaultDSProvider()
{
    return TDefaults::Provider();
}

void TVKProfileEdit::SetDefaultDSProvider(TDMLocalBaseQuery* Provider)
{
    // Set through TLookupProviders, not TDefaults directly; the hook above passes the provider on
    // to the edits.
    TLookupProviders::SetProvider(TLookupProviders::lkProfile, Provider);
}

bool TVKProfileEdit::event(QEvent* E)
{
    // Here rather than in mouseDoubleClickEvent, which a disabled widget never gets.
    if (E->type() == QEvent::MouseButtonDblClick)
        emit OnDblClick(this);
    // The double click still gets its normal handling after the signal.
    return TVKComboEdit::event(E);
}

void TVKProfileEdit::SetSearchBy(int By)
{
    // Values other than 1 fall back to the search by name.
    m_searchBy = By == 1 ? 1 : 0;
    (m_searchBy == 1 ? SearchById : SearchByName)->setChecked(true);
}

void TVKProfileEdit::MenuItemClick(QAction* Sender)
{
    // An action without data gives 0, which matches neither tag, so other menu items change
    // nothing here.
    const int Tag = Sender->data().toInt();
    if (Tag == TagSearchByName)
        SetSearchBy(0);
    else if (Tag == TagSearchById)
        SetSearchBy(1);
}

void TVKProfileEdit::PrepareQuery(qint64 RecNo)
{
    TVKComboEdit::PrepareQuery(RecNo);
    // A lookup by number leaves out the text, state, zip and active criteria, so a stored number
    // isn't held to the filters of a search.
    if (RecNo != 0) {
        SetParam(QStringLiteral("RecNo"), RecNo);
    } else {
        const QString T = text();
        if (!T.isEmpty()) {
            if (m_searchBy == 0) {
                // A text criterion goes out as a pair: the compare code and the upper-cased value.
                SetParam(QStringLiteral("profileNameCombo"), StartingWith);
                SetParam(QStringLiteral("ProfileName"), T.toUpper());
            } else {
                SetParam(QStringLiteral("interfaceIDCombo"), StartingWith);
                SetParam(QStringLiteral("interfaceID"), T.toUpper());
            }
        }
        if (!MatchState.isEmpty()) {
            SetParam(QStringLiteral("StateCombo"), Equal);
            SetParam(QStringLiteral("State"), MatchState.toUpper());
        }
        if (!MatchZip.isEmpty()) {
            SetParam(QStringLiteral("ZipCombo"), Equal);
            SetParam(QStringLiteral("Zip"), MatchZip.toUpper());
        }
        if (TravelCatNo > 0)
            SetParam(QStringLiteral("travelCategory"), TravelCatNo);
        if (WithPrimAgentNo != 0)
            SetParam(QStringLiteral("primaryAgent"), WithPrimAgentNo);
        SetParam(QStringLiteral("isActive"), true);
    }
    // Each set flag adds its own parameter, for searches and number lookups alike: prVendor |
    // prAgent (0x0C) sends ProfileTypeVen and ProfileTypeAgt.
    if (ProfileTypes & prIndividual)
        SetParam(QStringLiteral("ProfileTypeInd"), true);
    if (ProfileTypes & prCommercial)
        SetParam(QStringLiteral("ProfileTypeCom"), true);
    if (ProfileTypes & prVendor) {
        SetParam(QStringLiteral("ProfileTypeVen"), true);
        // Counts only together with the vendor flag.
        if (IncServiceProviderOnly)
            SetParam(QStringLiteral("IncServProv"), true);
    }
    if (ProfileTypes & prAgent)
        SetParam(QStringLiteral("ProfileTypeAgt"), true);
    if (ProfileTypes & prOther)
        SetParam(QStringLiteral("ProfileTypeOth"), true);
}

bool TVKProfileEdit::RunQuery()
{
    if (!TVKComboEdit::RunQuery())
        return false;
    // GetPreviewText finds a row by its position, so the list must be filled in this same order.
    GetDataset()->SetIndexFieldNames(QStringLiteral("name"));
    GetDataset()->First();
    return true;
}

QString TVKProfileEdit::RowField(const QString& Name) const
{
    // The cast is needed because GetDataset isn't const. A missing dataset or field gives an empty
    // string instead of an error.
    TClientDataSet* D = const_cast<TVKProfileEdit*>(this)->GetDataset();
    const TField* F = D ? D->FindField(Name) : nullptr;
    return F ? F->AsString() : QString();
}

void TVKProfileEdit::GetListItemText(QString& Text)
{
    const QString Address = RowField(QStringLiteral("Address1"));
    const QString City = RowField(QStringLiteral("City"));
    Text = RowField(QStringLiteral("name"));
    // One known part is enough for the brackets: a city alone gives "Smith  (,Boston)".
    if (!Address.isEmpty() || !City.isEmpty())
        Text += QStringLiteral("  (") + Address + QLatin1Char(',') + City + QLatin1Char(')');
}

void TVKProfileEdit::GetPreviewText(int Index, QString& Text)
{
    Text.clear();
    TClientDataSet* D = GetDataset();
    // Without a highlighted row, or with the query closed, the preview stays empty.
    if (Index < 0 || !D || !D->Active() || Index >= D->RecordCount())
        return;
    // The preview borrows the dataset's cursor and puts it back, since SelectCurrentRecord reads
    // whichever row is current. List index 0 is record number 1.
    const int Keep = D->RecNo();
    D->SetRecNo(Index + 1);
    Text = RowField(QStringLiteral("name")) + QStringLiteral(" (") + RowField(QStringLiteral("ProfileType_LinkCode"))
        + QStringLiteral(", ") + RowField(QStringLiteral("ProfileNo")) + QStringLiteral(")\n")
        + RowField(QStringLiteral("Address1")) + QLatin1Char('\n') + RowField(QStringLiteral("City"))
        + QLatin1Char(' ') + RowField(QStringLiteral("State")) + QLatin1Char(' ') + RowField(QStringLiteral("Zip"))
        + QLatin1Char('\n') + RowField(QStringLiteral("InterfaceID"));
    D->SetRecNo(Keep);
}

void TVKProfileEdit::SelectCurrentRecord(const QString& /*Text*/)
{
    // The list's text carries the address as well, so the edit takes the bare name from the row.
    SetDisplayText(RowField(QStringLiteral("name")));
    m_val = RowField(QStringLiteral("ProfileNo")).toLongLong();
    m_profileType = RowField(QStringLiteral("ProfileType_LinkCode"));
    SetValueChanged(true);
}

void TVKProfileEdit::SetProfileNo(qint64 No)
{
    if (No == 0 || No == -1) {
        // Emptying an edit that held no profile is not reported as a change.
        const bool Had = m_val != 0;
        setText(QString());
        m_val = 0;
        m_profileType = QStringLiteral(" ");
        m_invalid = false;
        SetUnderline(false);
        if (Had)
            SetValueChanged(true);
        return;
    }
    try {
        PrepareQuery(No);
        if (!RunQuery()) {
            // Set before raising, so the edit shows as unresolved; m_val keeps the earlier number.
            m_invalid = true;
            ShowButton();
            throw Exception(QStringLiteral("Invalid Profile Number"));
        }
        m_invalid = false;
        SetDisplayText(RowField(QStringLiteral("name")));
        m_val = RowField(QStringLiteral("ProfileNo")).toLongLong();
        m_profileType = RowField(QStringLiteral("ProfileType_LinkCode"));
        HideButton();
        SetValueChanged(true);
    } catch (...) {
        // Closes the query whichever step failed, then lets the error go on to the caller.
        CloseQuery();
        throw;
    }
    // Name, number and type were copied above, so the rows are no longer needed.
    CloseQuery();
}

void TVKProfileEdit::SetProfileNameAndNo(const QString& Name, qint64 No)
{
    // Name and No are not checked against each other, so the caller must pass a matching pair.
    m_invalid = false;
    SetDisplayText(Name);
    m_val = No;
    HideButton();
    SetValueChanged(true);
}

void TVKProfileEdit::SetControlValue(const QString& /*TxtValue*/, qint64 NumValue)
{
    SetProfileNo(NumValue);
}

void TVKProfileEdit::ResolveText()
{
    PrepareQuery(0);
    if (ShowDropDownList())
        return;
    // Without AllowNew the number is cleared, and AllowFreeFlow decides whether the unmatched text
    // is accepted or raises. With AllowNew set, AllowFreeFlow is not consulted.
    if (!AllowNew) {
        m_val = 0;
        m_profileType = QStringLiteral(" ");
        if (!AllowFreeFlow)
            throw Exception(QStringLiteral("No Matching Profiles Found."));
        return;
    }
    QString Kind;
    // The whole flag value is compared, not single bits: 0x03 asks about a "Client", but
    // prIndividual alone or all types together get the neutral question.
    if (ProfileTypes == prVendor)
        Kind = QStringLiteral("Vendor");
    else if (ProfileTypes == prAgent)
        Kind = QStringLiteral("Agent");
    else if (ProfileTypes == (prIndividual | prCommercial))
        Kind = QStringLiteral("Client");
    else if (ProfileTypes == prOther)
        Kind = QStringLiteral("Other");
    const QString Question = Kind.isEmpty()
        ? QStringLiteral("No Matching Profiles Found.  Do You Wish To Create A New Profile?")
        : QStringLiteral("No Matching %1 Profiles Found.  Do You Wish To Create A New %1 Profile?").arg(Kind);
    // The message box blocks until it is answered; closing it without a choice counts as No.
    if (QMessageBox::question(this, QStringLiteral("Error"), Question, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes) {
        // Nothing is stored here on Yes: the number changes only if a receiver of the signal sets
        // it.
        emit OnCreateNew(this);
    } else {
        m_val = 0;
        m_profileType = QStringLiteral(" ");
    }
}
