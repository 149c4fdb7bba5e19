/*
 * Builds and runs the modal property dialog for a text item, using the widgets themselves as the
 * store: setters write a value into a widget and the matching getter reads it back. The font
 * colour is the exception and sits in m_fontColor, because a QFont carries no colour. A caller
 * fills the dialog, calls Execute and reads the getters when that returns true. Nothing is rolled
 * back on Cancel, so after false the widgets may still hold the discarded edits.
 */
#include "reporting/layout/dialogs/TfmTextDesigner.h"

#include "platform/Exception.h"
#include "reporting/layout/PropertyValueText.h"
#include "reporting/layout/dialogs/ItemDialogLook.h"
#include "reporting/layout/dialogs/TItemDimensionBlock.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>

TfmTextDesigner::TfmTextDesigner(QWidget *owner)
    : TfmBaseDlg(owner, true)
{
    setObjectName(QStringLiteral("fmTextDesigner"));
    setWindowTitle(QStringLiteral("Text Designer"));
    setFixedSize(438, 352);

    auto *main = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    main->addLayout(top);
    m_dims = new TItemDimensionBlock(this, top);

    auto *textLabel = new QLabel(QStringLiteral("Text"), this);
    mmText = new QPlainTextEdit(this);
    mmText->setObjectName(QStringLiteral("mmText"));
    // The memo does not wrap, whatever chWordWrap says: that box is a property of the item, not of
    // this editor. A long line scrolls instead, so one row on screen is one line of the stored
    // text.
    mmText->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textLabel->setBuddy(mmText);
    main->addWidget(textLabel);
    main->addWidget(mmText, 1);

    auto *options = new QHBoxLayout;
    main->addLayout(options);
    rgAlign = new QGroupBox(QStringLiteral("Text Alignment"), this);
    rgAlign->setObjectName(QStringLiteral("rgAlign"));
    auto *alignLayout = new QVBoxLayout(rgAlign);
    m_alignGroup = new QButtonGroup(this);
    const QStringList aligns{QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")};
    // The loop index becomes the button id, and Alignment and SetAlignment rely on 0, 1 and 2
    // meaning left, center and right. Reordering the captions means changing both methods.
    for (int i = 0; i < aligns.size(); ++i) {
        auto *rb = new QRadioButton(aligns[i], rgAlign);
        alignLayout->addWidget(rb);
        m_alignGroup->addButton(rb, i);
    }
    // The group is exclusive but starts with nothing checked. Without this, Alignment would throw
    // if it were called before SetAlignment.
    m_alignGroup->button(0)->setChecked(true);
    options->addWidget(rgAlign);

    auto *checks = new QVBoxLayout;
    options->addLayout(checks);
    chWordWrap = new QCheckBox(QStringLiteral("Word Wrap"), this);
    chWordWrap->setObjectName(QStringLiteral("chWordWrap"));
    chRemBlanks = new QCheckBox(QStringLiteral("Remove BLANK Lines"), this);
    chRemBlanks->setObjectName(QStringLiteral("chRemBlanks"));
    chStretchFont = new QCheckBox(QStringLiteral("Stretch Font"), this);
    chStretchFont->setObjectName(QStringLiteral("chStretchFont"));
    chEnableOnClick = new QCheckBox(QStringLiteral("Enable OnClick"), this);
    chEnableOnClick->setObjectName(QStringLiteral("chEnableOnClick"));
    lbLinkToTable = new QLabel(QStringLiteral("Link to Table"), this);
    cbLinkToTable = new QComboBox(this);
    cbLinkToTable->setObjectName(QStringLiteral("cbLinkToTable"));
    cbLinkToTable->addItems({"Passengers", "Groups", "MarkCodes", "LastXInvoices", "LastXMailers", "LastXReminders",
        "LastXNotes", "OpenReminders", "ActiveResCards", "CancelledResCards", "Cards", "ProfRemarks", "Salutation",
        "SpecialDate1", "SpecialDateDesc1", "SpecialDate2", "SpecialDateDesc2", "InterfaceID", "PrimaryAgent",
        "ProfCreateDate", "ProfGroups", "ProfileNo"});
    lbLinkToTable->setBuddy(cbLinkToTable);
    // The pointers are of different classes, so the element type has to be spelled out as QWidget
    // *; it cannot be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{chWordWrap, chRemBlanks, chStretchFont, chEnableOnClick, lbLinkToTable, cbLinkToTable})
        checks->addWidget(w);
    // They carry the item's values through unchanged.
    for (QWidget *w : std::initializer_list<QWidget *>{chStretchFont, chEnableOnClick, lbLinkToTable, cbLinkToTable})
        w->setVisible(false);

    auto *fontBox = new QVBoxLayout;
    options->addLayout(fontBox);
    btnFont = new QPushButton(QStringLiteral("Font"), this);
    btnFont->setObjectName(QStringLiteral("btnFont"));
    lbFont = new QLabel(QStringLiteral("Aa"), this);
    lbFont->setObjectName(QStringLiteral("lbFont"));
    // A label does not paint its own background by default, so the white Window colour set below
    // would not show without this.
    lbFont->setAutoFillBackground(true);
    QPalette pal = lbFont->palette();
    pal.setColor(QPalette::Window, Qt::white);
    lbFont->setPalette(pal);
    lbFontName = new QLabel(this);
    lbFontName->setObjectName(QStringLiteral("lbFontName"));
    btnMergeFields = new QPushButton(QStringLiteral("Insert Merge Field"), this);
    btnMergeFields->setObjectName(QStringLiteral("btnMergeFields"));
    pmFields = new QMenu(this);
    pmFields->setObjectName(QStringLiteral("pmFields"));
    for (QWidget *w : std::initializer_list<QWidget *>{btnFont, lbFont, lbFontName, btnMergeFields})
        fontBox->addWidget(w);
    connect(btnFont, &QPushButton::clicked, this, &TfmTextDesigner::btnFontClick);
    connect(btnMergeFields, &QPushButton::clicked, this, &TfmTextDesigner::btnMergeFieldsClick);

    // Enter belongs to the memo here: OK is not the default button.
    ItemDialogLook::AddOkCancel(this, main, false, true, btnOk, btnCancel);

    // Gives the sample label, its caption and m_fontColor matching values, so Font returns
    // something consistent even if the caller never sets one.
    SetFont(TItemFont());
    Created();
}

QString TfmTextDesigner::Text() const
{
    // toPlainText separates lines with a bare LF. "a", LF, "b" therefore leaves as "a", CR LF,
    // "b"; no line end is added after the last line, and an empty memo gives an empty string.
    QString text = mmText->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void TfmTextDesigner::SetText(const QString &text)
{
    // The text is split and joined again with LF, the separator that Text later turns back into CR
    // LF. setPlainText also drops the memo's undo history, so the user cannot undo back past the
    // value loaded here.
    mmText->setPlainText(PropertyValueText::SplitLines(text).join(QLatin1Char('\n')));
}

TAlignment TfmTextDesigner::Alignment() const
{
    switch (m_alignGroup->checkedId()) {
    case 0:
        return TAlignment::taLeftJustify;
    case 1:
        return TAlignment::taCenter;
    case 2:
        return TAlignment::taRightJustify;
    // With no button checked, checkedId is -1 and ends up here.
    default:
        throw Exception(QStringLiteral("ItemIndex of %1 is not supported.").arg(m_alignGroup->checkedId()));
    }
}

void TfmTextDesigner::SetAlignment(TAlignment value)
{
    // Any value other than left or right justified selects Center.
    const int index = value == TAlignment::taLeftJustify ? 0 : value == TAlignment::taRightJustify ? 2 : 1;
    m_alignGroup->button(index)->setChecked(true);
}

bool TfmTextDesigner::WordWrap() const
{
    return chWordWrap->isChecked();
}

void TfmTextDesigner::SetWordWrap(bool value)
{
    chWordWrap->setChecked(value);
}

bool TfmTextDesigner::RemoveBlanks() const
{
    return chRemBlanks->isChecked();
}

void TfmTextDesigner::SetRemoveBlanks(bool value)
{
    chRemBlanks->setChecked(value);
}

TItemFont TfmTextDesigner::Font() const
{
    // Size and style come from the sample label; the colour has to be added from m_fontColor.
    return TItemFont::FromQFont(lbFont->font(), m_fontColor);
}

void TfmTextDesigner::SetFont(const TItemFont &font)
{
    m_fontColor = font.Color;
    lbFont->setFont(font.ToQFont());
    lbFontName->setText(font.Name);
}

bool TfmTextDesigner::StretchFont() const
{
    return chStretchFont->isChecked();
}

void TfmTextDesigner::SetStretchFont(bool value)
{
    chStretchFont->setChecked(value);
}

bool TfmTextDesigner::EnableOnClick() const
{
    return chEnableOnClick->isChecked();
}

void TfmTextDesigner::SetEnableOnClick(bool value)
{
    chEnableOnClick->setChecked(value);
}

QString TfmTextDesigner::LinkToTable() const
{
    // Index -1 means no entry is chosen and reads as an empty string. Filling the combo box
    // selects its first entry, so -1 appears only after SetLinkToTable was given a name that is
    // not in the list.
    return cbLinkToTable->currentIndex() < 0 ? QString() : cbLinkToTable->currentText();
}

void TfmTextDesigner::SetLinkToTable(const QString &value)
{
    // findText matches the whole name, case included, and gives -1 for an unknown one. That clears
    // the choice.
    cbLinkToTable->setCurrentIndex(cbLinkToTable->findText(value));
}

void TfmTextDesigner::SetReadOnly(bool value)
{
    m_dims->SetReadOnly(value);
    rgAlign->setEnabled(!value);
    chWordWrap->setEnabled(!value);
    chRemBlanks->setEnabled(!value);
    btnFont->setEnabled(!value);
    // A read-only memo blocks typing but not edits made through a QTextCursor, which is how
    // InsertMergeField works, so the button has to be disabled as well.
    btnMergeFields->setEnabled(!value);
    mmText->setReadOnly(value);
    ItemDialogLook::SetReadOnlyColor(mmText, value);
}

void TfmTextDesigner::showEvent(QShowEvent *event)
{
    // SetFont put the item's font name here; on showing, it is replaced by the family of the font
    // the sample label really holds.
    lbFontName->setText(lbFont->font().family());
    TfmBaseDlg::showEvent(event);
}

bool TfmTextDesigner::Execute(const QStringList &mergeFields, const QString &startFieldChar, const QString &endFieldChar)
{
    // The button and menu are rebuilt on each call. Without the clear, a second Execute would list
    // the fields of the first one again, and without fields the button stays hidden.
    btnMergeFields->setVisible(false);
    pmFields->clear();
    if (!mergeFields.isEmpty()) {
        for (const QString &name : mergeFields) {
            const QString caption = startFieldChar + name + endFieldChar;
            QString shown = caption;
            // A single & in a menu text marks a shortcut letter and is not displayed. The field
            // "A&B" is therefore shown through "A&&B", while the action below captures the
            // undoubled caption for insertion.
            shown.replace(QLatin1Char('&'), QLatin1String("&&"));
            QAction *action = pmFields->addAction(shown);
            connect(action, &QAction::triggered, this, [this, caption] { InsertMergeField(caption); });
        }
        btnMergeFields->setVisible(true);
    }
    return exec() == QDialog::Accepted;
}

void TfmTextDesigner::InsertMergeField(const QString &fieldText)
{
    // Focus is on the button after the menu was used; it goes back to the memo so that typing
    // continues after the inserted field.
    mmText->setFocus(Qt::OtherFocusReason);
    // textCursor returns a copy. insertText replaces its selection, and the copy has to be handed
    // back to place the caret behind the new text.
    QTextCursor cursor = mmText->textCursor();
    cursor.insertText(PropertyValueText::RepairFieldBrackets(fieldText));
    mmText->setTextCursor(cursor);
}

void TfmTextDesigner::btnMergeFieldsClick()
{
    // Opens the menu at the button's lower left corner. popup returns at once; the insertion
    // happens later, through the chosen action.
    pmFields->popup(btnMergeFields->mapToGlobal(QPoint(0, btnMergeFields->height())));
}

void TfmTextDesigner::btnFontClick()
{
    bool ok = false;
    // The dialog starts from the current sample font. Cancel leaves everything as it was, and OK
    // changes the font but keeps m_fontColor, as no colour is chosen here.
    const QFont chosen = QFontDialog::getFont(&ok, lbFont->font(), this, QStringLiteral("Font"));
    if (!ok)
        return;
    lbFont->setFont(chosen);
    lbFontName->setText(chosen.family());
}
