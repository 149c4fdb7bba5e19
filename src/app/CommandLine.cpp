/*
 * Reads the program's switches through one table and one walk over the arguments. Scan matches
 * each argument against Switches() and reports the positions of its values; Read applies them to
 * the session, IsUnattended looks for the batch modes, and MaskedText hides the password. Since
 * they share Scan, they agree on which argument is a switch and which is a value.
 */
#include "app/CommandLine.h"

#include "app/TSessionVariables.h"
#include "foundation/text/MiscNumbers.h"

#include <functional>

namespace
{
// One switch: its text, the number of values it takes and what it does
// with them.
struct TSwitch
{
    const char *Text;
    // Apply indexes its list up to this number without checking, so it must cover every value the
    // lambda uses.
    int Values;
    std::function<void(const QStringList &Values, TSessionVariables &V, CommandLine::TDebugSwitches &D)> Apply;
};

const QList<TSwitch> &Switches()
{
    using D = CommandLine::TDebugSwitches;
    using V = TSessionVariables;
    using L = QStringList;
    // Built once and kept, so the references Scan hands out stay valid.
    static const QList<TSwitch> list{
        {"-USERNAME", 1, [](const L &a, V &v, D &) { v.LoginName = a[0].toUpper(); }},
        {"-PASSWORD", 1, [](const L &a, V &v, D &) { v.LoginPassword = a[0]; }},
        {"-ALIAS", 1, [](const L &a, V &v, D &) { v.AliasName = a[0].toUpper(); }},
        {"-APPSERVER", 1, [](const L &a, V &v, D &) { v.AppServerName = a[0]; }},
        {"-AUTOINTERFACE", 0, [](const L &, V &v, D &) { v.BatchMode = v.AutoInterface = true; }},
        {"-INTERFACEFROMFILE", 1,
         [](const L &a, V &v, D &) {
             v.BatchMode = true;
             v.InterfaceFileName = a[0];
         }},
        {"-PRINTBATCH", 1,
         [](const L &a, V &v, D &) {
             v.BatchMode = true;
             v.BatchReportList = a[0];
         }},
        {"-EMAILBATCH", 2,
         [](const L &a, V &v, D &) {
             v.BatchMode = true;
             v.BatchReportList = a[0];
             v.BatchEmailAddress = a[1];
         }},
        {"-DEBUG", 0, [](const L &, V &, D &d) { d.Enable = true; }},
        {"-DEBUGPRIORITY", 1,
         [](const L &a, V &, D &d) {
             // A priority turns the log on by itself; "-DEBUG" is not needed beside it.
             d.Enable = true;
             d.Priority = int(Misc::StrToInt32(a[0]));
         }},
        {"-SHOWDEBUG", 0,
         [](const L &, V &, D &d) {
             d.Enable = true;
             d.ShowDebug = true;
         }},
        // Its value is optional; see Scan.
        {"-UPDATECHECKURL", 1,
         [](const L &a, V &v, D &) {
             v.UpdateCheckURL = a[0];
             // The value is made to end in one slash: "updates" becomes "updates/". An empty value
             // stays empty.
             if (!v.UpdateCheckURL.isEmpty() && !v.UpdateCheckURL.endsWith(QLatin1Char('/')))
                 v.UpdateCheckURL += QLatin1Char('/');
         }},
        {"-FORCEUPDATECHECK", 0, [](const L &, V &v, D &) { v.ForceUpdateCheck = true; }},
        {"-SKIPUPDATECHECK", 0, [](const L &, V &v, D &) { v.SkipUpdateCheck = true; }},
        {"-NOIBEVENTS", 0, [](const L &, V &, D &) {}},
        {"-PDFPREVIEW", 0, [](const L &, V &, D &) {}},
    };
    return list;
}

// Walks the arguments as the program reads them; Found gets each matched
// switch with the positions of the values it took.
void Scan(const QStringList &Args, const std::function<void(const TSwitch &, const QList<int> &)> &Found)
{
    for (int i = 0; i < Args.size(); ++i) {
        const QString upper = Args[i].toUpper();
        for (const TSwitch &s : Switches()) {
            if (upper != QLatin1String(s.Text))
                continue;
            int values = s.Values;
            // At the end of the arguments, or before something that starts with "-", this switch
            // takes nothing.
            if (upper == QLatin1String("-UPDATECHECKURL") &&
                (i + 1 >= Args.size() || Args[i + 1].startsWith(QLatin1Char('-'))))
                values = 0;
            QList<int> at;
            for (int k = 1; k <= values; ++k)
                at.append(i + k);
            // Without its value "-UPDATECHECKURL" is not reported at all, so the URL set before
            // stays as it is.
            if (s.Values == 0 || values > 0 || upper != QLatin1String("-UPDATECHECKURL"))
                Found(s, at);
            // Steps over the values so they are not matched as switches: in "-PASSWORD -DEBUG" the
            // second word is the password and the log stays off.
            i += values;
            break;
        }
    }
}
} // namespace

void CommandLine::Read(const QStringList &Args, TSessionVariables &Vars, TDebugSwitches &Debug)
{
    // Only these fields are emptied. AppServerName, InterfaceFileName, UpdateCheckURL,
    // SkipUpdateCheck and the Debug fields keep the caller's values unless a switch sets them.
    Vars.LoginName.clear();
    Vars.LoginPassword.clear();
    Vars.AliasName.clear();
    Vars.DatabasePath.clear();
    Vars.BatchReportList.clear();
    Vars.BatchEmailAddress.clear();
    Vars.BatchMode = false;
    Vars.AutoInterface = false;
    Vars.ForceUpdateCheck = false;
    Scan(Args, [&](const TSwitch &s, const QList<int> &at) {
        QStringList values;
        // Scan may report a position past the end when the last switch lacks its value; it then
        // gets empty text.
        for (int k : at)
            values.append(k < Args.size() ? Args[k] : QString());
        while (values.size() < s.Values)
            values.append(QString());
        s.Apply(values, Vars, Debug);
    });
}

bool CommandLine::IsUnattended(const QStringList &Args)
{
    bool unattended = false;
    // Going through Scan keeps a value from counting as a mode: "-USERNAME -PRINTBATCH" is not
    // unattended.
    Scan(Args, [&](const TSwitch &s, const QList<int> &) {
        for (const char *mode : {"-AUTOINTERFACE", "-INTERFACEFROMFILE", "-PRINTBATCH", "-EMAILBATCH"})
            if (qstrcmp(s.Text, mode) == 0)
                unattended = true;
    });
    return unattended;
}

QString CommandLine::MaskedText(const QString &Program, const QStringList &Args)
{
    QStringList shown = Args;
    Scan(Args, [&](const TSwitch &s, const QList<int> &at) {
        if (qstrcmp(s.Text, "-PASSWORD") == 0)
            for (int k : at)
                if (k < shown.size())
                    shown[k] = QStringLiteral("<XXXX>");
    });
    shown.prepend(Program);
    return shown.join(QLatin1Char(' '));
}
