/*
 * Loads, finds, saves and deletes the stored settings of a dialog, held as main rows with the
 * control values in a nested table. The current main row decides which controls are read or
 * written, so a setting has to be located or inserted before its controls are touched. Each load
 * binds the control cursor again. The static routines work on the datasets handed to them and
 * apply nothing; SaveDialog and DeleteDialog finish by sending the changes to the server.
 */
#include "framework/client/TDMLocalSavedDialog.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <cmath>

VESKO_REGISTER_CLIENT_DM(TDMLocalSavedDialog)

namespace
{
// Login and control names are compared and stored through this, so that their letter case does not
// matter to callers.
QString Upper(const QString &s)
{
    return s.toUpper();
}
} // namespace

TDMLocalSavedDialog::TDMLocalSavedDialog(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDSEditProvider(ParamDMAppServerClient), m_controlCDS(std::make_unique<TClientDataSet>())
{
}

TDMLocalSavedDialog::~TDMLocalSavedDialog()
{
    m_controlCDS->Close();
}

void TDMLocalSavedDialog::BindControls()
{
    m_controlCDS->Close();
    TClientDataSet &main = *MainQueryDataset();
    m_controlCDS->SetDataSetField(static_cast<TDataSetField *>(main.FieldByName(QStringLiteral("ControlQuery"))));
}

void TDMLocalSavedDialog::LoadDialogs(int DialogId, const QString &UserName)
{
    // The control cursor reads rows nested in the main dataset, so it is closed before the query
    // replaces those and bound again afterwards.
    m_controlCDS->Close();
    PrepareQuery();
    ParamByName(QStringLiteral("DialogId")).SetAsInteger(DialogId);
    ParamByName(QStringLiteral("LoginName")).SetAsString(UserName);
    RunQuery();
    BindControls();
}

void TDMLocalSavedDialog::SaveDialogs()
{
    ApplyUpdates(QStringLiteral("Dialog Default"));
}

bool TDMLocalSavedDialog::LocateDialog(qint64 DialogNo, int DialogId, const QString &UserName)
{
    TClientDataSet &main = *MainQueryDataset();
    // A number other than -1 is looked up alone, and DialogId and UserName are ignored. On success
    // the dataset stays on the row found, which the callers rely on; a failed search leaves it at
    // the end.
    if (DialogNo != -1) {
        for (main.First(); !main.Eof(); main.Next())
            if (main.FieldByName(QStringLiteral("DialogNo"))->AsLargeInt() == DialogNo)
                return true;
        return false;
    }
    if (DialogId == -1)
        return false;
    // The user's own default before the one for all users: both are kept.
    const QString user = Upper(UserName);
    // Two passes, so that row order cannot put the all-user default first. For "user1" the first
    // pass accepts a default stored under "USER1", and the second one without a login name.
    for (const bool own : {true, false}) {
        // Without a user name this pass would look for the same rows as the second.
        if (own && user.isEmpty())
            continue;
        for (main.First(); !main.Eof(); main.Next()) {
            if (main.FieldByName(QStringLiteral("DialogId"))->AsInteger() != DialogId ||
                main.FieldByName(QStringLiteral("IsDefault"))->AsString() != QLatin1String("Y"))
                continue;
            const QString login = Upper(main.FieldByName(QStringLiteral("LoginName"))->AsString());
            if (own ? login == user : login.isEmpty())
                return true;
        }
    }
    return false;
}

void TDMLocalSavedDialog::BuildDialogList(int DialogId, const QString &UserName,
                                          QList<TSavedDialogListEntry> &DialogList)
{
    LoadDialogs(DialogId, UserName);
    FillDialogList(*MainQueryDataset(), DialogList);
}

void TDMLocalSavedDialog::FillDialogList(TClientDataSet &DialogCDS, QList<TSavedDialogListEntry> &DialogList)
{
    DialogList.clear();
    DialogList.append({QStringLiteral("<default>"), 0});
    // Settings of all users (no login name) first.
    DialogCDS.SetIndexFieldNames(QStringLiteral("LoginName"));
    // The index stays on the dataset after the list is filled, so later walks follow login name
    // order too.
    for (DialogCDS.First(); !DialogCDS.Eof(); DialogCDS.Next())
        DialogList.append({DialogCDS.FieldByName(QStringLiteral("Title"))->AsString(),
                           DialogCDS.FieldByName(QStringLiteral("DialogNo"))->AsLargeInt()});
}

void TDMLocalSavedDialog::LoadDialog(int DialogId, qint64 &DialogNo, QString &UserName, QString &DialogTitle,
                                     std::unique_ptr<TBatchRepFieldList> &FList, bool &IsDefault)
{
    // DialogNo, UserName, DialogTitle and IsDefault double as results and are written below this
    // check, so a failed search leaves them as the caller passed them.
    if (!LocateDialog(DialogNo, DialogId, UserName)) {
        FList.reset();
        return;
    }
    TClientDataSet &main = *MainQueryDataset();
    DialogNo = main.FieldByName(QStringLiteral("DialogNo"))->AsLargeInt();
    UserName = main.FieldByName(QStringLiteral("LoginName"))->AsString();
    DialogTitle = main.FieldByName(QStringLiteral("Title"))->AsString();
    IsDefault = main.FieldByName(QStringLiteral("IsDefault"))->AsString() == QLatin1String("Y");
    // Reads the controls of the row LocateDialog has just made current; moving the main dataset
    // before this would load another setting's values.
    FList = LoadFieldList(*m_controlCDS);
}

void TDMLocalSavedDialog::SaveDialog(int DialogId, qint64 &DialogNo, const QString &UserName,
                                     const TBatchRepFieldList &FList, const QString &DialogTitle, bool IsDefault)
{
    TClientDataSet &main = *MainQueryDataset();
    // Taken first because it walks the main dataset and moves it off its row. InsertDialog or
    // LocateDialog then makes the right setting current before the control rows are written.
    if (IsDefault)
        GiveUpOwnerDefault(main, DialogId, DialogNo, UserName);
    if (DialogNo < 0) {
        DialogNo = GetNewRecNo();
        // Batch number -1 leaves the batch link unset. The posted row stays current, and the
        // controls inserted next go into its nested table.
        InsertDialog(main, DialogNo, -1, DialogId, 0, DialogTitle, QString(), UserName, IsDefault);
        for (const TBatchRepField &f : FList)
            InsertControl(*m_controlCDS, DialogNo, f.FieldName, f.FieldTag, f.TxtVal, double(f.NumVal));
    } else {
        // The -1 for DialogId matters just for a DialogNo of -1, which cannot reach this branch.
        // An existing setting keeps its login name; title, mark and values change.
        if (!LocateDialog(DialogNo, -1, UserName))
            throw Exception(QStringLiteral("Error Message"));
        main.Edit();
        main.FieldByName(QStringLiteral("Title"))->SetAsString(DialogTitle);
        main.FieldByName(QStringLiteral("IsDefault"))->SetAsString(IsDefault ? QStringLiteral("Y") : QStringLiteral("N"));
        main.Post();
        // Controls missing from the stored setting are added. Stored controls that FList does not
        // mention keep their rows.
        for (const TBatchRepField &f : FList)
            UpdateControl(*m_controlCDS, DialogNo, f.FieldName, f.FieldTag, f.TxtVal, double(f.NumVal));
    }
    SaveDialogs();
}

void TDMLocalSavedDialog::DeleteDialog(qint64 DialogNo)
{
    // With -1 for both numbers LocateDialog fails at once, so DeleteDialog(-1) raises and does not
    // delete a default.
    if (!LocateDialog(DialogNo, -1, QString()))
        throw Exception(QStringLiteral("Error Message"));
    MainQueryDataset()->Delete();
    SaveDialogs();
}

void TDMLocalSavedDialog::GiveUpOwnerDefault(TClientDataSet &DialogCDS, int DialogId, qint64 DialogNo,
                                             const QString &Owner)
{
    // Only the owner's earlier default gives up its mark: a user's new
    // default leaves the all-user default alone, and the other way round.
    const QString owner = Upper(Owner);
    // Goes through the whole dataset without stopping at a match, so several earlier defaults of
    // the owner all lose the mark.
    for (DialogCDS.First(); !DialogCDS.Eof(); DialogCDS.Next()) {
        if (DialogCDS.FieldByName(QStringLiteral("DialogNo"))->AsLargeInt() == DialogNo ||
            DialogCDS.FieldByName(QStringLiteral("DialogId"))->AsInteger() != DialogId ||
            DialogCDS.FieldByName(QStringLiteral("IsDefault"))->AsString() != QLatin1String("Y") ||
            Upper(DialogCDS.FieldByName(QStringLiteral("LoginName"))->AsString()) != owner)
            continue;
        // Only the mark changes, not the login name, so the row keeps its place under the index
        // FillDialogList sets and the walk goes on from there.
        DialogCDS.Edit();
        DialogCDS.FieldByName(QStringLiteral("IsDefault"))->SetAsString(QStringLiteral("N"));
        DialogCDS.Post();
    }
}

void TDMLocalSavedDialog::InsertDialog(TClientDataSet &DialogCDS, qint64 DialogNo, qint64 BatchNo, int DialogId,
                                       int IndexNo, const QString &Title, const QString &Description,
                                       const QString &UserName, bool IsDefault)
{
    DialogCDS.Append();
    DialogCDS.FieldByName(QStringLiteral("DialogNo"))->SetAsLargeInt(DialogNo);
    // The link is set for a real batch number; callers without a batch pass 0 or less.
    if (BatchNo > 0)
        DialogCDS.FieldByName(QStringLiteral("Batch_LinkNo"))->SetAsLargeInt(BatchNo);
    DialogCDS.FieldByName(QStringLiteral("Title"))->SetAsString(Title);
    DialogCDS.FieldByName(QStringLiteral("Description"))->SetAsString(Description);
    DialogCDS.FieldByName(QStringLiteral("DialogId"))->SetAsInteger(DialogId);
    DialogCDS.FieldByName(QStringLiteral("IndexNo"))->SetAsInteger(IndexNo);
    DialogCDS.FieldByName(QStringLiteral("AppType_LinkNo"))->SetAsInteger(1);
    // No login name means the setting belongs to all users, which is how LocateDialog and
    // GiveUpOwnerDefault read an empty one.
    if (!UserName.isEmpty())
        DialogCDS.FieldByName(QStringLiteral("LoginName"))->SetAsString(Upper(UserName));
    DialogCDS.FieldByName(QStringLiteral("IsDefault"))->SetAsString(IsDefault ? QStringLiteral("Y") : QStringLiteral("N"));
    DialogCDS.Post();
}

void TDMLocalSavedDialog::InsertControl(TClientDataSet &ControlCDS, qint64 DialogNo, const QString &ControlName,
                                        int ControlId, const QString &TextValue, double NumericValue)
{
    ControlCDS.Append();
    // UpdateControl compares the stored name as it is with an upper-cased one, so names must be
    // stored in upper case: "edDate" is kept and found as "EDDATE".
    ControlCDS.FieldByName(QStringLiteral("ControlName"))->SetAsString(Upper(ControlName));
    ControlCDS.FieldByName(QStringLiteral("Dialog_LinkNo"))->SetAsLargeInt(DialogNo);
    ControlCDS.FieldByName(QStringLiteral("TextValue"))->SetAsString(TextValue);
    ControlCDS.FieldByName(QStringLiteral("NumericValue"))->SetAsFloat(NumericValue);
    ControlCDS.FieldByName(QStringLiteral("ControlId"))->SetAsInteger(ControlId);
    ControlCDS.Post();
}

// Looks for the name in whatever rows ControlCDS shows and changes the first match. DialogNo plays
// no part in the search and is used just for a new row, so the caller must have made the right
// setting current.
void TDMLocalSavedDialog::UpdateControl(TClientDataSet &ControlCDS, qint64 DialogNo, const QString &ControlName,
                                        int ControlId, const QString &TextValue, double NumericValue)
{
    const QString name = Upper(ControlName);
    for (ControlCDS.First(); !ControlCDS.Eof(); ControlCDS.Next()) {
        if (ControlCDS.FieldByName(QStringLiteral("ControlName"))->AsString() != name)
            continue;
        ControlCDS.Edit();
        ControlCDS.FieldByName(QStringLiteral("TextValue"))->SetAsString(TextValue);
        ControlCDS.FieldByName(QStringLiteral("NumericValue"))->SetAsFloat(NumericValue);
        ControlCDS.FieldByName(QStringLiteral("ControlId"))->SetAsInteger(ControlId);
        ControlCDS.Post();
        return;
    }
    InsertControl(ControlCDS, DialogNo, ControlName, ControlId, TextValue, NumericValue);
}

std::unique_ptr<TBatchRepFieldList> TDMLocalSavedDialog::LoadFieldList(TClientDataSet &ControlCDS)
{
    auto list = std::make_unique<TBatchRepFieldList>();
    // Numbers are stored as floating point and come back as whole numbers: 2.5 gives 2 and 3.5
    // gives 4.
    for (ControlCDS.First(); !ControlCDS.Eof(); ControlCDS.Next())
        list->AddField(ControlCDS.FieldByName(QStringLiteral("ControlName"))->AsString(),
                       ControlCDS.FieldByName(QStringLiteral("ControlId"))->AsInteger(),
                       qint64(std::nearbyint(ControlCDS.FieldByName(QStringLiteral("NumericValue"))->AsFloat())),
                       ControlCDS.FieldByName(QStringLiteral("TextValue"))->AsString());
    return list;
}
