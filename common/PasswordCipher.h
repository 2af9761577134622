#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace tess {

// The one reversible cipher of the stored passwords: the database password kept in the
// machine setting `DatabasePass` and each operator's `OPR_MDP`. The workstation, the
// centralisation service, the tray program and the gateway must all produce and read the very
// same bytes, so every one of them goes through this class.
//
// AES-128 in CFB mode with 8-bit segments; key = MD5 of the pass phrase in UTF-16LE;
// initialisation vector = AES of a zero block under that key; plain bytes = the text's UTF-16LE
// code units; cipher text = padded standard Base64. Every call starts from a fresh state, so
// the same text always gives the same cipher text (the login compares enciphered passwords
// inside SQL).
class PasswordCipher {
public:
    // Receives the whole message of a failure ("Une erreur est survenue ... :\n<reason>"): the
    // workstation shows it in an error box, programs without windows write it to their log.
    using ErrorReporter = std::function<void(const QString& message)>;

    // The pass phrase of every installation so far; stored passwords only decipher with it.
    static QString DefaultPassPhrase();
    // Machine setting `CipherPassPhrase` under `Software\KORVAL\TESSALINE\Database`, so that an
    // installation can change it; the default above when the value is absent.
    static QString ConfiguredPassPhrase();

    // Uses the configured pass phrase.
    PasswordCipher();
    explicit PasswordCipher(QString passPhrase);

    // Replace the text by its cipher text / clear text. On a failure the text is left as it
    // was, the reporter (when set) receives the message and false is returned. Deciphering a
    // text that is not a cipher text gives meaningless characters, never a failure.
    bool EncryptPassword(QString& text, const ErrorReporter& report = {}) const;
    bool DecryptPassword(QString& text, const ErrorReporter& report = {}) const;

    // The same work without the in-place convention; throw std::runtime_error when the
    // cryptographic library fails.
    QString Encrypt(const QString& text) const;
    QString Decrypt(const QString& cipherText) const;

    // MD5 of the text's UTF-16LE bytes as 16 characters, one per digest byte, each byte read
    // through code page 1252 (the page on which every stored `OPR_MDP` was made); a zero byte
    // gives U+0000, which stays part of the text.
    static QString Md5Text(const QString& text);

    // Byte-level helpers, public for the tests that check them against independent vectors.
    static QByteArray Utf16LeBytes(const QString& text);
    static QString FromUtf16LeBytes(const QByteArray& bytes);
    static QChar CodePage1252ToChar(unsigned char byte);
    // The inverse through the same table: the code page 1252 byte of `c`, or '?' for a
    // character the page does not hold.
    static char CharToCodePage1252(QChar c);
    // Base64 decoding by groups of four characters: characters after the last full group are
    // ignored, characters outside the alphabet count as 0, "=" in the third or fourth place
    // shortens the group. Never fails.
    static QByteArray DecodeBase64Groups(const QString& text);

private:
    // CFB-8 over the bytes with a fresh key schedule and register; wiped afterwards.
    QByteArray RunCfb8(const QByteArray& input, bool encrypt) const;

    QString passPhrase_;
};

} // namespace tess
