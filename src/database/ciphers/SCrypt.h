#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QString>

VESKO_EXCEPTION(EScryptException, Exception);

// Password hashes as self-describing strings:
//   "$s1$" + PPPPPP + "$" + salt + "$" + key
// PPPPPP = (CostFactor << 16 | r << 8 | p) as 6 upper-case hex digits, N = 2^CostFactor;
// salt (16 random bytes) and key (64 bytes) in the "./A-Za-z0-9" base-64 form
// without "=". The defaults (14, 8, 1) give 120 characters and use 16 MiB.
class TScrypt
{
public:
    static constexpr unsigned DefaultCostFactor = 14;
    static constexpr unsigned DefaultBlockSizeFactor = 8;
    static constexpr unsigned DefaultParallelizationFactor = 1;

    // New hashes with the cost of NewHashCostFactor() and the other defaults.
    static QString HashPassword(const QString &passphrase);
    // The cost of the hashes HashPassword(passphrase) makes: DefaultCostFactor
    // in the program. The test programs lower it, since each of their many
    // databases makes and checks several hashes; a check always uses the cost
    // written in the hash, so hashes of any cost are read alike.
    static unsigned NewHashCostFactor();
    static void SetNewHashCostFactor(unsigned costFactor);
    // The mixing refusals of Derive come first ("CostFactor 0 must be greater
    // than zero", "... must be less than 16r (..)", the memory limit); then
    // each factor must lie in 1..255 ("Invalid CostFactor %d" and so on).
    static QString HashPassword(const QString &passphrase, unsigned costFactor, unsigned blockSizeFactor,
                                unsigned parallelizationFactor);
    // Exact comparison of the derived key. Raises EScryptException on a string
    // that cannot be parsed ("Could not parse expected password hash",
    // "Invalid base64 hash string"); callers treat that as a mismatch.
    static bool CheckPassword(const QString &passphrase, const QString &expectedHashString);

    // Raw scrypt output; the salt is taken as its UTF-8 bytes.
    static QByteArray GetBytes(const QString &passphrase, const QString &salt, int desiredBytes);
    static QByteArray GetBytes(const QString &passphrase, const QString &salt, unsigned costFactor,
                               unsigned blockSizeFactor, unsigned parallelizationFactor, int desiredBytes);

    // The base-64 form of the hash strings.
    static QString Base64Encode(const QByteArray &bytes);
    static QByteArray Base64Decode(const QString &text);

    // Derives after the mixing checks: a CostFactor of 0, one not below 16r,
    // or more than 2,147,483,646 bytes of memory raise EScryptException; so
    // does p = 0, which the library cannot derive.
    static QByteArray Derive(const QByteArray &password, const QByteArray &salt, unsigned costFactor,
                             unsigned blockSizeFactor, unsigned parallelizationFactor, int desiredBytes);

private:
    static void CheckMixingParameters(unsigned costFactor, unsigned blockSizeFactor);
};
