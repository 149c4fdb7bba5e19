#pragma once
// The Z-Pay import's remembered choices: "PAYPROC.INI", one 400-byte
// binary record (little-endian, unused bytes 0), kept in the user's
// application data and, for older set-ups, beside the program.

#include <QByteArray>
#include <QString>

#include <array>

struct TZPaySettings
{
    static constexpr int RecordSize = 400;

    QString FileName;
    int BankNo = 0;      // 0: none remembered
    int ProfileType = 0; // 0 Agent, 1 Other
    qint32 Branch = -1;  // -1: none
    qint32 BankGL = 0;
    std::array<qint32, 4> CompGL{};
    qint32 FedTaxGL = 0;
    qint32 StateTaxGL = 0;
    qint32 FicaGL = 0;
    qint32 MedicareGL = 0;
    qint32 LocalTaxGL = 0;
    qint32 SDITaxGL = 0;
    std::array<qint32, 6> MisDedGL{};
    qint32 EmpFicaGL = 0;
    qint32 EmpMedicareGL = 0;

    // Whether all nineteen accounts are set.
    bool AccountsComplete() const;

    // A profile type above 1 reads as Agent, a branch below -1 as none; a
    // short record reads as far as it goes.
    static TZPaySettings FromRecord(const QByteArray &Record);
    // A bank number that does not fit the record's byte is not kept.
    QByteArray ToRecord() const;

    // "<application data>/Veskowin/PAYPROC.INI": where the settings are written.
    static QString UserFile();
    // The user's file, else "PAYPROC.INI" beside the program; empty when neither exists.
    static QString FileToRead();
    // The defaults when no file exists or it cannot be read.
    static TZPaySettings Load();
    // Creates the folders; raises when the file cannot be written.
    void Save() const;
};
