#pragma once
// "Profile Global Modify": one profile group to add to the selected profiles of the
// profile query or to all of its rows. The caller fills the group list, reads the group
// and the choice after Ok and runs the change (RunAddGroupsToProfiles).

#include "controls/TfmBaseDlg.h"

#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TDMAppServerClient;

class TfmProfileGlobalModifyDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TfmProfileGlobalModifyDlg(QWidget *Owner = nullptr);

    QLabel *Label1 = nullptr;
    QComboBox *ComboBoxProfileGroup = nullptr; // editable, at most 128 characters
    QLabel *Label3 = nullptr;
    QRadioButton *RadioButtonSelected = nullptr;
    QRadioButton *RadioButtonAll = nullptr;
    QPushButton *Button1 = nullptr; // Ok
    QPushButton *Button2 = nullptr; // Cancel

    // The group as typed.
    QString GroupText() const;
    // Without selected rows only "All Query Results" can be chosen.
    void SetHasSelection(bool HasSelection);

    // Raises "Group Must Be Specified" for a group that is blank after trimming.
    static void CheckGroup(const QString &Group);

    // Adds Group to the profiles on a worker thread with a profile client module of its
    // own on Connection; the calling thread keeps processing window messages, looking
    // every 100 ms whether the worker has finished. The worker's failure is raised here.
    static void RunAddGroupsToProfiles(TDMAppServerClient *Connection, const QString &Group,
                                       const QList<qint64> &ProfileNumbers);

public slots:
    void Button1Click();
};
