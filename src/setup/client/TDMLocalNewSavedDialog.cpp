/*
 * Holds the settings fetched by LoadDialogs in the main dataset and works on them there.
 * FindDialog moves the main cursor to a setting, and the control dataset, nested in that row, then
 * gives the setting's values. SaveDialog and DeleteDialog change the loaded rows and send them off
 * through SaveDialogs, while the reading and writing of single rows is shared with
 * TDMLocalSavedDialog.
 */
#include "setup/client/TDMLocalNewSavedDialog.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalNewSavedDialog)

TDMLocalNewSavedDialog::TDMLocalNewSavedDialog(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseUpdateDataset(ParamDMAppServerClient), m_controlCDS(std::make_unique<TClientDataSet>())
{
}

TDMLocalNewSavedDialog::~TDMLocalNewSavedDialog()
{
    m_controlCDS->Close();
}

void TDMLocalNewSavedDialog::BindControls()
{
    m_controlCDS->Close();
    m_controlCDS->SetDataSetField(static_cast<TDataSetField *>(MainQueryDataset()->FieldByName(QStringLiteral("Control"))));
}

void TDMLocalNewSavedDialog::RunQuery()
{
    // Closed before the reload because its rows are nested in the main rows about to be replaced.
    m_controlCDS->Close();
    TDMLocalBaseUpdateDataset::RunQuery();
    BindControls();
}

void TDMLocalNewSavedDialog::LoadDialogs(int DialogId, const QString &UserName)
{
    // The query is prepared first, then its parameters are set by name, and only then is it run.
    PrepareQuery();
    ParamByName(QStringLiteral("DialogId")).SetAsInteger(DialogId);
    ParamByName(QStringLiteral("LoginName")).SetAsString(UserName);
    RunQuery();
}

void TDMLocalNewSavedDialog::SaveDialogs()
{
    ApplyUpdates(QStringLiteral("Dialog Default"));
}

// Searches in one of two ways. A DialogNo other than -1 is matched alone, ignoring DialogId and
// UserName. With -1 it takes the first default of DialogId whose login is empty or equals UserName
// in any case: for user "ann" a default of "bob" is passed over and one without a login is
// accepted. The cursor stays on the row found; after a failed search it is no longer where the
// caller had it, except when both numbers are -1, which returns at once.
bool TDMLocalNewSavedDialog::FindDialog(qint64 DialogNo, int DialogId, const QString &UserName)
{
    TClientDataSet &main = *MainQueryDataset();
    if (DialogNo != -1) {
        for (main.First(); !main.Eof(); main.Next())
            if (main.FieldByName(QStringLiteral("DialogNo"))->AsLargeInt() == DialogNo)
                return true;
        return false;
    }
    if (DialogId == -1)
        return false;
    for (main.First(); !main.Eof(); main.Next()) {
        if (main.FieldByName(QStringLiteral("DialogId"))->AsInteger() != DialogId ||
            main.FieldByName(QStringLiteral("IsDefault"))->AsString() != QLatin1String("Y"))
            continue;
        const QString login = main.FieldByName(QStringLiteral("LoginName"))->AsString();
        if (login.isEmpty() || login.compare(UserName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TDMLocalNewSavedDialog::BuildDialogList(int DialogId, const QString &UserName,
                                             QList<TSavedDialogListEntry> &DialogList)
{
    LoadDialogs(DialogId, UserName);
    TDMLocalSavedDialog::FillDialogList(*MainQueryDataset(), DialogList);
}

void TDMLocalNewSavedDialog::LoadDialog(int DialogId, qint64 &DialogNo, QString &UserName, QString &DialogTitle,
                                        std::unique_ptr<TBatchRepFieldList> &FList, bool &IsDefault)
{
    // A hit leaves the main cursor on the setting, so the fields read below and the control rows
    // given to LoadFieldList belong to the same record.
    if (!FindDialog(DialogNo, DialogId, UserName)) {
        FList.reset();
        return;
    }
    TClientDataSet &main = *MainQueryDataset();
    DialogNo = main.FieldByName(QStringLiteral("DialogNo"))->AsLargeInt();
    UserName = main.FieldByName(QStringLiteral("LoginName"))->AsString();
    DialogTitle = main.FieldByName(QStringLiteral("Title"))->AsString();
    IsDefault = main.FieldByName(QStringLiteral("IsDefault"))->AsString() == QLatin1String("Y");
    FList = TDMLocalSavedDialog::LoadFieldList(*m_controlCDS);
}

void TDMLocalNewSavedDialog::SaveDialog(int DialogId, qint64 &DialogNo, const QString &UserName,
                                        const TBatchRepFieldList &FList, const QString &DialogTitle, bool IsDefault)
{
    TClientDataSet &main = *MainQueryDataset();
    // Comes before FindDialog, which places the cursor afresh, so it does not matter which row
    // this call leaves current.
    if (IsDefault)
        TDMLocalSavedDialog::GiveUpOwnerDefault(main, DialogId, DialogNo, UserName);
    if (DialogNo >= 0) {
        if (!FindDialog(DialogNo, -1, UserName))
            throw Exception(QStringLiteral("Record Not Found, DialogNo=%1").arg(DialogNo));
        main.Edit();
        main.FieldByName(QStringLiteral("Title"))->SetAsString(DialogTitle);
        main.FieldByName(QStringLiteral("IsDefault"))->SetAsString(IsDefault ? QStringLiteral("Y") : QStringLiteral("N"));
        main.Post();
        for (const TBatchRepField &f : FList)
            TDMLocalSavedDialog::UpdateControl(*m_controlCDS, DialogNo, f.FieldName, f.FieldTag, f.TxtVal,
                                               double(f.NumVal));
    } else {
        // The new number is drawn before anything is inserted, since it keys both the dialog row
        // and each control row; the caller gets it back through DialogNo.
        DialogNo = GetNewRecNo();
        TDMLocalSavedDialog::InsertDialog(main, DialogNo, -1, DialogId, 0, DialogTitle, QString(), UserName, IsDefault);
        for (const TBatchRepField &f : FList)
            TDMLocalSavedDialog::InsertControl(*m_controlCDS, DialogNo, f.FieldName, f.FieldTag, f.TxtVal,
                                               double(f.NumVal));
    }
    SaveDialogs();
}

// A DialogNo of -1 raises too: with DialogId also -1, FindDialog finds nothing rather than falling
// back to a default.
void TDMLocalNewSavedDialog::DeleteDialog(qint64 DialogNo)
{
    if (!FindDialog(DialogNo, -1, QString()))
        throw Exception(QStringLiteral("Record Not Found, DialogNo=%1").arg(DialogNo));
    MainQueryDataset()->Delete();
    SaveDialogs();
}
