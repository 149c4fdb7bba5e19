/*
 * Lets the user choose up to three sort levels and hands them back to the list.
 * PickListViewSortOrder builds the dialog, runs it modally and compares the result with the list's
 * current levels. The constructor fills the controls from those levels, and BtnOKClick turns the
 * controls back into levels before accepting. A level is the column's definition index plus one,
 * negative for descending and 0 for none.
 */
#include "controls/TPickSortByForm.h"

#include "controls/OkCancelRow.h"
#include "controls/TCDSListView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdlib>

TPickSortByForm::TPickSortByForm(TCDSListView &ListView, const QString &Key, QWidget *Owner)
    : TfmBaseDlg(Owner, true), RegKey(Key), fCDSListView(ListView)
{
    setObjectName(QStringLiteral("PickSortByForm"));
    setWindowTitle(QStringLiteral("Sort"));
    const TCDSListColumns &defs = ListView.QueryColFields();
    QStringList captions{QStringLiteral("<none>")};
    // Excluded columns get no entry, so an entry's position can differ from its definition index,
    // and m_columns keeps the link. With four columns and index 1 excluded it holds 0, 2, 3. The
    // size check keeps test within its range.
    for (int d = 0; d < defs.Count(); ++d)
        if (d >= int(ListView.ExcludedColumns().size()) || !ListView.ExcludedColumns().test(size_t(d))) {
            m_columns << d;
            captions << defs.Items(d).Caption();
        }
    auto *layout = new QVBoxLayout(this);
    const char *titles[3] = {"Sort By", "Then By", "Then By"};
    for (int i = 0; i < 3; ++i) {
        auto *group = new QGroupBox(QString::fromLatin1(titles[i]), this);
        group->setObjectName(QStringLiteral("GroupBox%1").arg(i + 1));
        auto *row = new QHBoxLayout(group);
        ComboBox[i] = new QComboBox(group);
        ComboBox[i]->setObjectName(QStringLiteral("ComboBox%1").arg(i + 1));
        ComboBox[i]->addItems(captions);
        // Radio buttons under one parent exclude each other, so each group box keeps a direction
        // of its own.
        Ascending[i] = new QRadioButton(QStringLiteral("Ascending"), group);
        Ascending[i]->setObjectName(QStringLiteral("RadioButton%1").arg(2 * i + 1));
        Descending[i] = new QRadioButton(QStringLiteral("Descending"), group);
        Descending[i]->setObjectName(QStringLiteral("RadioButton%1").arg(2 * i + 2));
        const int level = ListView.SortBy[size_t(i)];
        const int entry = m_columns.indexOf(std::abs(level) - 1);
        ComboBox[i]->setCurrentIndex(level == 0 || entry < 0 ? 0 : entry + 1);
        (level < 0 ? Descending[i] : Ascending[i])->setChecked(true);
        row->addWidget(ComboBox[i], 1);
        row->addWidget(Ascending[i]);
        row->addWidget(Descending[i]);
        layout->addWidget(group);
    }
    const TOkCancelRow buttons = TOkCancelRow::Make(this);
    BtnOK = buttons.Ok;
    BtnCancel = buttons.Cancel;
    CheckBoxSaveSettings = new QCheckBox(QStringLiteral("Save Settings"), this);
    CheckBoxSaveSettings->setObjectName(QStringLiteral("CheckBoxSaveSettings"));
    CheckBoxSaveSettings->setVisible(!Key.isEmpty());
    buttons.Row->insertWidget(0, CheckBoxSaveSettings);
    layout->addLayout(buttons.Row);
    connect(BtnOK, &QPushButton::clicked, this, &TPickSortByForm::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPickSortByForm::DisableDirection()
{
    // A disabled button stays checked, so BtnOKClick still reads the direction the list had.
    for (int i = 0; i < 3; ++i) {
        Ascending[i]->setEnabled(false);
        Descending[i]->setEnabled(false);
    }
}

void TPickSortByForm::BtnOKClick()
{
    ListViewSortSettings::TLevels levels{};
    for (int i = 0; i < 3; ++i) {
        const int entry = ComboBox[i]->currentIndex();
        const int level = entry <= 0 ? 0 : m_columns.at(entry - 1) + 1;
        levels[size_t(i)] = Descending[i]->isChecked() ? -level : level;
    }
    m_sortBy = ListViewSortSettings::CloseGaps(levels);
    // Saving comes before the caller compares levels, so an unchanged choice is saved too.
    if (CheckBoxSaveSettings->isChecked() && !RegKey.isEmpty())
        ListViewSortSettings::SaveListViewSortSettings(RegKey, m_sortBy);
    accept();
}

bool PickListViewSortOrder(TCDSListView &ListView, const QString &Key, bool DisableDirection)
{
    TPickSortByForm form(ListView, Key);
    if (DisableDirection)
        form.DisableDirection();
    if (form.exec() != QDialog::Accepted)
        return false;
    const ListViewSortSettings::TLevels levels = form.SortBy();
    // An accepted but unchanged choice reports false, just like Cancel.
    if (levels[0] == ListView.SortBy[0] && levels[1] == ListView.SortBy[1] && levels[2] == ListView.SortBy[2])
        return false;
    for (int i = 0; i < 3; ++i)
        ListView.SortBy[size_t(i)] = levels[size_t(i)];
    return true;
}
