#pragma once

#include <QString>

#include <functional>

class QWidget;
class TDMAppServerClient;
class TProfileForm1;

// A profile made while a record is being mended: the profile window on a
// new profile of one kind, marked as interface processing, without its
// "Continue" box and reminders button, filled by the selection dialog that
// asks for it.
class TIntfNewProfile
{
public:
    // Shows the filled window; true when the profile was saved. The
    // selection dialogs let tests drive the window in its place.
    using TRunner = std::function<bool(TProfileForm1 &Form)>;
    using TFiller = std::function<void(TProfileForm1 &Form)>;

    static bool Exec(TProfileForm1 &Form);
    // The saved profile's number, 0 when it was not saved.
    static qint64 Create(QWidget *Owner, TDMAppServerClient *Connection, const QString &ProfileType,
                         const TFiller &Fill, const TRunner &Run);
    // "SMITH/JOHN": last name SMITH (at most 50 characters), first name JOHN
    // (at most 30); without "/" the whole text is the last name.
    static void SplitName(const QString &Name, QString &LastName, QString &FirstName);
    // The record's city, state and zip as the dialogs show them.
    static QString CityStateZip(const QString &City, const QString &State, const QString &Zip);
};
