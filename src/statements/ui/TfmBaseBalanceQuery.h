#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <QDate>

class QComboBox;
class QGridLayout;
class QToolButton;
class TDateEdit;
class TParams;
class TQLXComboNumCDS;
class TVKComboCheckList;
class TVKProfileEdit;

// The criteria the balance dialogs share: as-of date, Summary or Detail,
// aging, branches, sort order, output, one profile or a profile group, and
// a branch group. Descendants name the profile kind, add their own
// controls below NextRow and call Created().
class TfmBaseBalanceQuery : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    TfmBaseBalanceQuery(QWidget *Owner, bool Modal, const QString &ProfileKind, const QStringList &AgingItems,
                        const QStringList &SortItems);

    TDateEdit *deAsOf = nullptr;
    QComboBox *cbFormat = nullptr, *cbAging = nullptr, *cbSortBy = nullptr, *ComboFormat = nullptr,
              *EditGroup = nullptr;
    TVKComboCheckList *neBranch = nullptr;
    TVKProfileEdit *EditProfile = nullptr;
    QToolButton *ProfileButton = nullptr;
    TQLXComboNumCDS *ComboBoxBranchGroup = nullptr;

    // The sort choice that totals by agent (no aging then).
    static constexpr int SortByAgent = 2;
    bool DetailFormat() const;

    void Reset(bool LoadDefaults) override;
    bool Validate() override;
    int GetHelpContext() override { return 106; }

public slots:
    void cbSortByChange();
    void ProfileButtonClick();

protected:
    // The picker of the descendant's profile kind: the typed name in, the
    // chosen profile number out, 0 when cancelled.
    virtual qint64 PickProfile(const QString &Name) = 0;
    // The branches, the profile groups of the type and the branch groups.
    void FillLists(int GroupType);
    // The shared criteria as request parameters; the profile and group go
    // under the descendant's names. Refuses a run without any branch.
    void SetBalanceParams(TParams &P, const QString &ProfileParam, const QString &GroupParam);
    // " (Branch Group %1)" or " (Branch %1)" when either narrows the run.
    QString BranchSubTitle();
    // The day the balances are taken at: today when As Of is left blank.
    QDate AsOfUsed() const;

    QGridLayout *Grid = nullptr;
    int NextRow = 0;
};
