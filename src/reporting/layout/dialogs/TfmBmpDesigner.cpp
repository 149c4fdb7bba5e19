/*
 * Runs a modal dialog in which a picture is loaded, saved or cleared and its size, scaling options
 * and merge field are set. The current picture is m_picture; loading and clearing both replace it
 * through SetPicture, which also updates the preview. Setters fill the controls ahead of Execute,
 * and getters read the controls directly, so there is no second copy of the options. OK goes
 * through BtnOkClick, which leaves the dialog open with a message as long as CheckValues objects.
 */
#include "reporting/layout/dialogs/TfmBmpDesigner.h"

#include "foundation/translation/TranslationManager.h"
#include "platform/Exception.h"
#include "reporting/layout/TEnhancedImage.h"
#include "reporting/layout/dialogs/ItemDialogLook.h"
#include "reporting/layout/dialogs/TItemDimensionBlock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfmBmpDesigner::TfmBmpDesigner(QWidget *owner)
    : TfmBaseDlg(owner, true)
{
    setObjectName(QStringLiteral("fmBmpDesigner"));
    setWindowTitle(QStringLiteral("Picture Designer"));
    setFixedSize(325, 421);

    auto *main = new QVBoxLayout(this);
    auto *pictureRow = new QHBoxLayout;
    main->addLayout(pictureRow, 1);
    bImg = new QFrame(this);
    bImg->setObjectName(QStringLiteral("bImg"));
    bImg->setFrameShape(QFrame::Box);
    bImg->setMinimumSize(150, 120);
    // The preview is a child of the frame but in no layout, so FitPreview has to place it by hand.
    imPic = new TEnhancedImage(bImg);
    imPic->setObjectName(QStringLiteral("imPic"));
    imPic->SetStretch(true);
    imPic->move(4, 4);
    pictureRow->addWidget(bImg, 1);
    auto *commands = new QVBoxLayout;
    pictureRow->addLayout(commands);
    btnOpen = new QPushButton(QStringLiteral("Load Picture"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnSave = new QPushButton(QStringLiteral("Save Picture"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClear = new QPushButton(QStringLiteral("Clear Picture"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    for (QPushButton *b : {btnOpen, btnSave, btnClear}) {
        b->setAutoDefault(false);
        commands->addWidget(b);
    }
    commands->addStretch();
    connect(btnOpen, &QPushButton::clicked, this, &TfmBmpDesigner::btnOpenClick);
    connect(btnSave, &QPushButton::clicked, this, &TfmBmpDesigner::btnSaveClick);
    connect(btnClear, &QPushButton::clicked, this, &TfmBmpDesigner::btnClearClick);

    auto *grid = new QGridLayout;
    main->addLayout(grid);
    m_dims = new TItemDimensionBlock(this, grid);

    auto *options = new QGridLayout;
    main->addLayout(options);
    chActualSize = new QCheckBox(QStringLiteral("Actual Size"), this);
    chActualSize->setObjectName(QStringLiteral("chActualSize"));
    chStretch = new QCheckBox(QStringLiteral("Stretch %"), this);
    chStretch->setObjectName(QStringLiteral("chStretch"));
    deStretch = new QSpinBox(this);
    deStretch->setObjectName(QStringLiteral("deStretch"));
    deStretch->setRange(1, 1000);
    deStretch->setValue(100);
    chProportional = new QCheckBox(QStringLiteral("Best Fit"), this);
    chProportional->setObjectName(QStringLiteral("chProportional"));
    lbMergeField = new QLabel(QStringLiteral("Merge Field"), this);
    lbMergeField->setObjectName(QStringLiteral("lbMergeField"));
    cbMergeField = new QComboBox(this);
    cbMergeField->setObjectName(QStringLiteral("cbMergeField"));
    lbMergeField->setBuddy(cbMergeField);
    options->addWidget(chActualSize, 0, 0);
    options->addWidget(chStretch, 1, 0);
    options->addWidget(deStretch, 1, 1);
    options->addWidget(chProportional, 2, 0);
    options->addWidget(lbMergeField, 3, 0);
    options->addWidget(cbMergeField, 3, 1);

    // The false keeps OK from being connected to accept, which would close the dialog without the
    // checks; BtnOkClick is connected in its place.
    ItemDialogLook::AddOkCancel(this, main, true, false, btnOk, btnCancel);
    connect(btnOk, &QPushButton::clicked, this, &TfmBmpDesigner::BtnOkClick);

    Created();
}

void TfmBmpDesigner::SetPicture(const TLayoutPicture &picture)
{
    // The member must be set before FitPreview, which takes the proportions from it.
    m_picture = picture;
    imPic->SetPicture(picture);
    FitPreview();
}

void TfmBmpDesigner::FitPreview()
{
    const int pw = m_picture.Width();
    const int ph = m_picture.Height();
    // A picture without extent has no proportions, and going on would divide by zero. The preview
    // keeps its last geometry.
    if (pw <= 0 || ph <= 0)
        return;
    const int fw = bImg->width();
    const int fh = bImg->height();
    // The longer side of the picture takes the frame's length, the other follows in proportion,
    // and each then loses 8 pixels for the offset of 4. In a frame of 200 by 150, a 400 by 200
    // picture gets 192 by 92, and a 100 by 200 picture gets 67 by 142.
    if (pw > ph)
        imPic->setGeometry(4, 4, fw - 8, int(double(fw) / pw * ph) - 8);
    else
        imPic->setGeometry(4, 4, int(double(pw) * fh / ph) - 8, fh - 8);
}

bool TfmBmpDesigner::ActualySize() const
{
    return chActualSize->isChecked();
}

void TfmBmpDesigner::SetActualySize(bool value)
{
    chActualSize->setChecked(value);
}

bool TfmBmpDesigner::Proportional() const
{
    return chProportional->isChecked();
}

void TfmBmpDesigner::SetProportional(bool value)
{
    chProportional->setChecked(value);
}

bool TfmBmpDesigner::StretchChecked() const
{
    return chStretch->isChecked();
}

int TfmBmpDesigner::StretchPercent() const
{
    return deStretch->value();
}

void TfmBmpDesigner::SetMergeFields(const QStringList &names)
{
    // Old names go first, as addItems appends. Filling the empty box makes its first entry
    // current, so SetMergeField has to come after this call.
    cbMergeField->clear();
    cbMergeField->addItems(names);
}

QString TfmBmpDesigner::MergeField() const
{
    return cbMergeField->currentText();
}

void TfmBmpDesigner::SetMergeField(const QString &name)
{
    // An unknown name gives index -1, which clears the selection, and MergeField then returns an
    // empty string.
    cbMergeField->setCurrentIndex(cbMergeField->findText(name));
}

void TfmBmpDesigner::SetReadOnly(bool value)
{
    m_dims->SetReadOnly(value);
    chActualSize->setEnabled(!value);
    chStretch->setEnabled(!value);
    chProportional->setEnabled(!value);
    // Loading and clearing would replace the picture, so both are blocked; btnSave stays usable
    // because it only writes a copy to a file.
    btnOpen->setEnabled(!value);
    btnClear->setEnabled(!value);
    deStretch->setReadOnly(value);
    ItemDialogLook::SetReadOnlyColor(deStretch, value);
}

void TfmBmpDesigner::showEvent(QShowEvent *event)
{
    // The merge field row appears only if at least one name has more than blanks in it. It is
    // decided at each show, so the names have to be set before that.
    bool anyName = false;
    for (int i = 0; i < cbMergeField->count(); ++i)
        anyName = anyName || !cbMergeField->itemText(i).trimmed().isEmpty();
    lbMergeField->setVisible(anyName);
    cbMergeField->setVisible(anyName);
    TfmBaseDlg::showEvent(event);
    // The layout may only now have given the frame its real size, so a preview placed by an
    // earlier SetPicture is fitted again.
    FitPreview();
}

void TfmBmpDesigner::ShowError(const QString &message)
{
    QMessageBox::critical(this, windowTitle(), message, QMessageBox::Ok);
}

bool TfmBmpDesigner::Execute()
{
    // Blocks until the dialog closes. True means that accept was reached, and in this class that
    // call stands behind the checks of BtnOkClick.
    return exec() == QDialog::Accepted;
}

// Returns the message for the first fault found, or an empty string when there is none. The
// picture is tested before the size, so with both at fault the user hears about the picture first.
QString TfmBmpDesigner::CheckValues() const
{
    TTranslationManager &tm = Translate::TranslationManager();
    if (m_picture.IsEmpty())
        return tm.LookupString(QStringLiteral("LOADIMAGEMSG"), QStringLiteral("Please load a image first before proceeding."));
    if (m_dims->WidthAsIn() == 0)
        return tm.LookupString(QStringLiteral("PROVIDEIMAGEWIDTHMSG"), QStringLiteral("Please provide an image Width greater than zero"));
    if (m_dims->HeightAsIn() == 0)
        return tm.LookupString(QStringLiteral("PROVIDEIMAGEHEIGHTMSG"), QStringLiteral("Please provide an image Height greater than zero"));
    return {};
}

void TfmBmpDesigner::BtnOkClick()
{
    QString message;
    // WidthAsIn and HeightAsIn raise an Exception for an edit that holds no number. Its text is
    // shown just like a message from CheckValues, and the dialog stays open.
    try {
        message = CheckValues();
    } catch (const Exception &e) {
        message = e.Message();
    }
    if (!message.isEmpty()) {
        ShowError(message);
        return;
    }
    accept();
}

void TfmBmpDesigner::LoadPictureFile(const QString &fileName)
{
    // Loads into a local picture, so if LoadFromFile throws, SetPicture is skipped and the current
    // picture and preview remain. The exception goes on to the caller; btnOpenClick shows it.
    TLayoutPicture picture;
    picture.LoadFromFile(fileName);
    SetPicture(picture);
}

void TfmBmpDesigner::btnOpenClick()
{
    const QString fileName = QFileDialog::getOpenFileName(this, QStringLiteral("Load Picture"), QString(),
        QStringLiteral("Pictures (*.bmp *.jpg *.jpeg *.gif *.png *.ico *.emf *.wmf *.tif *.tiff);;All files (*)"));
    // An empty name means the user cancelled the file dialog.
    if (fileName.isEmpty())
        return;
    try {
        LoadPictureFile(fileName);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TfmBmpDesigner::btnSaveClick()
{
    // With no picture there is nothing to write, so the file dialog isn't opened.
    if (m_picture.IsEmpty())
        return;
    const QString ext = m_picture.DefaultExtension();
    const QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Save Picture"), QString(),
        QStringLiteral("Picture (*.%1)").arg(ext));
    if (fileName.isEmpty())
        return;
    try {
        m_picture.SaveToFile(fileName);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TfmBmpDesigner::btnClearClick()
{
    // Goes through SetPicture so that the stored picture and the preview change together.
    SetPicture(TLayoutPicture());
}
