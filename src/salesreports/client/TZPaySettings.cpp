/*
 * Converts the Z-Pay settings between a struct and one fixed 400-byte record, and moves that
 * record to and from disk. Load asks FileToRead for a path, reads at most one record and decodes
 * it with FromRecord; Save encodes with ToRecord and writes to the user's file. Settings first
 * read from beside the program therefore go to the user's folder on the first save and are read
 * from there afterwards. Both directions share the offsets below, so a field moved in one must
 * move in the other.
 */
#include "salesreports/client/TZPaySettings.h"

#include "foundation/text/AnsiCodec.h"
#include "framework/client/SessionRoutines.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

namespace
{
// The name takes a length byte and up to 255 bytes of text. The account groups follow one another
// in steps of 4: CompGL fills 288 to 303, the six taxes 304 to 327 and MisDedGL 328 to 351.
constexpr int kNameSize = 256;
constexpr int kBankAt = 256;
constexpr int kProfileTypeAt = 257;
constexpr int kBranchAt = 260;
constexpr int kBankGLAt = 284;
constexpr int kCompAt = 288;
constexpr int kTaxesAt = 304;
constexpr int kMisDedAt = 328;
constexpr int kEmpFicaAt = 352;
constexpr int kEmpMedicareAt = 356;

qint32 ReadInt(const QByteArray &R, int At)
{
    // A number cut off by the end of the record reads as 0: with 290 bytes BankGL at 284 is still
    // read, but the first CompGL at 288 would need 292.
    if (At + 4 > R.size())
        return 0;
    return qFromLittleEndian<qint32>(R.constData() + At);
}

void WriteInt(QByteArray &R, int At, qint32 Value)
{
    // There is no bounds check here: R must already reach At + 4, which holds for the full-size
    // record ToRecord passes.
    qToLittleEndian<qint32>(Value, R.data() + At);
}
} // namespace

bool TZPaySettings::AccountsComplete() const
{
    for (qint32 gl : {BankGL, FedTaxGL, StateTaxGL, FicaGL, MedicareGL, LocalTaxGL, SDITaxGL, EmpFicaGL, EmpMedicareGL})
        if (gl == 0)
            return false;
    for (qint32 gl : CompGL)
        if (gl == 0)
            return false;
    for (qint32 gl : MisDedGL)
        if (gl == 0)
            return false;
    return true;
}

TZPaySettings TZPaySettings::FromRecord(const QByteArray &R)
{
    TZPaySettings s;
    if (!R.isEmpty()) {
        // The stored length is held to the field and to the bytes present: a length byte of 200 in
        // a 101-byte record gives 100.
        const int length = qMin(int(quint8(R.at(0))), qMin(kNameSize - 1, int(R.size()) - 1));
        s.FileName = AnsiCodec::FromAnsi(R.mid(1, length));
    }
    if (R.size() > kBankAt)
        s.BankNo = quint8(R.at(kBankAt));
    if (R.size() > kProfileTypeAt)
        s.ProfileType = quint8(R.at(kProfileTypeAt)) > 1 ? 0 : quint8(R.at(kProfileTypeAt));
    // Tested apart from ReadInt, whose 0 for a short record would pass for a branch number instead
    // of "none".
    s.Branch = R.size() >= kBranchAt + 4 ? qMax(ReadInt(R, kBranchAt), -1) : -1;
    s.BankGL = ReadInt(R, kBankGLAt);
    for (int i = 0; i < 4; ++i)
        s.CompGL[size_t(i)] = ReadInt(R, kCompAt + i * 4);
    qint32 *taxes[] = {&s.FedTaxGL, &s.StateTaxGL, &s.FicaGL, &s.MedicareGL, &s.LocalTaxGL, &s.SDITaxGL};
    for (int i = 0; i < 6; ++i)
        *taxes[i] = ReadInt(R, kTaxesAt + i * 4);
    for (int i = 0; i < 6; ++i)
        s.MisDedGL[size_t(i)] = ReadInt(R, kMisDedAt + i * 4);
    s.EmpFicaGL = ReadInt(R, kEmpFicaAt);
    s.EmpMedicareGL = ReadInt(R, kEmpMedicareAt);
    return s;
}

QByteArray TZPaySettings::ToRecord() const
{
    QByteArray r(RecordSize, '\0');
    // Cut after the conversion, because the limit counts bytes and the size must fit the length
    // byte.
    const QByteArray name = AnsiCodec::ToAnsi(FileName).left(kNameSize - 1);
    r[0] = char(quint8(name.size()));
    // Replaces as many bytes as it inserts, so the record keeps its size and the later offsets
    // stay right.
    r.replace(1, name.size(), name);
    r[kBankAt] = char(BankNo >= 0 && BankNo <= 255 ? BankNo : 0);
    r[kProfileTypeAt] = char(ProfileType == 1 ? 1 : 0);
    WriteInt(r, kBranchAt, Branch);
    WriteInt(r, kBankGLAt, BankGL);
    for (int i = 0; i < 4; ++i)
        WriteInt(r, kCompAt + i * 4, CompGL[size_t(i)]);
    const qint32 taxes[] = {FedTaxGL, StateTaxGL, FicaGL, MedicareGL, LocalTaxGL, SDITaxGL};
    for (int i = 0; i < 6; ++i)
        WriteInt(r, kTaxesAt + i * 4, taxes[i]);
    for (int i = 0; i < 6; ++i)
        WriteInt(r, kMisDedAt + i * 4, MisDedGL[size_t(i)]);
    WriteInt(r, kEmpFicaAt, EmpFicaGL);
    WriteInt(r, kEmpMedicareAt, EmpMedicareGL);
    return r;
}

QString TZPaySettings::UserFile()
{
    return SessionRoutines::GetAppDataFolder() + QStringLiteral("/Veskowin/PAYPROC.INI");
}

QString TZPaySettings::FileToRead()
{
    if (QFileInfo::exists(UserFile()))
        return UserFile();
    const QString beside = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("PAYPROC.INI"));
    return QFileInfo::exists(beside) ? beside : QString();
}

TZPaySettings TZPaySettings::Load()
{
    const QString name = FileToRead();
    QFile file(name);
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return TZPaySettings();
    return FromRecord(file.read(RecordSize));
}

void TZPaySettings::Save() const
{
    const QString name = UserFile();
    QDir().mkpath(QFileInfo(name).absolutePath());
    // QSaveFile replaces the old file only on commit, so a failed write leaves the earlier
    // settings in place.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(ToRecord()) != RecordSize || !file.commit())
        throw Exception(QStringLiteral("Unable to write file: ") + name);
}
