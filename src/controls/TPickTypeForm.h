#pragma once
// The small modal dialog in which the user picks the type of a new record
// (profile, invoice, payment, journal entry) before it is created. TypeSetting
// fills it for one record kind; after OK the caller reads ItemIndex().

#include "controls/TfmBaseDlg.h"

#include <QtCore/QStringList>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QVBoxLayout;

class TPickTypeForm : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TPickTypeForm(QWidget *Owner = nullptr);

    // Captions and choices of record kind Code (1 to 8), the first choice
    // selected; any other code keeps captions and choices as they were.
    void TypeSetting(int Code);

    // The chosen position, 0-based; -1 when nothing can be chosen.
    int ItemIndex() const;
    void SetItemIndex(int Index);
    QStringList Items() const;

    QGroupBox *RadioGroupType = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

private:
    void SetItems(const QStringList &Items);
    QButtonGroup *m_buttons = nullptr;
    QVBoxLayout *m_itemLayout = nullptr;
    int m_designedHeight = 0;
};
