/*
 * Checks the helpers that turn text, streams and dataset blobs into AES-128 ECB cipher text and
 * back. Fixed cipher texts pin the stored form, and round trips then tie the encrypting functions
 * to their decrypting partners. Where a case needs bytes that the helpers would not write
 * themselves, such as an unusual padding count or zero-filled text, the test enciphers the block
 * directly with TAes128Ecb. The constant behind KeyFromGUID outlives a single test, so the test
 * that changes it has to put it back.
 */
#include "database/ciphers/RijndaelCipher.h"
#include "database/ciphers/RijndaelCipherQMO.h"
#include "platform/crypto/Aes128Ecb.h"
#include "platform/crypto/CryptoRandom.h"
#include "platform/dataset/ClientDataSet.h"

#include <QBuffer>
#include <QtTest>

using namespace RijndaelCipher;

namespace {

// The non-empty reference texts depend on this exact key, so changing one byte here breaks those
// rows while the round trips still pass.
TKeyBlock TestKey()
{
    TKeyBlock k{};
    for (int i = 0; i < 16; ++i)
        k[i] = std::uint8_t(i);
    return k;
}

QString Hex(const QByteArray &b)
{
    return QString::fromLatin1(b.toHex().toUpper());
}

// Runs f and returns the message of the E it raised. A normal return gives a marker text instead,
// so a missing exception shows up as a readable mismatch. E must be named by the caller, and an
// exception of an unrelated type passes through and fails the test.
template <typename E, typename F>
QString MessageOf(F f)
{
    try {
        f();
    } catch (const E &e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

} // namespace

class TestRijndaelCipher : public QObject
{
    Q_OBJECT
private slots:
    // Reference cipher texts computed with `openssl enc -aes-128-ecb -nopad`
    // under the key 00 01 .. 0F, so the stored format is pinned independently.
    void EncryptStrToHex_matchesReference_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("hex");
        QTest::newRow("three letters pad to one block")
            << "abc" << "B08B1F809A035064420D1D754022AB55";
        // Padding adds at least one byte, so 16 bytes of text grow to 32 bytes, which is 64 hex
        // digits.
        QTest::newRow("sixteen letters get a whole padding block")
            << "abcdefghijklmnop" << "D25363FC721337648A68F34ABEF3B405954F64F2E4E86E9EEE82D20216684899";
        // Six characters make six bytes here, é being E9 and € being 80. UTF-8 would need nine
        // bytes, which still fit one block, so only the hex value tells the two encodings apart.
        QTest::newRow("text goes as Windows-1252 bytes")
            << QString::fromUtf8("Café €") << "C2702632C31B13C17FC4FB12DAC575CF";
        QTest::newRow("empty text is empty") << "" << "";
    }
    void EncryptStrToHex_matchesReference()
    {
        QFETCH(QString, plain);
        QFETCH(QString, hex);
        QCOMPARE(EncryptStrToHex(plain, TestKey()), hex);
        // Empty text has no way back through this function: DecryptHexToStr deciphers an empty hex
        // text as one zero block.
        if (!plain.isEmpty())
            QCOMPARE(DecryptHexToStr(hex, TestKey()), plain);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("one char") << "x";
        QTest::newRow("fifteen chars, padding of one") << "123456789012345";
        QTest::newRow("sixteen chars") << "1234567890123456";
        QTest::newRow("seventeen chars") << "12345678901234567";
        QTest::newRow("card number") << "4111111111111111";
        // 120 is 7 * 16 + 8, so this row covers eight blocks and 256 hex digits.
        QTest::newRow("scrypt string length") << QString(120, u'$');
        QTest::newRow("latin letters above 0x7F") << QString::fromUtf8("Åsa Øre ÿ");
        QTest::newRow("line breaks and tabs") << "a\r\nb\tc";
    }
    void roundTrip()
    {
        QFETCH(QString, plain);
        const TKeyBlock key = TestKey();
        const QString hex = EncryptStrToHex(plain, key);
        // Windows-1252 uses one byte per character, so the character count serves as the byte
        // count. Fifteen characters give 15 / 16 + 1 = 1 block or 32 digits, and sixteen give 2
        // blocks or 64 digits.
        QCOMPARE(hex.size(), (plain.size() / 16 + 1) * 32);
        QCOMPARE(hex, EncryptStrToHex(plain, key)); // deterministic
        QCOMPARE(DecryptHexToStr(hex, key), plain);
        QCOMPARE(DecryptHexWithHexKey(hex, KeyBlockToHex(key)), plain);

        // The stream form holds the raw cipher bytes, not hex. Reading it directly and through a
        // QVariant must give the same text.
        QByteArray stream;
        EncryptStrToStream(plain, key, stream);
        QCOMPARE(DecryptStreamToStr(stream, key), plain);
        QCOMPARE(DecryptBlobToStr(QVariant(stream), key), plain);
    }

    void streams_roundTripBinary()
    {
        const TKeyBlock key = TestKey();
        // The small sizes sit on both sides of a block edge. 100001 is 6250 * 16 + 1, so its last
        // block carries a single data byte and the cipher text has 6251 blocks.
        for (int size : {0, 1, 15, 16, 17, 4096, 100001}) {
            const QByteArray data = CryptoRandom::Bytes(size);
            QBuffer source;
            source.setData(data);
            source.open(QIODevice::ReadOnly);
            source.seek(size / 2); // EncryptStream starts from position 0 regardless
            QByteArray cipher;
            EncryptStream(source, key, cipher);
            // An empty source still gives one padding block, as 0 / 16 + 1 is 1.
            // EncryptStrToStream differs here: for an empty text it leaves the stream empty.
            QCOMPARE(cipher.size(), (size / 16 + 1) * 16);
            QByteArray back;
            // QBuffer writes straight into back through the pointer, so back has to outlive target
            // and can be compared without closing the buffer.
            QBuffer target(&back);
            target.open(QIODevice::WriteOnly);
            DecryptStream(cipher, target, key);
            QCOMPARE(back, data);
        }
    }

    void blobField()
    {
        TClientDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("CCNo"), ftBlob);
        ds.CreateDataSet();
        QByteArray cipher;
        EncryptStrToStream(QStringLiteral("4111111111111111"), TestKey(), cipher);
        ds.Append();
        ds.FieldByName(QStringLiteral("CCNo"))->SetAsBytes(cipher);
        ds.Post();
        // This second record is posted without touching CCNo, so the field stays null.
        ds.Append();
        ds.Post();
        // The cursor stands on the second record after the last Post, so it must go back before
        // the stored card number can be read.
        ds.First();
        QCOMPARE(DecryptBlobToStr(*ds.FieldByName(QStringLiteral("CCNo")), TestKey()), QStringLiteral("4111111111111111"));
        ds.Next();
        // Shows that the empty result below comes from a null field and not from a stored blob of
        // no bytes.
        QVERIFY(ds.FieldByName(QStringLiteral("CCNo"))->IsNull());
        QCOMPARE(DecryptBlobToStr(*ds.FieldByName(QStringLiteral("CCNo")), TestKey()), QString());
    }

    void emptyInputs()
    {
        // Starting with old content proves that an empty text clears the target and does not
        // merely leave it alone.
        QByteArray stream("junk");
        EncryptStrToStream(QString(), TestKey(), stream);
        QVERIFY(stream.isEmpty());
        // The text functions take no input as no text, whereas DecryptStream raises for the same
        // zero bytes, as decipher_badLengths shows.
        QCOMPARE(DecryptStreamToStr(QByteArray(), TestKey()), QString());
        QCOMPARE(DecryptBlobToStr(QVariant(), TestKey()), QString());
    }

    void decipher_badLengths_data()
    {
        // Cipher text has to be a whole number of 16-byte blocks and at least one. 20 leaves 4
        // bytes over, and 31 is one byte short of two blocks.
        QTest::addColumn<int>("size");
        QTest::newRow("nothing") << 0;
        QTest::newRow("one byte") << 1;
        QTest::newRow("one block and a bit") << 20;
        QTest::newRow("just short of two blocks") << 31;
    }
    void decipher_badLengths()
    {
        QFETCH(int, size);
        QByteArray bytes(size, 'a');
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QCOMPARE(MessageOf<ECipherException>([&] { DecryptStream(bytes, sink, TestKey()); }),
                 QStringLiteral("Invalid format."));
    }

    // The last byte of the final deciphered block says how much to drop; the
    // stored format never checks it further.
    void decipher_paddingValues_data()
    {
        QTest::addColumn<int>("padValue");
        // The number kept is 16 less the padding value, but not below zero: 1 keeps 15, while 200
        // would give -184 and keeps 0.
        QTest::addColumn<int>("kept");
        QTest::newRow("zero keeps the whole block") << 0 << 16;
        QTest::newRow("one drops one") << 1 << 15;
        QTest::newRow("sixteen drops the block") << 16 << 0;
        QTest::newRow("above sixteen drops the block") << 200 << 0;
    }
    void decipher_paddingValues()
    {
        QFETCH(int, padValue);
        QFETCH(int, kept);
        QByteArray plain(16, 'z');
        // 200 is stored as byte C8, which is -56 in a signed char. The padding count must
        // therefore be read as unsigned, or this row would look like a value below one.
        plain[15] = char(padValue);
        // EncryptStream would append padding of its own, so the block is enciphered directly to
        // keep the chosen last byte.
        TAes128Ecb enc(TestKey(), true);
        const QByteArray cipher = enc.Process(plain);
        QByteArray out;
        QBuffer target(&out);
        target.open(QIODevice::WriteOnly);
        DecryptStream(cipher, target, TestKey());
        QCOMPARE(out, plain.left(kept));
    }

    void decryptHex_shortAndOddLengths()
    {
        const TKeyBlock key = TestKey();
        const QString full = EncryptStrToHex(QStringLiteral("abc"), key);
        // The lower-case digits are skipped by the number reader, so only
        // upper case reproduces the value.
        QVERIFY(DecryptHexToStr(full.toLower(), key) != QStringLiteral("abc"));
        // An empty text still forms one (zero) block and raises nothing.
        DecryptHexToStr(QString(), key);
        // A short last piece is filled with zero bytes.
        QByteArray zeros(16, '\0');
        TAes128Ecb dec(key, false);
        const QByteArray plainOfZero = dec.Process(zeros);
        // What a zero block deciphers to depends on the key, so the expected length is worked out
        // from its last byte and not written down as a number.
        const int p = std::uint8_t(plainOfZero.back());
        // The single digit is filled up to the same zero block. A padding byte of 3 would leave 13
        // characters, and 16 or more would leave none.
        QCOMPARE(DecryptHexToStr(QStringLiteral("0"), key).size(), p < 16 ? 16 - p : 0);
    }

    // Older values may end in zero bytes and carry no padding count, so the reader has to find the
    // end of the text itself. The same function must also read padded values: the twenty-character
    // text below gets 12 padding bytes and fills exactly two blocks.
    void legacyDecrypt()
    {
        const TKeyBlock key = TestKey();
        TAes128Ecb enc(key, true);
        QByteArray zeroFilled(32, '\0');
        // Overwrites the first five bytes and keeps the length, leaving 27 zero bytes after the
        // text.
        zeroFilled.replace(0, 5, "hello");
        const QString zeroHex = Hex(enc.Process(zeroFilled));
        QCOMPARE(LegacyDecryptHexToStr(zeroHex, key), QStringLiteral("hello"));
        // Lower-case digits count here, unlike in DecryptHexToStr.
        QCOMPARE(LegacyDecryptHexToStr(zeroHex.toLower(), key), QStringLiteral("hello"));
        // Digits beyond the two blocks are ignored, never written past them.
        QCOMPARE(LegacyDecryptHexToStr(zeroHex + QStringLiteral("ABCDEF0123"), key), QStringLiteral("hello"));
        // Values padded like the current form read the same.
        QCOMPARE(LegacyDecryptHexToStr(EncryptStrToHex(QStringLiteral("twenty chars of text"), key), key),
                 QStringLiteral("twenty chars of text"));
        // Empty input gives empty text here, with no zero block being deciphered.
        QCOMPARE(LegacyDecryptHexToStr(QString(), key), QString());
    }

    void hexKeyToBlock_lengths_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("valid");
        QTest::newRow("31 digits") << 31 << false;
        QTest::newRow("32 digits") << 32 << true;
        QTest::newRow("33 digits") << 33 << false;
        QTest::newRow("empty") << 0 << false;
    }
    void hexKeyToBlock_lengths()
    {
        QFETCH(int, length);
        QFETCH(bool, valid);
        TKeyBlock key{};
        // A is a valid hex digit, so the length alone decides whether the text is accepted.
        const QString text(length, u'A');
        if (valid) {
            HexKeyToBlock(text, key);
            QCOMPARE(KeyBlockToHex(key), text);
        } else {
            QCOMPARE(MessageOf<Exception>([&] { HexKeyToBlock(text, key); }),
                     QStringLiteral("Invalid Key Length -- must be 32 bytes"));
            // The function of the same name in RijndaelCipherQMO must refuse the same lengths with
            // the same words.
            QCOMPARE(MessageOf<Exception>([&] { RijndaelCipherQMO::HexKeyToBlock(text, key); }),
                     QStringLiteral("Invalid Key Length -- must be 32 bytes"));
        }
    }

    void guidToKeyBlock()
    {
        TKeyBlock key{};
        GUIDToKeyBlock(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"), key);
        // Byte i is i * 0x11, so byte 1 is 11 and byte 15 is FF. The bytes follow the order of the
        // digits in the text; the memory layout of a Windows GUID would start with 33 22 11 00.
        for (int i = 0; i < 16; ++i)
            QCOMPARE(int(key[i]), i * 0x11);
        QCOMPARE(KeyBlockToHex(key), QStringLiteral("00112233445566778899AABBCCDDEEFF"));
    }

    void passPhraseToHexKey_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("hex");
        // Three letters give 61 62 63 and thirteen blanks of 20 follow, which makes 16 bytes or 32
        // digits.
        QTest::newRow("short phrase blank-filled") << "abc" << "616263" + QStringLiteral("20").repeated(13);
        // Nineteen letters go in, and Q, R and S are dropped.
        QTest::newRow("long phrase cut to 16")
            << "ABCDEFGHIJKLMNOPQRS" << "4142434445464748494A4B4C4D4E4F50";
        QTest::newRow("empty phrase all blanks") << "" << QStringLiteral("20").repeated(16);
    }
    void passPhraseToHexKey()
    {
        QFETCH(QString, phrase);
        QFETCH(QString, hex);
        QCOMPARE(PassPhraseToHexKey(phrase), hex);
        // The result is a usable key text.
        const QString cipher = EncryptStrToHex(QStringLiteral("secret"), [&] {
            // HexKeyToBlock fills a block passed to it, while EncryptStrToHex wants a finished
            // one, so the lambda is called on the spot to supply it.
            TKeyBlock k{};
            HexKeyToBlock(hex, k);
            return k;
        }());
        QCOMPARE(DecryptHexWithHexKey(cipher, PassPhraseToHexKey(phrase)), QStringLiteral("secret"));
    }

    void md5Hex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        // A digest of zero bytes would still have 32 digits, so the empty result is a special case
        // in MD5Hex.
        QTest::newRow("empty gives empty") << "" << "";
        QTest::newRow("abc (RFC 1321)") << "abc" << "900150983CD24FB0D6963F7D28E17F72";
        // é is hashed as the single byte E9; its two UTF-8 bytes would give another digest.
        QTest::newRow("Windows-1252 bytes") << QString::fromUtf8("Café") << "355C5442233EB033103EB7E1255A17DB";
    }
    void md5Hex()
    {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        QCOMPARE(MD5Hex(text), hex);
    }

    void keyBlocks()
    {
        // DecryptKeyBlock undoes a one-block encipherment without padding.
        const TKeyBlock kek = TestKey();
        TKeyBlock agencyKey{};
        HexKeyToBlock(QStringLiteral("0F1E2D3C4B5A69788796A5B4C3D2E1F0"), agencyKey);
        TAes128Ecb enc(kek, true);
        TKeyBlock wrapped{};
        // This overload works on raw pointers with a count of blocks, so exactly 16 bytes are
        // enciphered and nothing is appended.
        enc.Process(agencyKey.data(), wrapped.data(), 1);

        TKeyBlock out{};
        // The fill value shows that a false result leaves the caller's key as it was.
        out.fill(0xAB);
        QVERIFY(!RijndaelCipherQMO::DecryptKeyBlock(QString(), KeyBlockToHex(kek), out));
        QCOMPARE(int(out[0]), 0xAB);
        QVERIFY(RijndaelCipherQMO::DecryptKeyBlock(KeyBlockToHex(wrapped), KeyBlockToHex(kek), out));
        QVERIFY(out == agencyKey);

        // KeyFromGUID: deterministic, GUID-dependent, constant-dependent, and
        // an empty text leaves the key alone.
        const QString guid = QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662DA}");
        TKeyBlock k1{}, k2{}, k3{};
        KeyFromGUID(guid, k1);
        KeyFromGUID(guid, k2);
        QVERIFY(k1 == k2);
        KeyFromGUID(QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662DB}"), k3);
        QVERIFY(!(k1 == k3));
        // Repeats the derivation by hand: the GUID bytes become the key, and that key enciphers
        // the constant as one block. A change to either step would change existing keys and fail
        // here.
        TKeyBlock guidKey{};
        GUIDToKeyBlock(guid, guidKey);
        TAes128Ecb byGuid(guidKey, true);
        // The constant is copied first because Process then works in place on the copy.
        TKeyBlock expected = KeyFromGUIDConstant();
        byGuid.Process(expected.data(), expected.data(), 1);
        QVERIFY(k1 == expected);

        TKeyBlock other{};
        other.fill(7);
        SetKeyFromGUIDConstant(other);
        KeyFromGUID(guid, k3);
        // A failing QVERIFY returns from the function at once, so the default constant is put back
        // before k3 is checked.
        SetKeyFromGUIDConstant(DefaultKeyFromGUIDConstant());
        QVERIFY(!(k1 == k3));

        TKeyBlock untouched{};
        untouched.fill(0x55);
        KeyFromGUID(QString(), untouched);
        QCOMPARE(int(untouched[3]), 0x55);
    }

    void wrongKey_givesGarbageNotCrash()
    {
        TKeyBlock other = TestKey();
        // Flips one bit, turning byte 0 from 00 into 01.
        other[0] ^= 1;
        const QString hex = EncryptStrToHex(QStringLiteral("4111111111111111"), TestKey());
        // ECB has no integrity check, so a wrong key still yields some text. Its content and
        // length depend on the garbled block, which is why only the difference is tested.
        QVERIFY(DecryptHexToStr(hex, other) != QStringLiteral("4111111111111111"));
    }
};

// Supplies main() with a QCoreApplication and no GUI. The moc file has to be included because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRijndaelCipher)
#include "tst_RijndaelCipher.moc"
