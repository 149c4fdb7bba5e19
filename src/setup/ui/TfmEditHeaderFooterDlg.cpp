/*
 * Edits four layouts, each on its own tab with its own designer and rulers, and moves them between
 * streams and designers. The chosen kind decides the merge fields, which ApplyMergeFields hands to
 * the designers and to both field menus. SecDesigner is the shared target of the insert commands
 * and follows the active tab or the last right-click. A right-click also stores its position in
 * inches, which the popup's commands read afterwards. Tabs, designers and streams are paired by
 * position, so their order has to agree everywhere.
 */
#include "setup/ui/TfmEditHeaderFooterDlg.h"

#include "controls/ControlErrors.h"
#include "reporting/layout/TSectionDesigner.h"
#include "reporting/layout/TSectionRuler.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace
{
// Size in inches of a new text box, whether inserted empty or with a merge field.
constexpr double kTextWidth = 1.0;
constexpr double kTextHeight = 0.18;

QStringList ReportFields()
{
    return {QStringLiteral("Agency Title 1"), QStringLiteral("Agency Title 2"), QStringLiteral("Agency Title 3"),
            QStringLiteral("Agency Title 4"), QStringLiteral("Agency Title 5"), QStringLiteral("Date/Time"),
            QStringLiteral("Date"),           QStringLiteral("Time"),           QStringLiteral("Page #"),
            QStringLiteral("Report Title"),   QStringLiteral("Report Subtitle"), QStringLiteral("From Date"),
            QStringLiteral("To Date"),        QStringLiteral("Login"),          QStringLiteral("Alias")};
}

QStringList ProfileFields()
{
    return {QStringLiteral("Profile ID"),        QStringLiteral("Profile No"),        QStringLiteral("Profile Contact"),
            QStringLiteral("Profile Name"),      QStringLiteral("Profile Address 1"), QStringLiteral("Profile Address 2"),
            QStringLiteral("Profile Suite/Apt"), QStringLiteral("Profile City"),      QStringLiteral("Profile State"),
            QStringLiteral("Profile Zip"),       QStringLiteral("Profile Country"),   QStringLiteral("Profile Phone"),
            QStringLiteral("Profile Fax"),       QStringLiteral("Profile Email"),     QStringLiteral("Profile Group"),
            QStringLiteral("Profile VAT/ABN No")};
}

QStringList BranchFields()
{
    return {QStringLiteral("Branch Name"), QStringLiteral("Branch Address"), QStringLiteral("Branch City/St/Zip"),
            QStringLiteral("Branch VAT/ABN No")};
}
} // namespace

// The lists add up to 15 names for a report, 42 for an invoice and 36 for a statement. The
// right-click menu has kPopupFieldItems (50) slots, so a list that outgrows them would lose its
// tail there, though not in the button's menu.
QStringList TfmEditHeaderFooterDlg::MergeFields(int SetupInd)
{
    switch (SetupInd) {
    case 1:
        return ReportFields() + ProfileFields() +
               QStringList{QStringLiteral("Invoice Number"), QStringLiteral("Invoice Branch"),
                           QStringLiteral("Issue Date"),     QStringLiteral("Agent"),
                           QStringLiteral("Invoice Type"),   QStringLiteral("Invoice Group"),
                           QStringLiteral("Record Locator")} +
               BranchFields();
    case 2:
        return ReportFields() + ProfileFields() + QStringList{QStringLiteral("Statement Type")} + BranchFields();
    // Kind 0, and also any number outside the known kinds, gets the report fields alone.
    default:
        return ReportFields();
    }
}

TfmEditHeaderFooterDlg::TfmEditHeaderFooterDlg(QWidget *Owner) : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmEditHeaderFooterDlg"));
    setWindowTitle(QStringLiteral("Edit Report Header/Footer"));
    // Without a screen the defaults of 96 pixels per inch stay. DesignerRightClick uses these
    // values to turn pixels into inches.
    if (const QScreen *screen = this->screen()) {
        px = screen->logicalDotsPerInchX();
        py = screen->logicalDotsPerInchY();
    }

    auto *top = new QGridLayout;
    ComboType = new QComboBox(this);
    ComboType->setObjectName(QStringLiteral("ComboType"));
    ComboType->addItems({QStringLiteral("Report"), QStringLiteral("Invoice"), QStringLiteral("Statement")});
    EditDescription = new QLineEdit(this);
    EditDescription->setObjectName(QStringLiteral("EditDescription"));
    // The limit also holds for text set by code: QLineEdit cuts a longer description to 80
    // characters.
    EditDescription->setMaxLength(80);
    top->addWidget(new QLabel(QStringLiteral("Header/Footer Type"), this), 0, 0);
    top->addWidget(ComboType, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Description"), this), 1, 0);
    top->addWidget(EditDescription, 1, 1);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // AddDesignerTab appends to PageControl, which must therefore exist by now. The tabs must be
    // added in the order Designers() returns, because TabChange uses the tab index to pick the
    // designer.
    SectionDesignerPageHeader = AddDesignerTab(QStringLiteral("Page Header"), QStringLiteral("SectionDesignerPageHeader"));
    SectionDesignerPageFooter = AddDesignerTab(QStringLiteral("Page Footer"), QStringLiteral("SectionDesignerPageFooter"));
    SectionDesignerReportHeader =
        AddDesignerTab(QStringLiteral("Report Header"), QStringLiteral("SectionDesignerReportHeader"));
    SectionDesignerReportFooter =
        AddDesignerTab(QStringLiteral("Report Footer"), QStringLiteral("SectionDesignerReportFooter"));
    // Set by hand, since TabChange is not connected yet when the first tab becomes current.
    SecDesigner = SectionDesignerPageHeader;

    InsertTextButton = new QPushButton(QStringLiteral("Insert Text Box"), this);
    InsertTextButton->setObjectName(QStringLiteral("InsertTextButton"));
    InsertGraphicButton = new QPushButton(QStringLiteral("Insert Graphic"), this);
    InsertGraphicButton->setObjectName(QStringLiteral("InsertGraphicButton"));
    InsertFieldButton = new QToolButton(this);
    InsertFieldButton->setObjectName(QStringLiteral("InsertFieldButton"));
    InsertFieldButton->setText(QStringLiteral("Insert Field"));
    // Splits the button in two: the arrow opens the field menu and the face emits clicked.
    InsertFieldButton->setPopupMode(QToolButton::MenuButtonPopup);
    InsertFieldMenu = new QMenu(InsertFieldButton);
    InsertFieldButton->setMenu(InsertFieldMenu);
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(InsertTextButton);
    buttons->addWidget(InsertGraphicButton);
    buttons->addWidget(InsertFieldButton);
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    DesignerPopup = new QMenu(this);
    PopupFieldMenu = DesignerPopup->addMenu(QStringLiteral("Insert Field"));
    // These actions are created once and reused. ApplyMergeFields renames, shows and hides them,
    // so the handler reads the action's text when it is triggered instead of capturing a name
    // here.
    for (int i = 0; i < kPopupFieldItems; ++i) {
        QAction *a = PopupFieldMenu->addAction(QString());
        connect(a, &QAction::triggered, this, [this, a] { InsertField(a->text(), true); });
    }
    DesignerPopup->addAction(QStringLiteral("Insert Text Box"), this, [this] { InsertTextBox(true); });
    DesignerPopup->addAction(QStringLiteral("Insert Graphic"), this, [this] { InsertGraphic(true); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);
    resize(820, 520);

    connect(ComboType, &QComboBox::currentIndexChanged, this, &TfmEditHeaderFooterDlg::TypeChange);
    connect(PageControl, &QTabWidget::currentChanged, this, &TfmEditHeaderFooterDlg::TabChange);
    // The lambda passes false explicitly; with a direct connection the checked flag of clicked
    // would arrive as AtClickPoint.
    connect(InsertTextButton, &QPushButton::clicked, this, [this] { InsertTextBox(false); });
    connect(InsertGraphicButton, &QPushButton::clicked, this, [this] { InsertGraphic(false); });
    connect(InsertFieldButton, &QToolButton::clicked, this, [this] {
        const QStringList fields = MergeFields(ComboType->currentIndex());
        if (!fields.isEmpty())
            InsertField(fields.first(), true);
    });
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Filling the combo box selected its first entry before TypeChange was connected, so the
    // fields of kind 0 are applied here.
    ApplyMergeFields(0);
}

TfmEditHeaderFooterDlg::~TfmEditHeaderFooterDlg() = default;

// Builds one tab: a horizontal ruler above, a vertical one at the left and the designer in the
// remaining cell. The parent widgets own what is created here.
TSectionDesigner *TfmEditHeaderFooterDlg::AddDesignerTab(const QString &Caption, const QString &Name)
{
    auto *page = new QWidget(PageControl);
    auto *grid = new QGridLayout(page);
    grid->setSpacing(0);
    auto *designer = new TSectionDesigner(page);
    designer->setObjectName(Name);
    auto *horz = new TSectionRuler(page);
    horz->SetRulerType(TSecRulerType::rtHorizontal);
    auto *vert = new TSectionRuler(page);
    vert->SetRulerType(TSecRulerType::rtVertical);
    designer->SetHorzRuler(horz);
    designer->SetVertRuler(vert);
    designer->SetScaleType(TScaleType::stInches);
    designer->SetPageWidthInch(7.25);
    grid->addWidget(horz, 0, 1);
    grid->addWidget(vert, 1, 0);
    grid->addWidget(designer, 1, 1);
    PageControl->addTab(page, Caption);
    // Mouse input reaches a scrolling widget through its viewport, so the filter sits there, and
    // eventFilter compares against the same object.
    designer->viewport()->installEventFilter(this);
    return designer;
}

// The one place that fixes the order: page header, page footer, report header, report footer.
// TabChange, SetHeaderFooter and GetHeaderFooter index into it.
QList<TSectionDesigner *> TfmEditHeaderFooterDlg::Designers() const
{
    return {SectionDesignerPageHeader, SectionDesignerPageFooter, SectionDesignerReportHeader,
            SectionDesignerReportFooter};
}

void TfmEditHeaderFooterDlg::ApplyMergeFields(int SetupInd)
{
    const QStringList fields = MergeFields(SetupInd);
    for (TSectionDesigner *d : Designers())
        d->SetFieldNames(fields);
    // Clearing the menu deletes the actions it owns, so the old kind's names do not pile up.
    InsertFieldMenu->clear();
    for (const QString &f : fields)
        InsertFieldMenu->addAction(f, this, [this, f] { InsertField(f, false); });
    const QList<QAction *> items = PopupFieldMenu->actions();
    // Going from invoice to report, the first 15 items get new texts and the rest are blanked and
    // hidden.
    for (int i = 0; i < items.size(); ++i) {
        items[i]->setText(i < fields.size() ? fields[i] : QString());
        items[i]->setVisible(i < fields.size());
    }
}

void TfmEditHeaderFooterDlg::SetHeaderFooter(QIODevice &Header, QIODevice &Footer, QIODevice &ReportHeader,
                                             QIODevice &ReportFooter, const QString &Desc, int SetupInd)
{
    // Keeps TypeChange from running in the middle of the load; the fields are applied once at the
    // end, which also covers a kind that did not change.
    const QSignalBlocker block(ComboType);
    // An unknown kind is pulled into range: -1 becomes 0 and 5 becomes 2.
    ComboType->setCurrentIndex(qBound(0, SetupInd, 2));
    EditDescription->setText(Desc);
    QIODevice *streams[] = {&Header, &Footer, &ReportHeader, &ReportFooter};
    const QList<TSectionDesigner *> designers = Designers();
    for (int i = 0; i < 4; ++i) {
        // Cleared before the size test, so an empty stream gives an empty layout and not the one
        // left from the previous setup.
        designers[i]->Clear();
        // The stream may still stand at its end after being written, so reading starts from the
        // beginning explicitly.
        streams[i]->seek(0);
        if (streams[i]->size() == 0)
            continue;
        try {
            designers[i]->LoadFromBinaryStream(*streams[i]);
        } catch (const std::exception &e) {
            ControlErrors::Show(this, e);
        }
    }
    ApplyMergeFields(ComboType->currentIndex());
}

// The counterpart of SetHeaderFooter, with the streams in the same order. They must already be
// open, since nothing here opens them.
void TfmEditHeaderFooterDlg::GetHeaderFooter(QIODevice &Header, QIODevice &Footer, QIODevice &ReportHeader,
                                             QIODevice &ReportFooter, QString &Desc, int &SetupInd)
{
    SetupInd = ComboType->currentIndex();
    Desc = EditDescription->text();
    QIODevice *streams[] = {&Header, &Footer, &ReportHeader, &ReportFooter};
    const QList<TSectionDesigner *> designers = Designers();
    for (int i = 0; i < 4; ++i) {
        // A shorter layout must not keep the tail of a longer one.
        if (auto *buffer = qobject_cast<QBuffer *>(streams[i]))
            buffer->buffer().clear();
        // Clearing the byte array under a QBuffer does not move its position, so it is rewound
        // before the layout is written.
        streams[i]->seek(0);
        designers[i]->SaveToStream(*streams[i]);
    }
}

void TfmEditHeaderFooterDlg::NewHeaderFooter()
{
    for (TSectionDesigner *d : Designers())
        d->Clear();
    // With the signal blocked, the fields are applied explicitly below, even if the kind was
    // already 0.
    const QSignalBlocker block(ComboType);
    ComboType->setCurrentIndex(0);
    EditDescription->clear();
    ApplyMergeFields(0);
}

void TfmEditHeaderFooterDlg::TypeChange()
{
    ApplyMergeFields(ComboType->currentIndex());
}

void TfmEditHeaderFooterDlg::TabChange(int Index)
{
    const QList<TSectionDesigner *> designers = Designers();
    // Qt reports -1 when no tab is current; SecDesigner then keeps its last value.
    if (Index >= 0 && Index < designers.size())
        SecDesigner = designers[Index];
}

void TfmEditHeaderFooterDlg::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    PageControl->setCurrentIndex(0);
    // Needed on top of setCurrentIndex, which emits nothing when the first tab is already current,
    // while a right-click may have changed SecDesigner.
    SecDesigner = SectionDesignerPageHeader;
    ComboType->setFocus();
}

QPointF TfmEditHeaderFooterDlg::InsertPoint(bool AtClickPoint) const
{
    return AtClickPoint ? QPointF(popupx, popupy) : QPointF(1, 1);
}

// The box is placed first and then set up by the user. If the setup is not confirmed, the new item
// is selected and deleted again, so Changed is reported just for a box that stays.
void TfmEditHeaderFooterDlg::InsertTextBox(bool AtClickPoint)
{
    const QPointF at = InsertPoint(AtClickPoint);
    TLayoutItem *item =
        SecDesigner->AddControl(TScaleType::stInches, TChildControl::ctText, at.x(), at.y(), kTextWidth, kTextHeight);
    if (!item)
        return;
    if (!item->ShowSetup(false)) {
        SecDesigner->SelectCtrl(item);
        SecDesigner->DeleteSelectedCtrls();
        return;
    }
    SecDesigner->Changed();
}

void TfmEditHeaderFooterDlg::InsertGraphic(bool AtClickPoint)
{
    const QPointF at = InsertPoint(AtClickPoint);
    TLayoutItem *item = SecDesigner->AddControl(TScaleType::stInches, TChildControl::ctGraphic, at.x(), at.y(), 1, 1);
    if (!item)
        return;
    // The item was created as a graphic, so the cast gives access to the image's own two-argument
    // setup. Refusing it removes the item as in InsertTextBox.
    if (!static_cast<TSDImage *>(item)->ShowSetup(false, false)) {
        SecDesigner->SelectCtrl(item);
        SecDesigner->DeleteSelectedCtrls();
        return;
    }
    SecDesigner->Changed();
}

// Places a text box that already holds the field name and asks for no setup.
void TfmEditHeaderFooterDlg::InsertField(const QString &Name, bool AtClickPoint)
{
    const QPointF at = InsertPoint(AtClickPoint);
    auto *text = static_cast<TSDText *>(
        SecDesigner->AddControl(TScaleType::stInches, TChildControl::ctText, at.x(), at.y(), kTextWidth, kTextHeight));
    if (!text)
        return;
    // The name goes between guillemets, so "Date" becomes «Date»; original text and caption get
    // the same string.
    const QString merged = QStringLiteral("\u00AB") + Name + QStringLiteral("\u00BB");
    text->SetOriginalText(merged);
    text->SetCaption(merged);
    SecDesigner->Changed();
}

void TfmEditHeaderFooterDlg::DesignerRightClick(TSectionDesigner *Designer, const QPoint &Pos)
{
    // Target and position are stored before the menu opens, because its commands read them when
    // triggered. At 96 pixels per inch, a click 192 pixels from the left is stored as 2 inches.
    SecDesigner = Designer;
    popupx = Pos.x() / px;
    popupy = Pos.y() / py;
    DesignerPopup->popup(Designer->viewport()->mapToGlobal(Pos));
}

bool TfmEditHeaderFooterDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::ContextMenu)
        for (TSectionDesigner *d : Designers())
            if (Watched == d->viewport()) {
                DesignerRightClick(d, static_cast<QContextMenuEvent *>(Event)->pos());
                // True ends the handling of the right-click here; other events and other objects
                // go on to the base class.
                return true;
            }
    return TfmBaseKDVDlg::eventFilter(Watched, Event);
}
