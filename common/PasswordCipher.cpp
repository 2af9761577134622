/*
 * Enciphers and deciphers passwords with a CFB-8 chain written here on top of OpenSSL's
 * single-block AES. Encrypt turns text into UTF-16LE bytes, runs them through RunCfb8 and writes
 * Base64; Decrypt takes the steps backwards with a tolerant Base64 decoder. RunCfb8 derives the
 * key from the pass phrase at each call, so an object keeps no cipher state between calls. OpenSSL
 * failures travel as exceptions up to EncryptPassword and DecryptPassword, which turn them into a
 * message and false. Md5Text is a separate one-way digest and uses no pass phrase.
 */
#include "common/PasswordCipher.h"

#include "common/RegistryHelpers.h"
#include "common/platform/CodePage1252.h"
#include "common/platform/Registry.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace tess {

namespace {

constexpr int BlockSize = 16;

const QString EncryptFailureText =
    QStringLiteral("Une erreur est survenue lors de l'encryptage du mot de passe :");
const QString DecryptFailureText =
    QStringLiteral("Une erreur est survenue lors du décryptage du mot de passe :");

// Frees the context even when the AesBlock constructor throws, since the member is already built
// by then.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

QByteArray Md5(const QByteArray& bytes) {
    QByteArray digest(16, '\0');
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()),
                   reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_md5(),
                   nullptr) != 1 ||
        length != 16)
        throw std::runtime_error("MD5 digest failed");
    return digest;
}

// The AES block alone (ECB on exactly one block, no padding); the chaining is ours.
class AesBlock {
public:
    // Reads 16 bytes from the key without checking its size; the digest returned by Md5 has
    // exactly that length.
    explicit AesBlock(const QByteArray& key) : context_(EVP_CIPHER_CTX_new()) {
        if (!context_ ||
            EVP_EncryptInit_ex(context_.get(), EVP_aes_128_ecb(), nullptr,
                               reinterpret_cast<const unsigned char*>(key.constData()),
                               nullptr) != 1 ||
            EVP_CIPHER_CTX_set_padding(context_.get(), 0) != 1)
            throw std::runtime_error("AES key set-up failed");
    }
    // The context holds the key schedule: cleaning it up wipes it.
    ~AesBlock() = default;

    // Both pointers must cover 16 bytes and may be the same buffer, as in the first call of
    // RunCfb8.
    void Encrypt(const unsigned char* in, unsigned char* out) {
        int length = 0;
        if (EVP_EncryptUpdate(context_.get(), out, &length, in, BlockSize) != 1 ||
            length != BlockSize)
            throw std::runtime_error("AES block encryption failed");
    }

private:
    CipherContext context_;
};

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // Reached by "=" too, so padding adds no bits to a group.
    return 0;
}

} // namespace

QString PasswordCipher::DefaultPassPhrase() {
    return QStringLiteral("Vox52?87lun");
}

QString PasswordCipher::ConfiguredPassPhrase() {
    const auto stored = Registry::ReadValue(Registry::Root::Machine, DatabaseRegistryKey,
                                            QStringLiteral("CipherPassPhrase"));
    // An empty setting counts as a missing one and gives the default.
    return stored && !stored->isEmpty() ? *stored : DefaultPassPhrase();
}

PasswordCipher::PasswordCipher() : passPhrase_(ConfiguredPassPhrase()) {}

PasswordCipher::PasswordCipher(QString passPhrase) : passPhrase_(std::move(passPhrase)) {}

QByteArray PasswordCipher::Utf16LeBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        // Splitting by shifts puts the low byte first on any machine: "A" (U+0041) gives 41 00.
        const char16_t unit = c.unicode();
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return bytes;
}

QString PasswordCipher::FromUtf16LeBytes(const QByteArray& bytes) {
    QString text;
    // The division drops an odd last byte.
    const qsizetype units = bytes.size() / 2;
    text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        text.append(QChar(static_cast<char16_t>(low | (high << 8))));
    }
    return text;
}

QChar PasswordCipher::CodePage1252ToChar(unsigned char byte) {
    return CodePage1252::ToChar(byte);
}

char PasswordCipher::CharToCodePage1252(QChar c) {
    char byte = '?';
    return CodePage1252::FromChar(c, byte) ? byte : '?';
}

QString PasswordCipher::Md5Text(const QString& text) {
    const QByteArray digest = Md5(Utf16LeBytes(text));
    QString result;
    result.reserve(digest.size());
    // Where char is signed, a byte from 0x80 up is negative; the cast brings it back to 0 to 255
    // before the lookup.
    for (const char byte : digest)
        result.append(CodePage1252ToChar(static_cast<unsigned char>(byte)));
    return result;
}

QByteArray PasswordCipher::DecodeBase64Groups(const QString& text) {
    const QByteArray chars = text.toLatin1();
    QByteArray bytes;
    bytes.reserve(chars.size() / 4 * 3);
    // "QUI=" gives the values 16, 20, 8 and 0, packed as 0x414200: bytes 41 and 42 are kept and
    // the third is skipped. A padded group ends only itself; decoding goes on with the next four
    // characters.
    for (qsizetype at = 0; at + 4 <= chars.size(); at += 4) {
        const char* group = chars.constData() + at;
        const unsigned value = (Base64Value(group[0]) << 18) | (Base64Value(group[1]) << 12) |
                               (Base64Value(group[2]) << 6) | Base64Value(group[3]);
        bytes.append(static_cast<char>((value >> 16) & 0xFF));
        if (group[2] == '=')
            continue;
        bytes.append(static_cast<char>((value >> 8) & 0xFF));
        if (group[3] == '=')
            continue;
        bytes.append(static_cast<char>(value & 0xFF));
    }
    return bytes;
}

QByteArray PasswordCipher::RunCfb8(const QByteArray& input, bool encrypt) const {
    QByteArray key = Md5(Utf16LeBytes(passPhrase_));
    std::array<unsigned char, BlockSize> shiftRegister{};
    std::array<unsigned char, BlockSize> keyStream{};
    QByteArray output(input.size(), '\0');
    // Needed on both the normal and the throwing path. A plain memset of buffers about to die may
    // be optimised away; OPENSSL_cleanse is not.
    auto wipe = [&] {
        OPENSSL_cleanse(key.data(), static_cast<size_t>(key.size()));
        OPENSSL_cleanse(shiftRegister.data(), shiftRegister.size());
        OPENSSL_cleanse(keyStream.data(), keyStream.size());
    };
    try {
        AesBlock aes(key);
        aes.Encrypt(shiftRegister.data(), shiftRegister.data()); // IV = AES(zero block)
        for (qsizetype i = 0; i < input.size(); ++i) {
            // Only the first of the 16 bytes made here is used, so each input byte costs one block
            // operation. Deciphering also runs AES forwards, since XOR with the same key stream
            // undoes itself.
            aes.Encrypt(shiftRegister.data(), keyStream.data());
            const auto in = static_cast<unsigned char>(input[i]);
            const auto out = static_cast<unsigned char>(in ^ keyStream[0]);
            output[i] = static_cast<char>(out);
            // The register always takes the cipher byte: the output when enciphering, the
            // input when deciphering.
            std::copy(shiftRegister.begin() + 1, shiftRegister.end(), shiftRegister.begin());
            shiftRegister[BlockSize - 1] = encrypt ? out : in;
        }
    } catch (...) {
        wipe();
        throw;
    }
    wipe();
    return output;
}

QString PasswordCipher::Encrypt(const QString& text) const {
    const QByteArray cipher = RunCfb8(Utf16LeBytes(text), true);
    return QString::fromLatin1(cipher.toBase64());
}

QString PasswordCipher::Decrypt(const QString& cipherText) const {
    QByteArray bytes = DecodeBase64Groups(cipherText);
    // Characters take two bytes each, so of five bytes the fifth is cut. Each byte deciphers from
    // the cipher bytes before it, so the cut leaves the remaining text unchanged.
    bytes.truncate(bytes.size() / 2 * 2);
    return FromUtf16LeBytes(RunCfb8(bytes, false));
}

bool PasswordCipher::EncryptPassword(QString& text, const ErrorReporter& report) const {
    try {
        // The assignment happens only once Encrypt has returned, so a throw leaves the caller's
        // text intact.
        text = Encrypt(text);
        return true;
    } catch (const std::exception& e) {
        if (report)
            report(EncryptFailureText + '\n' + QString::fromUtf8(e.what()));
    }
    return false;
}

bool PasswordCipher::DecryptPassword(QString& text, const ErrorReporter& report) const {
    try {
        text = Decrypt(text);
        return true;
    } catch (const std::exception& e) {
        if (report)
            report(DecryptFailureText + '\n' + QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace tess
