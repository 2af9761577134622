#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

namespace tess {

// The cipher of the controller link: AES-128 in CBC mode, the chaining restarted from a zero
// vector for every frame (so identical frames encipher to identical bytes), and the
// controllers' rule for a last partial block: its bytes are XORed with the AES encryption of
// the last whole ciphertext block, or of the zero vector when there is none. The rule is the
// same in both directions, which is how a 5-byte "LOGIN" travels unpadded.
// The AES block comes from libcrypto; chaining and tail are ours, since no library mode gives
// that tail. The key is a secret: the class has no way to show or log it.
class ControllerCipher {
public:
    static constexpr int BlockSize = 16;
    static constexpr int KeySize = 16;
    // The default key text of the controllers (also the default of the ENCRYPT columns).
    static constexpr const char* BuiltInDefaultKeyText = "Harbinger 596302";
    // Machine setting that replaces the default key text on this installation.
    static constexpr const char* DefaultKeyRegistryKey = "Software\\KORVAL\\TESSALINE\\Controller";
    static constexpr const char* DefaultKeyRegistryValue = "DefaultKey";

    // The default key text: the machine setting, else the built-in text.
    static QString DefaultKeyText();
    // The AES key of a key text: MD5 over its 8-bit characters, no terminator; an empty text
    // stands for the default key text.
    static QByteArray KeyFromText(const QString& keyText);

    ControllerCipher();
    // A copy takes the key; its AES contexts are made afresh when it first runs.
    ControllerCipher(const ControllerCipher& other);
    ControllerCipher& operator=(const ControllerCipher& other);
    ControllerCipher(ControllerCipher&&) noexcept;
    ControllerCipher& operator=(ControllerCipher&&) noexcept;
    ~ControllerCipher();

    void PrepareKey(const QString& keyText);
    // Sets the 16-byte key directly (the simulator, tests); a key of another size is refused.
    bool SetKey(const QByteArray& key);

    // Encipher or decipher length bytes in place: whole blocks in CBC from the zero vector,
    // the tail by the partial block rule. False only when the AES block could not run.
    bool Encrypt(char* data, int length) const;
    bool Decrypt(char* data, int length) const;
    QByteArray Encrypted(QByteArray data) const;
    QByteArray Decrypted(QByteArray data) const;

private:
    using Block = std::array<std::uint8_t, BlockSize>;

    // The AES block transformers of the key, made at the first frame and kept until the key
    // changes: setting a key up costs more than enciphering a frame.
    struct Contexts;

    bool Run(char* data, int length, bool encrypt) const;
    const Contexts* ContextsFor(bool encrypt) const;

    std::array<std::uint8_t, KeySize> key_{};
    mutable std::unique_ptr<Contexts> contexts_;
};

} // namespace tess
