/*
 * Encrypts and decrypts frames in place with AES-128, without changing their length: whole 16-byte
 * blocks are chained as in CBC, and the bytes left over are XORed with a pad. The key is either
 * the MD5 digest of a text or 16 bytes given directly. Setting it drops the cached OpenSSL
 * contexts, which the next call builds again. Both directions go through one routine, which does
 * the chaining itself on top of a single-block ECB transform.
 */
#include "common/link/ControllerCipher.h"

#include "common/platform/Registry.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace tess {

namespace {

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// One AES-128 block transformer in ECB mode without padding: each call is one block.
CipherContext MakeBlockContext(const std::uint8_t* key, bool encrypt) {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        return nullptr;
    if (EVP_CipherInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, key, nullptr,
                          encrypt ? 1 : 0) != 1)
        return nullptr;
    // With padding on, OpenSSL holds back the last block when decrypting, so TransformBlock would
    // get 0 bytes where it expects a whole block.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    return context;
}

bool TransformBlock(EVP_CIPHER_CTX* context, const std::uint8_t* in, std::uint8_t* out) {
    int produced = 0;
    return EVP_CipherUpdate(context, out, &produced, in, ControllerCipher::BlockSize) == 1 &&
           produced == ControllerCipher::BlockSize;
}

} // namespace

// Filled on demand by ContextsFor; the inverse context stays null until something is decrypted.
struct ControllerCipher::Contexts {
    CipherContext forward;
    CipherContext inverse;
};

QString ControllerCipher::DefaultKeyText() {
    return Registry::ReadString(Registry::Root::Machine, QString::fromLatin1(DefaultKeyRegistryKey),
                                QString::fromLatin1(DefaultKeyRegistryValue),
                                QString::fromLatin1(BuiltInDefaultKeyText));
}

QByteArray ControllerCipher::KeyFromText(const QString& keyText) {
    const QByteArray text = (keyText.isEmpty() ? DefaultKeyText() : keyText).toLatin1();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // On failure the empty result is refused by SetKey for its size, so the key set before stays
    // in use.
    if (EVP_Digest(text.constData(), static_cast<std::size_t>(text.size()), digest, &digestLength,
                   EVP_md5(), nullptr) != 1 ||
        digestLength != KeySize)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(digest), KeySize);
}

ControllerCipher::ControllerCipher() {
    PrepareKey(QString());
}

// Only the key is copied; the copy builds contexts of its own at first use.
ControllerCipher::ControllerCipher(const ControllerCipher& other) : key_(other.key_) {}

ControllerCipher& ControllerCipher::operator=(const ControllerCipher& other) {
    if (this != &other) {
        key_ = other.key_;
        // The old contexts were initialised with the former key.
        contexts_.reset();
    }
    return *this;
}

// Defaulted here, after Contexts is defined, because deleting it needs the complete type.
ControllerCipher::ControllerCipher(ControllerCipher&&) noexcept = default;
ControllerCipher& ControllerCipher::operator=(ControllerCipher&&) noexcept = default;
ControllerCipher::~ControllerCipher() = default;

void ControllerCipher::PrepareKey(const QString& keyText) {
    SetKey(KeyFromText(keyText));
}

bool ControllerCipher::SetKey(const QByteArray& key) {
    if (key.size() != KeySize)
        return false;
    std::memcpy(key_.data(), key.constData(), KeySize);
    contexts_.reset();
    return true;
}

bool ControllerCipher::Encrypt(char* data, int length) const {
    return Run(data, length, true);
}

bool ControllerCipher::Decrypt(char* data, int length) const {
    return Run(data, length, false);
}

QByteArray ControllerCipher::Encrypted(QByteArray data) const {
    Encrypt(data.data(), static_cast<int>(data.size()));
    return data;
}

QByteArray ControllerCipher::Decrypted(QByteArray data) const {
    Decrypt(data.data(), static_cast<int>(data.size()));
    return data;
}

// Const for its callers, yet it fills the cache and the contexts change with use, so one object
// must not serve two threads at once.
const ControllerCipher::Contexts* ControllerCipher::ContextsFor(bool encrypt) const {
    if (!contexts_)
        contexts_ = std::make_unique<Contexts>();
    // The tail always needs the forward block, whichever the direction.
    if (!contexts_->forward)
        contexts_->forward = MakeBlockContext(key_.data(), true);
    if (!encrypt && !contexts_->inverse)
        contexts_->inverse = MakeBlockContext(key_.data(), false);
    if (!contexts_->forward || (!encrypt && !contexts_->inverse))
        return nullptr;
    return contexts_.get();
}

bool ControllerCipher::Run(char* data, int length, bool encrypt) const {
    if (length <= 0)
        return true;
    const Contexts* contexts = ContextsFor(encrypt);
    if (!contexts)
        return false;
    EVP_CIPHER_CTX* const forward = contexts->forward.get();
    EVP_CIPHER_CTX* const inverse = contexts->inverse.get();

    auto* bytes = reinterpret_cast<std::uint8_t*>(data);
    Block chain{}; // the zero initialisation vector, afresh for every frame
    // A frame of 40 bytes has two whole blocks and a tail of 8.
    const int wholeBlocks = length / BlockSize;
    for (int b = 0; b < wholeBlocks; ++b) {
        std::uint8_t* block = bytes + b * BlockSize;
        Block work;
        if (encrypt) {
            for (int i = 0; i < BlockSize; ++i)
                work[i] = block[i] ^ chain[i];
            if (!TransformBlock(forward, work.data(), block))
                return false;
            std::memcpy(chain.data(), block, BlockSize);
        } else {
            Block cipherText;
            // Saved before the block is overwritten, since the next block is chained to this
            // cipher text and not to the plain text.
            std::memcpy(cipherText.data(), block, BlockSize);
            if (!TransformBlock(inverse, cipherText.data(), work.data()))
                return false;
            for (int i = 0; i < BlockSize; ++i)
                block[i] = work[i] ^ chain[i];
            chain = cipherText;
        }
    }

    const int tail = length % BlockSize;
    if (tail > 0) {
        Block pad;
        // The pad is the encryption of the last cipher text block, or of the zero vector when the
        // frame is shorter than one block. Both directions hold the same chain value here, and XOR
        // undoes itself, so the same step encrypts and decrypts the tail.
        if (!TransformBlock(forward, chain.data(), pad.data()))
            return false;
        std::uint8_t* rest = bytes + wholeBlocks * BlockSize;
        for (int i = 0; i < tail; ++i)
            rest[i] ^= pad[i];
    }
    return true;
}

} // namespace tess
