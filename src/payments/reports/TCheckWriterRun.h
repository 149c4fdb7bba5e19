#pragma once

#include <QList>
#include <QString>

#include <functional>

class TCheckWriterRepRaw;
class TDMLocalCheckWriterChecks;
class TrmCheckWriter;

// One run of the check writer over the checks of a query: in numbering mode
// each check takes the next number from StartCheckNo; every copy is
// printed; after the first check the user may be asked whether it came out
// right ("No" stops the run); a number is written back into its payment
// right after its check printed. A stopped run leaves the printed checks
// numbered and the others without numbers.
class TCheckWriterRun
{
public:
    explicit TCheckWriterRun(TDMLocalCheckWriterChecks &Checks) : m_checks(Checks) {}

    bool Numbering = true;
    int StartCheckNo = 0;
    int Copies = 1;
    bool PauseAfterFirst = false;
    // Asked after the first check when PauseAfterFirst; false stops the run
    // with "Check Printing Cancelled".
    std::function<bool(const QString &Question)> ConfirmFirstCheck;
    // Told the check about to print ("<number> <payee>"); false cancels the
    // rest of the run quietly.
    std::function<bool(const QString &Status)> Progress;

    // Raw text onto continuous-feed stock; the port or job is ended on
    // every path. Returns the checks printed.
    int PrintRaw(TCheckWriterRepRaw &Raw);
    // Through the report engine, one page per check and copy. A preview
    // makes each check a document of its own (listed in Shown) with the
    // number it would take, and writes none back.
    int PrintGraphic(TrmCheckWriter &Report, bool Preview);

    // A check of a preview: its document, number and payee.
    struct TShownCheck
    {
        QString File;
        QString CheckNo;
        QString Payee;
    };
    QList<TShownCheck> Shown;

    static QString CancelledMessage();
    static QString FirstCheckQuestion();

private:
    // Numbers the current check in numbering mode; false when cancelled.
    bool BeginCheck(int &Counter);
    void AskAfterFirst(int Index);
    void WriteBack();
    TDMLocalCheckWriterChecks &m_checks;
};
