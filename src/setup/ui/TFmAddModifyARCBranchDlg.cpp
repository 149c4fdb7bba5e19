/*
 * Lets the user keep a list of settlement numbers with name and address, on top of a base dialog
 * that has the list and the Add, Update and Delete buttons. UpdateFieldsFromGrid fills the edits
 * from the current row and UpdateGridFromFields writes them back; CheckAddUpdate refuses to add a
 * number twice. m_shownNo remembers the number of the row shown last, and the buttons follow from
 * comparing it with the number typed: the same number means an update, another one an add.
 */
#include "setup/ui/TFmAddModifyARCBranchDlg.h"

#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "foundation/text/Misc.h"
#include "foundation/translation/TranslationManager.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/TDMLocalARCBranch.h"
#include "setup/ui/SetupNumberRows.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace
{
QString Substituted(const char *Text)
{
    return Translate::TranslationManager().StrSubstitute(QString::fromLatin1(Text));
}
} // namespace

TFmAddModifyARCBranchDlg::TFmAddModifyARCBranchDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TFmBaseAddModifyCDSDlg(Owner, true)
{
    setObjectName(QStringLiteral("FmAddModifyARCBranchDlg"));
    setWindowTitle(Substituted("Add/Modify %STRARC% Numbers"));
    auto *grid = new QGridLayout(Panel1);
    int row = 0;
    auto add = [&](const QString &Caption, QLineEdit *Edit, const char *Name, int Length) {
        Edit->setObjectName(QString::fromLatin1(Name));
        Edit->setMaxLength(Length);
        grid->addWidget(new QLabel(Caption, Panel1), row, 0);
        grid->addWidget(Edit, row++, 1);
    };
    EditARCNo = new QLineEdit(Panel1);
    // Typing is limited to digits, and the maximum length of 8 keeps the largest number at
    // 99999999, which fits the int used when storing.
    EditARCNo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditARCNo));
    add(Substituted("%STRARC% No"), EditARCNo, "EditARCNo", 8);
    EditName = new QLineEdit(Panel1);
    add(QStringLiteral("Description"), EditName, "EditName", 80);
    EditAddress = new QLineEdit(Panel1);
    add(QStringLiteral("Address"), EditAddress, "EditAddress", 50);
    EditCityStZip = new QLineEdit(Panel1);
    add(QStringLiteral("City/St/Zip"), EditCityStZip, "EditCityStZip", 50);
    CheckBoxSTP = new QCheckBox(QStringLiteral("STP Branch"), Panel1);
    CheckBoxSTP->setObjectName(QStringLiteral("CheckBoxSTP"));
    CheckBoxSTP->hide();
    PrintButton->show();

    TCDSListColumns &columns = AddModifyListView->QueryColFields();
    columns.Add(Substituted("%STRARC% No"), QStringLiteral("ARCNo"));
    columns.Add(QStringLiteral("Agency Name"), QStringLiteral("Name"));
    columns.Add(QStringLiteral("Address"), QStringLiteral("Address"));
    columns.Add(QStringLiteral("City/St/Zip"), QStringLiteral("CityStZip"));
    // The handler already installed is captured in cells before this one replaces it, so the other
    // columns keep their usual text.
    AddModifyListView->OnGetFieldText = [cells = AddModifyListView->OnGetFieldText](TCDSListView &Sender, int FieldTag,
                                                                                     QString &FieldVal) {
        if (Sender.QueryColFields().Items(FieldTag).FieldName().compare(QLatin1String("ARCNo"), Qt::CaseInsensitive) == 0)
            FieldVal = ListedARCNo(Sender.Dataset()->FieldByName(QStringLiteral("ARCNo"))->AsLargeInt());
        else if (cells)
            cells(Sender, FieldTag, FieldVal);
    };

    DMARCBranch = TDMBaseLocalDatasnap::Create<TDMLocalARCBranch>(Connection);
    SetDMLocalDSProvider(DMARCBranch.get());
    AddUpdateQuery().SetIndexFieldNames(QStringLiteral("ARCNo"));

    for (QLineEdit *e : {EditARCNo, EditName, EditAddress, EditCityStZip})
        connect(e, &QLineEdit::textEdited, this, &TFmAddModifyARCBranchDlg::FieldChange);
    // textChanged also fires when setText changes the text, unlike textEdited; that is why
    // UpdateFieldsFromGrid blocks signals for this edit.
    connect(EditARCNo, &QLineEdit::textChanged, this, &TFmAddModifyARCBranchDlg::EditARCNoTextChange);
}

TFmAddModifyARCBranchDlg::~TFmAddModifyARCBranchDlg()
{
    // The list belongs to the base class and outlives DMARCBranch, so it lets go of the dataset
    // first.
    AddModifyListView->SetDataset(nullptr);
}

// For example, 1234567 is listed as 01234567.
QString TFmAddModifyARCBranchDlg::ListedARCNo(qint64 ARCNo)
{
    return Misc::ZeroPad(QString::number(ARCNo), 8);
}

void TFmAddModifyARCBranchDlg::UpdateFieldsFromGrid()
{
    TClientDataSet &ds = AddUpdateQuery();
    m_shownNo = ds.FieldByName(QStringLiteral("ARCNo"))->AsString();
    {
        // Without the block, loading a row would count as a new number: Add would go on and Update
        // off.
        const QSignalBlocker block(EditARCNo);
        EditARCNo->setText(m_shownNo);
    }
    EditName->setText(ds.FieldByName(QStringLiteral("Name"))->AsString());
    EditAddress->setText(ds.FieldByName(QStringLiteral("Address"))->AsString());
    EditCityStZip->setText(ds.FieldByName(QStringLiteral("CityStZip"))->AsString());
    CheckBoxSTP->setChecked(ds.FieldByName(QStringLiteral("IsSTP"))->AsString() == QLatin1String("Y"));
}

void TFmAddModifyARCBranchDlg::UpdateGridFromFields()
{
    TClientDataSet &ds = AddUpdateQuery();
    ds.FieldByName(QStringLiteral("ARCNo"))->SetAsInteger(EditARCNo->text().toInt());
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(EditName->text());
    ds.FieldByName(QStringLiteral("Address"))->SetAsString(EditAddress->text());
    ds.FieldByName(QStringLiteral("CityStZip"))->SetAsString(EditCityStZip->text());
    // The hidden box carries IsSTP through, so an update does not lose it.
    ds.FieldByName(QStringLiteral("IsSTP"))->SetAsString(CheckBoxSTP->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    // A new row starts without invoices, so EnableDelete allows it to be deleted.
    if (ds.FieldByName(QStringLiteral("HasInvoices"))->IsNull())
        ds.FieldByName(QStringLiteral("HasInvoices"))->SetAsInteger(0);
}

void TFmAddModifyARCBranchDlg::CheckAddUpdate(bool IsAdd)
{
    // Updates need no check, since FieldChange offers Update only while the number is that of the
    // shown row.
    if (!IsAdd)
        return;
    // The search moves the current record, so the list is held still until it is back.
    AddModifyListView->DisableControls();
    const bool used = SetupNumberRows::Contains(AddUpdateQuery(), QStringLiteral("ARCNo"), EditARCNo->text().toLongLong());
    AddModifyListView->EnableControls();
    if (used) {
        // Editing the number turns Add on again.
        AddButton->setEnabled(false);
        throw Exception(Translate::TranslationManager().LookupString(QStringLiteral("DupeARCNoMsg"),
                                                                     QStringLiteral("Duplicate %STRARC% Number")));
    }
}

bool TFmAddModifyARCBranchDlg::EnableDelete()
{
    if (AddModifyListView->ItemIndex() < 0)
        return false;
    TField *hasInvoices = AddUpdateQuery().FieldByName(QStringLiteral("HasInvoices"));
    return hasInvoices->IsNull() || hasInvoices->AsInteger() == 0;
}

void TFmAddModifyARCBranchDlg::FieldChange()
{
    // Numbers are compared by value, so 00001234 matches 1234. The empty check matters because an
    // empty text converts to 0 and would match a blank edit.
    const bool sameRow = !m_shownNo.isEmpty() && EditARCNo->text().toLongLong() == m_shownNo.toLongLong();
    const bool numberChanged = sender() == EditARCNo;
    // Editing another field keeps Add as it was; only a change of number turns it on.
    EnableButtons(numberChanged || AddButton->isEnabled(), sameRow, true);
}

void TFmAddModifyARCBranchDlg::EditARCNoTextChange()
{
    AddButton->setEnabled(true);
    UpdateButton->setEnabled(false);
}

VESKO_REGISTER_SHELL_ACTION(TFmAddModifyARCBranchDlg, QStringLiteral("TFmAddModifyARCBranchDlg"),
                            [](QWidget *Owner, const QVariantMap &) {
                                TFmAddModifyARCBranchDlg dlg(Owner);
                                dlg.exec();
                            })
