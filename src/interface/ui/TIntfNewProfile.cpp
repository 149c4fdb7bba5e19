/*
 * Creates a profile in a modal window: Create prepares the form, lets the caller's filler put its
 * values in, then runs the window and hands back the new record number. The two text helpers serve
 * the dialogs that show or pass on names and addresses.
 */
#include "interface/ui/TIntfNewProfile.h"

#include "profiles/ui/TProfileForm1.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStringList>

bool TIntfNewProfile::Exec(TProfileForm1 &Form)
{
    return Form.exec() == QDialog::Accepted;
}

qint64 TIntfNewProfile::Create(QWidget *Owner, TDMAppServerClient *Connection, const QString &ProfileType,
                               const TFiller &Fill, const TRunner &Run)
{
    TProfileForm1 form(Owner, true, Connection);
    form.SetInterfaceProcessing(true);
    form.ProfileView = false;
    form.Profile_Type = ProfileType;
    form.NewRecord();
    form.CheckBoxContinue->hide();
    form.BtnReminders->hide();
    if (Fill)
        Fill(form);
    form.SetChanged(true);
    const bool saved = Run ? Run(form) : Exec(form);
    // An accepted window still gives 0 when the form holds no record number above 0.
    return saved && form.RecNo() > 0 ? form.RecNo() : 0;
}

void TIntfNewProfile::SplitName(const QString &Name, QString &LastName, QString &FirstName)
{
    // The first slash divides: "SMITH/JOHN/A" gives SMITH and "JOHN/A".
    const int slash = Name.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        LastName = Name.left(50);
        FirstName.clear();
        return;
    }
    LastName = Name.left(slash).left(50);
    FirstName = Name.mid(slash + 1).left(30);
}

QString TIntfNewProfile::CityStateZip(const QString &City, const QString &State, const QString &Zip)
{
    // Only the ends are trimmed, so an empty state leaves two spaces between city and zip.
    return QStringList{City, State, Zip}.join(QLatin1Char(' ')).trimmed();
}
