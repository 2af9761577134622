/*
 * Checks PasswordCipher from two sides: against a reference built directly on OpenSSL, and through
 * properties of its stored text such as length, padding, round trip and tolerance of malformed
 * input. In the reference, text travels as UTF-16 bytes through AES-128 in CFB-8 mode and then
 * base64, with key and initial vector both derived from the pass phrase alone. Most tests pass the
 * phrase explicitly; the one that writes the machine setting empties it again at its end, because
 * the check of the configured phrase needs that setting absent or empty.
 */
#include "common/PasswordCipher.h"

#include "common/RegistryHelpers.h"
#include "common/platform/Registry.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <vector>

using tess::PasswordCipher;

namespace {

// Takes ints because bytes above 0x7F would be narrowing errors in a braced list of char where
// char is signed; the cast keeps the bit pattern.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

// The stored form computed with OpenSSL's own CFB-8 mode, without any of the cipher's code.
QString OpenSslReference(const QString& passPhrase, const QString& text) {
    const QByteArray phrase(reinterpret_cast<const char*>(passPhrase.utf16()),
                            passPhrase.size() * 2); // UTF-16LE on this little-endian machine
    // An MD5 digest is 16 bytes, exactly the length of an AES-128 key, so it serves as the key
    // without truncation or stretching.
    unsigned char key[16];
    unsigned int keyLength = 0;
    EVP_Digest(phrase.constData(), phrase.size(), key, &keyLength, EVP_md5(), nullptr);

    // The initial vector is one zero block encrypted under the key. It depends only on the pass
    // phrase, which is why nothing has to be stored beside the cipher text and why equal texts
    // encrypt equally.
    unsigned char zero[16] = {};
    unsigned char iv[32];
    int length = 0;
    EVP_CIPHER_CTX* ecb = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ecb, EVP_aes_128_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(ecb, 0);
    EVP_EncryptUpdate(ecb, iv, &length, zero, 16);
    EVP_CIPHER_CTX_free(ecb);

    const QByteArray plain(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // CFB-8 works byte by byte, so the output is as long as the input and no final call is needed;
    // the extra 16 bytes are only headroom of one block.
    std::vector<unsigned char> out(plain.size() + 16);
    EVP_CIPHER_CTX* cfb = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(cfb, EVP_aes_128_cfb8(), nullptr, key, iv);
    int outLength = 0;
    EVP_EncryptUpdate(cfb, out.data(), &outLength,
                      reinterpret_cast<const unsigned char*>(plain.constData()), plain.size());
    EVP_CIPHER_CTX_free(cfb);

    // Four characters for each started group of three bytes, plus one for the terminating NUL that
    // EVP_EncodeBlock writes but does not count. The 18 bytes of a nine-letter text need 24 + 1.
    std::vector<unsigned char> base64(4 * ((outLength + 2) / 3) + 1);
    const int base64Length = EVP_EncodeBlock(base64.data(), out.data(), outLength);
    return QString::fromLatin1(reinterpret_cast<const char*>(base64.data()), base64Length);
}

const QString Phrase = PasswordCipher::DefaultPassPhrase();

} // namespace

TEST(PasswordCipherTest, DefaultPassPhraseIsTheInstalledOne) {
    EXPECT_EQ(PasswordCipher::DefaultPassPhrase(), QStringLiteral("Vox52?87lun"));
    // Holds only while the machine setting is absent or empty.
    EXPECT_EQ(PasswordCipher::ConfiguredPassPhrase(), PasswordCipher::DefaultPassPhrase());
}

TEST(PasswordCipherTest, MatchesOpenSslCfb8Independently) {
    const PasswordCipher cipher(Phrase);
    // The 40-character text makes 80 bytes, five AES blocks, so the feedback runs well past the
    // initial vector; the others cover a short text and characters outside ASCII.
    for (const QString& text : {QStringLiteral("masterkey"), QStringLiteral("a"),
                                QStringLiteral("Élodie:€ 日本"), QString(40, QChar(u'x'))}) {
        EXPECT_EQ(cipher.Encrypt(text), OpenSslReference(Phrase, text)) << text.toStdString();
    }
    // Another pass phrase gives another cipher text, also matching the reference.
    const PasswordCipher other(QStringLiteral("autre phrase"));
    EXPECT_EQ(other.Encrypt("masterkey"), OpenSslReference("autre phrase", "masterkey"));
    EXPECT_NE(other.Encrypt("masterkey"), cipher.Encrypt("masterkey"));
}

TEST(PasswordCipherTest, OutputLengthsAndPadding) {
    const PasswordCipher cipher(Phrase);
    struct Case {
        int length;
        int expected;
        QString tail;
    };
    // Each UTF-16 unit gives two bytes, and the bytes left over after groups of three decide the
    // padding. 25 units make 50 bytes: 16 full groups and two bytes over, hence 17 * 4 = 68
    // characters ending in one "=". 8 units make 16 bytes, one over, hence 24 characters ending in
    // "==".
    for (const Case& c : {Case{0, 0, ""}, Case{1, 4, "="}, Case{3, 8, ""}, Case{8, 24, "=="},
                          Case{2, 8, "=="}, Case{25, 68, "="}}) {
        const QString out = cipher.Encrypt(QString(c.length, QChar(u'p')));
        EXPECT_EQ(out.size(), c.expected) << c.length;
        EXPECT_EQ(out.size(), 4 * ((2 * c.length + 2) / 3));
        if (!c.tail.isEmpty())
            EXPECT_TRUE(out.endsWith(c.tail)) << c.length;
        else if (!out.isEmpty())
            EXPECT_FALSE(out.endsWith('=')) << c.length;
        EXPECT_FALSE(out.contains('\n'));
    }
    EXPECT_EQ(cipher.Decrypt(QString()), QString());
}

TEST(PasswordCipherTest, RoundTripOfAnyText) {
    const PasswordCipher cipher(Phrase);
    std::vector<QString> texts = {
        QStringLiteral("motdepasse"),
        QStringLiteral("àéîõü ÿ €‰"),
        QStringLiteral("Пароль 密码 كلمة"),
        QString::fromUtf16(u"nul\u0000inside"),
        QString::fromUtf16(u"\U0001F600 emoji"),
        QString(QChar(0xD800)), // a lone surrogate is still a code unit
    };
    // The fixed seed makes every run draw the same texts, so a failure can be repeated. Lengths go
    // from 0 to 57 units, and the range of values includes unpaired surrogates.
    QRandomGenerator random(42);
    for (int n = 0; n < 20; ++n) {
        QString text;
        for (int i = 0; i < n * 3; ++i)
            text.append(QChar(static_cast<char16_t>(random.bounded(1, 0xFFFF))));
        texts.push_back(text);
    }
    for (const QString& text : texts) {
        const QString stored = cipher.Encrypt(text);
        EXPECT_EQ(cipher.Encrypt(text), stored) << "same text, same cipher text";
        EXPECT_EQ(cipher.Decrypt(stored), text);
    }
}

TEST(PasswordCipherTest, IdenticalPrefixesGiveIdenticalOutputPrefixes) {
    const PasswordCipher cipher(Phrase);
    const QString a = cipher.Encrypt(QStringLiteral("prefixeAAAA"));
    const QString b = cipher.Encrypt(QStringLiteral("prefixeBBBBBB"));
    const int k = 7;
    // The seven shared units are 14 bytes, of which only whole base64 groups can be compared: 14 /
    // 3 = 4 groups, or 16 characters. The fifth group holds byte 14, the first that differs, so
    // the next four characters must differ.
    const int common = 4 * ((2 * k) / 3);
    EXPECT_EQ(a.left(common), b.left(common));
    EXPECT_NE(a.left(common + 4), b.left(common + 4));
}

TEST(PasswordCipherTest, InPlaceFormsReplaceTheText) {
    const PasswordCipher cipher(Phrase);
    QString text = QStringLiteral("secret");
    int reports = 0;
    auto report = [&](const QString&) { ++reports; };
    // The text is replaced by its stored form, then restored from it; the callback must stay
    // silent when both succeed.
    ASSERT_TRUE(cipher.EncryptPassword(text, report));
    EXPECT_EQ(text, cipher.Encrypt("secret"));
    ASSERT_TRUE(cipher.DecryptPassword(text, report));
    EXPECT_EQ(text, QStringLiteral("secret"));
    EXPECT_EQ(reports, 0);
}

TEST(PasswordCipherTest, MalformedCipherTextNeverThrows) {
    const PasswordCipher cipher(Phrase);
    for (const QString& junk :
         {QStringLiteral("!!!!"), QStringLiteral("abc"), QStringLiteral("===="),
          QStringLiteral("A="), QStringLiteral("é€日本語テキスト"), QStringLiteral("QUJD\nRA=="),
          QStringLiteral("AAAAA"), QString(1001, QChar(u'%'))}) {
        QString text = junk;
        EXPECT_NO_THROW(cipher.Decrypt(junk)) << junk.toStdString();
        // Malformed text still counts as success here, and the report callback may be omitted.
        EXPECT_TRUE(cipher.DecryptPassword(text)) << junk.toStdString();
    }
    // Characters after the last full group of four are ignored.
    const QString stored = cipher.Encrypt(QStringLiteral("abc"));
    EXPECT_EQ(cipher.Decrypt(stored + "XY"), QStringLiteral("abc"));
}

TEST(PasswordCipherTest, Base64GroupsFollowTheirPadding) {
    EXPECT_EQ(PasswordCipher::DecodeBase64Groups("TWFu"), QByteArray("Man"));
    EXPECT_EQ(PasswordCipher::DecodeBase64Groups("TWE="), QByteArray("Ma"));
    EXPECT_EQ(PasswordCipher::DecodeBase64Groups("TQ=="), QByteArray("M"));
    EXPECT_EQ(PasswordCipher::DecodeBase64Groups("TWFuTQ"), QByteArray("Man"));
    // Covers the two base64 characters that are neither letters nor digits; four 6-bit values, 62,
    // 63, 62, 63, pack into these three bytes.
    EXPECT_EQ(PasswordCipher::DecodeBase64Groups("+/+/"), Bytes({0xFB, 0xFF, 0xBF}));
}

TEST(PasswordCipherTest, Md5TextOfAbc) {
    const QByteArray digest = Bytes({0xce, 0x14, 0x73, 0xcf, 0x80, 0xc6, 0xb3, 0xfd, 0xa8, 0xe3,
                                     0xdf, 0xc0, 0x06, 0xad, 0xc3, 0x15});
    const QString md5 = PasswordCipher::Md5Text(QStringLiteral("abc"));
    ASSERT_EQ(md5.size(), 16);
    EXPECT_EQ(md5[4], QChar(0x20AC)); // 0x80 on code page 1252
    EXPECT_EQ(md5[13], QChar(0x00AD));
    for (int i = 0; i < 16; ++i) {
        const auto byte = static_cast<unsigned char>(digest[i]);
        // Outside 0x80 to 0x9F, code page 1252 and Unicode agree, so the character equals the
        // byte. The only digest byte inside that range is the one at index 4, checked above.
        if (byte < 0x80 || byte > 0x9F)
            EXPECT_EQ(md5[i].unicode(), byte) << i;
    }
}

TEST(PasswordCipherTest, CodePage1252Table) {
    struct Case {
        int byte;
        char16_t expected;
    };
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character on code page 1252 and must map to
    // themselves, so that no digest byte is lost.
    for (const Case& c :
         {Case{0x00, 0x0000}, Case{0x41, 0x0041}, Case{0x7F, 0x007F}, Case{0x80, 0x20AC},
          Case{0x81, 0x0081}, Case{0x8A, 0x0160}, Case{0x8D, 0x008D}, Case{0x8F, 0x008F},
          Case{0x90, 0x0090}, Case{0x92, 0x2019}, Case{0x9D, 0x009D}, Case{0x9F, 0x0178},
          Case{0xA0, 0x00A0}, Case{0xFF, 0x00FF}}) {
        EXPECT_EQ(PasswordCipher::CodePage1252ToChar(static_cast<unsigned char>(c.byte)).unicode(),
                  c.expected)
            << c.byte;
    }
}

TEST(PasswordCipherTest, StoredOperatorPasswordCarriesTheNameDigest) {
    const PasswordCipher cipher(Phrase);
    const QString name = QStringLiteral("O'Brien");
    const QString stored = cipher.Encrypt(PasswordCipher::Md5Text(name) + ":" + "12345678");
    const QString plain = cipher.Decrypt(stored);
    // 16 digest characters, the colon and 8 password characters make 25. The fixed digest width
    // puts the separator at index 16 even if the digest contains a colon itself.
    ASSERT_EQ(plain.size(), 25);
    EXPECT_EQ(plain.left(16), PasswordCipher::Md5Text(name));
    EXPECT_EQ(plain[16], QChar(u':'));
    EXPECT_EQ(plain.mid(17), QStringLiteral("12345678"));
}

TEST(PasswordCipherTest, PassPhraseFromTheMachineSetting) {
    ASSERT_TRUE(tess::Registry::WriteValue(tess::Registry::Root::Machine, tess::DatabaseRegistryKey,
                                           "CipherPassPhrase", "autre phrase"));
    EXPECT_EQ(PasswordCipher::ConfiguredPassPhrase(), QStringLiteral("autre phrase"));
    // A cipher built without a phrase takes the configured one.
    EXPECT_EQ(PasswordCipher().Encrypt("x"), PasswordCipher("autre phrase").Encrypt("x"));
    // An emptied value counts as absent.
    tess::Registry::WriteValue(tess::Registry::Root::Machine, tess::DatabaseRegistryKey,
                               "CipherPassPhrase", "");
    EXPECT_EQ(PasswordCipher::ConfiguredPassPhrase(), PasswordCipher::DefaultPassPhrase());
}
