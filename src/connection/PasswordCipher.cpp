/*
 * Turns a UTF-8 password into one Latin-1 byte per character, DES-encrypts it in 8-byte blocks
 * padded with NULs under the key text from GetPasswordKey, and writes the cipher bytes as
 * hexadecimal digits. DecryptPassword runs the same path backwards: hex digits to bytes,
 * decryption with trailing NULs stripped, then bytes back to UTF-8. Because padding is stripped on
 * the way back, EncryptString refuses text that already ends in a NUL.
 */
#include "connection/PasswordCipher.h"

#include "platform/Exception.h"

#include <nettle/des.h>
#include <nettle/md5.h>

#include <cstdint>

namespace tarnwick {
namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Only the first DES_KEY_SIZE characters of the key text are used, so of the 32 digits from
// GetPasswordKey the first 8 form the key.
des_ctx MakeKey(const std::string& keyText)
{
    std::uint8_t key[DES_KEY_SIZE] = {};
    for (std::size_t i = 0; i < DES_KEY_SIZE && i < keyText.size(); ++i)
        key[i] = static_cast<std::uint8_t>(keyText[i]);
    des_ctx ctx;
    // Parity bits are ignored, and a weak key still encrypts (the derived key is
    // fixed and not weak anyway), so the return value tells nothing useful here.
    des_set_key(&ctx, key);
    return ctx;
}

// UTF-8 -> one byte per character; false when a character is above U+00FF or
// the text is not valid UTF-8.
bool ToLatin1(const std::string& text, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Lead bytes C2 and C3 are the only two-byte forms at or below U+00FF; for example C3 A9
        // gives (3 << 6) | 0x29 = 0xE9.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()
            && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            bytes.push_back(static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F)));
            i += 2;
            continue;
        }
        // Any other byte ends the conversion as a failure, including longer sequences and a lead
        // byte with no continuation.
        return false;
    }
    return true;
}

std::string FromLatin1(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        if (c < 0x80) {
            text.push_back(b);
        } else {
            // The reverse of ToLatin1: 0xE9 becomes 0xC0 | 3 = 0xC3 followed by 0x80 | 0x29 =
            // 0xA9.
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string GetPasswordKey()
{
    // "83906" in UTF-16LE, of which the first five bytes: 38 00 33 00 39.
    const std::uint8_t phrase[] = {0x38, 0x00, 0x33, 0x00, 0x39};
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, sizeof phrase, phrase);
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, sizeof digest, digest);
    std::string key;
    // Each of the 16 digest bytes becomes two digits, high nibble first.
    for (const std::uint8_t b : digest) {
        key.push_back(kHexDigits[b >> 4]);
        key.push_back(kHexDigits[b & 0x0F]);
    }
    return key;
}

std::string EncryptString(const std::string& bytes, const std::string& keyText)
{
    // DecryptString strips trailing NULs, so a final NUL would not survive a round trip.
    if (!bytes.empty() && bytes.back() == '\0')
        throw Exception("Error: the last char is NULL char.");
    std::string padded = bytes;
    // Rounds up to whole blocks: 5 bytes become 8, 8 stay 8, and empty text stays empty.
    padded.resize((bytes.size() + DES_BLOCK_SIZE - 1) / DES_BLOCK_SIZE * DES_BLOCK_SIZE, '\0');
    const des_ctx ctx = MakeKey(keyText);
    std::string out(padded.size(), '\0');
    // ECB: each block on its own, which des_encrypt does over the whole length.
    des_encrypt(&ctx, padded.size(), reinterpret_cast<std::uint8_t*>(out.data()),
                reinterpret_cast<const std::uint8_t*>(padded.data()));
    return out;
}

std::string DecryptString(const std::string& bytes, const std::string& keyText)
{
    // A partial trailing block is dropped: 11 bytes decrypt as 8.
    const std::size_t length = bytes.size() / DES_BLOCK_SIZE * DES_BLOCK_SIZE;
    const des_ctx ctx = MakeKey(keyText);
    std::string out(length, '\0');
    des_decrypt(&ctx, length, reinterpret_cast<std::uint8_t*>(out.data()),
                reinterpret_cast<const std::uint8_t*>(bytes.data()));
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return out;
}

bool CanEncryptPassword(const std::string& password)
{
    std::string bytes;
    return ToLatin1(password, bytes);
}

std::string EncryptPassword(const std::string& password)
{
    std::string bytes;
    if (!ToLatin1(password, bytes))
        throw Exception("The password holds characters above U+00FF, which cannot be stored encrypted.");
    const std::string encrypted = EncryptString(bytes, GetPasswordKey());
    // A three-character password gives one 8-byte block and so 16 digits.
    std::string hex;
    hex.reserve(encrypted.size() * 2);
    for (const char c : encrypted) {
        const auto b = static_cast<unsigned char>(c);
        hex.push_back(kHexDigits[b >> 4]);
        hex.push_back(kHexDigits[b & 0x0F]);
    }
    return hex;
}

std::string DecryptPassword(const std::string& hexText)
{
    std::string bytes;
    bytes.reserve(hexText.size() / 2);
    for (std::size_t i = 0; i + 1 < hexText.size(); i += 2) {
        const int high = HexValue(hexText[i]);
        const int low = HexValue(hexText[i + 1]);
        if (high < 0 || low < 0)
            throw Exception("Error: not a Hex String");
        // For example "4A" gives 4 * 16 + 10 = 74; lower-case digits are accepted too.
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return FromLatin1(DecryptString(bytes, GetPasswordKey()));
}

std::string ReadStoredPassword(bool encrypted, const std::string& text)
{
    // An empty text is returned unchanged even when flagged, so it is never passed to
    // DecryptPassword.
    return encrypted && !text.empty() ? DecryptPassword(text) : text;
}

} // namespace tarnwick
