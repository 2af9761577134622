// The link cipher checked against a reference computed here straight from OpenSSL's own CBC
// mode and MD5, so that a fault in our chaining or tail rule cannot hide in both sides.
#include "common/link/ControllerCipher.h"
#include "common/link/TLoginFrame.h"
#include "common/platform/Registry.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <openssl/evp.h>

using tess::ControllerCipher;

namespace {

// The result is cut to the length EVP_Digest reports, 16 bytes for MD5. That is also the AES-128
// key size, so the tests pass the digest to OpenSslRun as the key without further conversion.
QByteArray OpenSslMd5(const QByteArray& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.constData(), static_cast<size_t>(text.size()), digest, &length, EVP_md5(),
               nullptr);
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length));
}

// Runs one complete EVP operation. The key must hold 16 bytes for the AES-128 modes used here, and
// the data must be a multiple of 16 bytes because padding is off. The zero vector matters to CBC
// only; ECB ignores it.
QByteArray OpenSslRun(const EVP_CIPHER* type, const QByteArray& key, const QByteArray& data,
                      bool encrypt) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    const unsigned char iv[16] = {};
    EVP_CipherInit_ex(context, type, nullptr,
                      reinterpret_cast<const unsigned char*>(key.constData()), iv, encrypt ? 1 : 0);
    // With padding left on, encryption would add a whole extra block to aligned input: 48 bytes
    // would come out as 64 and no longer match the link format.
    EVP_CIPHER_CTX_set_padding(context, 0);
    QByteArray out(data.size() + 32, '\0');
    int produced = 0;
    EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &produced,
                     reinterpret_cast<const unsigned char*>(data.constData()),
                     static_cast<int>(data.size()));
    int final = 0;
    // Final has to write behind the bytes Update already produced. For whole blocks without
    // padding it adds nothing, so the output ends up as long as the input.
    EVP_CipherFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + produced, &final);
    EVP_CIPHER_CTX_free(context);
    out.truncate(produced + final);
    return out;
}

// The reference encipherment: OpenSSL AES-128-CBC from a zero vector on the whole blocks, then
// the tail XORed with the AES encryption of the last ciphertext block (or of the zero vector).
QByteArray ReferenceEncrypt(const QByteArray& key, const QByteArray& plain) {
    // Integer division drops the tail: 20 bytes give 16, 5 bytes give 0, 32 bytes stay 32.
    const int whole = static_cast<int>(plain.size()) / 16 * 16;
    QByteArray out = OpenSslRun(EVP_aes_128_cbc(), key, plain.left(whole), true);
    if (whole < plain.size()) {
        // At this point out holds only the CBC blocks, so its last 16 bytes are the last
        // ciphertext block. Taking them after the loop below has appended tail bytes would give
        // the wrong pad.
        const QByteArray last = whole == 0 ? QByteArray(16, '\0') : out.right(16);
        // ECB on a single block is the bare AES block encryption, which is what the tail rule
        // needs.
        const QByteArray pad = OpenSslRun(EVP_aes_128_ecb(), key, last, true);
        for (int i = whole; i < plain.size(); ++i)
            out.append(static_cast<char>(plain[i] ^ pad[i - whole]));
    }
    return out;
}

// A null keyText selects the default key text, as the key tests below establish.
ControllerCipher CipherFor(const QString& keyText) {
    ControllerCipher cipher;
    cipher.PrepareKey(keyText);
    return cipher;
}

} // namespace

TEST(ControllerCipherTest, KeyIsMd5OfTheKeyTextAndEmptyMeansTheDefaultText) {
    // Each row pairs a key text with the exact bytes MD5 must run over. The 32 hex digits are
    // digested as text, not parsed into 16 raw bytes, and the accented letter counts as the single
    // byte E9, not its two UTF-8 bytes.
    const struct {
        QString keyText;
        QByteArray digested;
    } cases[] = {
        {QString(), "Harbinger 596302"},
        {"Harbinger 596302", "Harbinger 596302"},
        {"x", "x"},
        {"0123456789abcdef0123456789ABCDEF", "0123456789abcdef0123456789ABCDEF"},
        {QString::fromUtf8("clé"), QByteArray("cl\xE9")}, // 8-bit characters, no terminator
    };
    for (const auto& c : cases) {
        const QByteArray expected = OpenSslMd5(c.digested);
        EXPECT_EQ(ControllerCipher::KeyFromText(c.keyText), expected) << c.keyText.toStdString();
        // Checks the OpenSSL reference against Qt's MD5, so a mismatch above can be pinned on
        // KeyFromText.
        EXPECT_EQ(expected, QCryptographicHash::hash(c.digested, QCryptographicHash::Md5));
    }
}

TEST(ControllerCipherTest, DefaultKeyTextIsAMachineSettingWithTheBuiltInDefault) {
    const QString key = ControllerCipher::DefaultKeyRegistryKey;
    EXPECT_EQ(ControllerCipher::DefaultKeyText(), "Harbinger 596302");
    ASSERT_TRUE(tess::Registry::WriteValue(tess::Registry::Root::Machine, key,
                                           ControllerCipher::DefaultKeyRegistryValue, "site key"));
    // The setting was written after the first read of the default, so this also shows that the
    // default text is looked up again and not kept from the earlier call.
    EXPECT_EQ(ControllerCipher::KeyFromText(QString()), OpenSslMd5("site key"));
    // Removing the key brings the built-in text back. Left in place, it would also change the key
    // behind CipherFor(QString()) in the login frame test.
    tess::Registry::DeleteKey(tess::Registry::Root::Machine, key);
    EXPECT_EQ(ControllerCipher::KeyFromText(QString()), OpenSslMd5("Harbinger 596302"));
}

TEST(ControllerCipherTest, LoginFrameEnciphersAsOpenSslCbcOfTheZeroPaddedFrame) {
    tess::TControllerIdentity identity;
    identity.COD_DISTANT = "596302";
    identity.COD_UTIL = "803417";
    identity.REFERENCE = "6150";
    identity.VERSION_ = "100.104";
    QByteArray frame =
        tess::TLoginFrame::Build(identity, 3, tess::lmTransferToController, tess::lvPlain);
    // Fills the frame to three whole blocks, which relies on the built frame being no longer than
    // 48 bytes. With no tail left, plain CBC is the full expected result.
    frame.append(QByteArray(48 - frame.size(), '\0'));

    const QByteArray key = OpenSslMd5("Harbinger 596302");
    const QByteArray expected = OpenSslRun(EVP_aes_128_cbc(), key, frame, true);
    ASSERT_EQ(expected.size(), 48);
    EXPECT_EQ(CipherFor(QString()).Encrypted(frame), expected);
    EXPECT_EQ(CipherFor(QString()).Decrypted(expected), frame);
}

TEST(ControllerCipherTest, ShortAndPartialAnswersFollowTheTailRule) {
    const QByteArray key = OpenSslMd5("secret text");
    const ControllerCipher cipher = CipherFor("secret text");

    // 5 bytes: the text XORed with the encryption of 16 zero bytes, nothing else.
    const QByteArray zeroBlockPad = OpenSslRun(EVP_aes_128_ecb(), key, QByteArray(16, '\0'), true);
    // XOR undoes itself, so the same pad serves both directions, and decrypting a tail also needs
    // the AES encryption of the block before it.
    QByteArray login = "LOGIN";
    QByteArray wireLogin;
    for (int i = 0; i < login.size(); ++i)
        wireLogin.append(static_cast<char>(login[i] ^ zeroBlockPad[i]));
    EXPECT_EQ(cipher.Decrypted(wireLogin), login);
    EXPECT_EQ(cipher.Encrypted(login), wireLogin);

    // 20 bytes: one CBC block and a 4-byte tail keyed on that ciphertext block.
    const QByteArray answer20 = "ACK_POLL_IP and more";
    ASSERT_EQ(answer20.size(), 20);
    // CBC with a zero vector XORs the first block with zeros, which changes nothing, so ECB gives
    // the same ciphertext block.
    const QByteArray firstBlock = OpenSslRun(EVP_aes_128_ecb(), key, answer20.left(16), true);
    const QByteArray tailPad = OpenSslRun(EVP_aes_128_ecb(), key, firstBlock, true);
    QByteArray wire20 = firstBlock;
    // Bytes 16 to 19 take pad bytes 0 to 3; the pad starts afresh at the tail.
    for (int i = 16; i < 20; ++i)
        wire20.append(static_cast<char>(answer20[i] ^ tailPad[i - 16]));
    EXPECT_EQ(cipher.Decrypted(wire20), answer20);
    EXPECT_EQ(cipher.Encrypted(answer20), wire20);
}

TEST(ControllerCipherTest, EveryLengthMatchesTheReferenceAndRoundTrips) {
    const ControllerCipher cipher = CipherFor("0123456789");
    const QByteArray key = OpenSslMd5("0123456789");
    // Lengths 0 to 80 cover empty input, tails with no block before them, exact multiples of 16,
    // and every tail length after one to four whole blocks.
    for (int length = 0; length <= 80; ++length) {
        QByteArray plain(length, '\0');
        // The cast keeps the low 8 bits: for length 80, byte 7 is 259 + 80 = 339, stored as 83.
        // Since 37 is odd, no value repeats within 80 bytes, so swapped or repeated blocks would
        // show.
        for (int i = 0; i < length; ++i)
            plain[i] = static_cast<char>(i * 37 + length);
        const QByteArray wire = cipher.Encrypted(plain);
        EXPECT_EQ(wire, ReferenceEncrypt(key, plain)) << "length " << length;
        EXPECT_EQ(cipher.Decrypted(wire), plain) << "length " << length;
    }
}

TEST(ControllerCipherTest, IdenticalFramesGiveIdenticalBytesAndKeysDiffer) {
    // The explicit size is needed because the literal contains zero bytes and would otherwise end
    // after two. The 30 bytes make one whole block and a 14-byte tail, so both rules take part.
    const QByteArray frame("\x04\x0F\x00\x01\x00\x34 some record body bytes", 30);
    const ControllerCipher cipher = CipherFor("abc");
    // A second call must start again from the zero vector; chaining state carried over from the
    // first would make the two results differ.
    EXPECT_EQ(cipher.Encrypted(frame), cipher.Encrypted(frame));
    EXPECT_NE(cipher.Encrypted(frame), CipherFor("abd").Encrypted(frame));
}
