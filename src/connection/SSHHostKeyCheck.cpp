/*
 * Decides whether a freshly connected SSH session may go on by asking libssh how the server's key
 * compares with the known-hosts file. A known key returns at once. A changed key and a lookup
 * error both throw. An unknown key throws when there is no prompt; otherwise the prompt is shown
 * the key's SHA-256 fingerprint and length, and the key is added to the file once it is accepted.
 * The helpers in the unnamed namespace only build text for those messages: the fingerprint, the
 * bit count and the line to add to the file.
 */
#include "connection/SSHHostKeyCheck.h"

#include "connection/SSHHostKeyPrompt.h"
#include "log/Log.h"
#include "platform/Exception.h"

#include <memory>

namespace tarnwick {
namespace {

// Lets unique_ptr free the server key with ssh_key_free on every way out of CheckSSHHostKey, the
// throws included.
struct KeyFree {
    void operator()(ssh_key key) const { ssh_key_free(key); }
};
using KeyPtr = std::unique_ptr<ssh_key_struct, KeyFree>;

// "SHA256:" and the base64 digest, as OpenSSH shows it.
std::string fingerprintOf(ssh_key key)
{
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK)
        return "(unknown)";
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    ssh_clean_pubkey_hash(&hash);
    std::string fingerprint = text ? text : "(unknown)";
    ssh_string_free_char(text);
    return fingerprint;
}

// Significant bits of an SSH mpint (big-endian, maybe a leading zero byte).
int mpintBits(const unsigned char* data, size_t length)
{
    // Skips leading zero bytes, then counts whole bytes after the first non-zero one and the bits
    // of that one. Example: 257 bytes, the first zero and the second 0x80 or above, give (257 - 1
    // - 1) * 8 + 8 = 2048. All zeros, or length 0, give 0.
    size_t i = 0;
    while (i < length && data[i] == 0)
        ++i;
    if (i == length)
        return 0;
    int bits = static_cast<int>((length - i - 1) * 8);
    for (unsigned char top = data[i]; top != 0; top >>= 1)
        ++bits;
    return bits;
}

std::string decodeBase64(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned value = 0;
    int bits = 0;
    // Each alphabet character adds 6 bits, and a byte is emitted as soon as 8 are pending, so four
    // characters give three bytes. Any character outside the alphabet, padding included, stops
    // decoding. The high bits of value may wrap, because only the lowest bits + 8 are ever read.
    for (const char c : text) {
        const size_t digit = alphabet.find(c);
        if (digit == std::string::npos)
            break;   // "=" padding ends the data
        value = (value << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return bytes;
}

// The RSA modulus is the third field of the key blob: string type, mpint e, mpint n.
int rsaBits(ssh_key key)
{
    char* base64 = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK)
        return 0;
    const std::string blob = decodeBase64(base64);
    ssh_string_free_char(base64);
    const auto* data = reinterpret_cast<const unsigned char*>(blob.data());
    size_t offset = 0;
    // Each field is a 4-byte big-endian length followed by that many bytes. The loop steps over
    // the type and e and returns the bit count of n. A blob that ends early, or a length running
    // past its end, gives 0. Comparing against blob.size() - offset cannot underflow, because the
    // loop condition already guarantees that four bytes remain.
    for (int field = 0; field < 3 && offset + 4 <= blob.size(); ++field) {
        const size_t size = (size_t(data[offset]) << 24) | (size_t(data[offset + 1]) << 16)
            | (size_t(data[offset + 2]) << 8) | size_t(data[offset + 3]);
        offset += 4;
        if (size > blob.size() - offset)
            break;
        if (field == 2)
            return mpintBits(data + offset, size);
        offset += size;
    }
    return 0;
}

int keyBits(ssh_key key)
{
    // Curve keys have fixed sizes; any other key type, and an RSA key whose blob cannot be read,
    // shows up as 0 bits in the prompt.
    switch (ssh_key_type(key)) {
    case SSH_KEYTYPE_RSA:
        return rsaBits(key);
    case SSH_KEYTYPE_ED25519:
    case SSH_KEYTYPE_SK_ED25519:
    case SSH_KEYTYPE_ECDSA_P256:
    case SSH_KEYTYPE_SK_ECDSA:
        return 256;
    case SSH_KEYTYPE_ECDSA_P384:
        return 384;
    case SSH_KEYTYPE_ECDSA_P521:
        return 521;
    default:
        return 0;
    }
}

// The known-hosts line that records the server's key.
std::string knownHostsLine(ssh_session session)
{
    char* entry = nullptr;
    if (ssh_session_export_known_hosts_entry(session, &entry) != SSH_OK)
        return "";
    std::string line = entry;
    ssh_string_free_char(entry);
    // Trailing line breaks are stripped because the line ends the command-line error message. When
    // export fails, the line is empty and the message ends after the colon.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

} // namespace

void CheckSSHHostKey(ssh_session session, const std::string& hostLabel, const std::string& knownHostsFile,
                     TSSHHostKeyPrompt* prompt)
{
    ssh_key rawKey = nullptr;
    if (ssh_get_server_publickey(session, &rawKey) != SSH_OK)
        throw Exception("Can not read the host key of SSH server " + hostLabel + ": " + ssh_get_error(session));
    const KeyPtr key(rawKey);
    const std::string fingerprint = fingerprintOf(key.get());
    const std::string received = "Fingerprint for the key received from server: " + fingerprint + ".\r\n";
    const std::string file = "\"" + knownHostsFile + "\"";

    // The key is fetched and its fingerprint computed before this lookup, so every message below
    // can show them.
    switch (ssh_session_is_known_server(session)) {
    case SSH_KNOWN_HOSTS_OK:
        return;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        // Never accepted, not even by the prompt: it is what an intercepted connection looks like.
        throw Exception("The host key of SSH server " + hostLabel
                        + " has changed: it does not match the key recorded in " + file + ".\r\n" + received
                        + "Someone may be intercepting the connection, so it was refused. If the server's key was "
                          "changed on purpose, remove the old line for "
                        + hostLabel + " from " + file + " and connect again.");
    // NOT_FOUND means the known-hosts file does not exist yet, and UNKNOWN means the file has no
    // entry for this server. Both are treated as a new server.
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
        break;
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        throw Exception("Can not check the host key of SSH server " + hostLabel + " against " + file + ": "
                        + ssh_get_error(session));
    }

    if (!prompt)
        throw Exception("The authenticity of SSH server " + hostLabel + " can not be verified: its host key is not in "
                        + file + ".\r\n" + received
                        + "Nobody can confirm a new key in a command-line run. If this is the server's key, connect "
                          "once from the window and accept it, or add this line to "
                        + file + ":\r\n" + knownHostsLine(session));

    const std::string question = "The authenticity of server can not be verified.\r\n" + received
        + "Key length: " + std::to_string(keyBits(key.get())) + " bits.\r\n"
        + "Are you sure you want to continue connecting?";
    // Declining ends the connect with an exception, so a key the user rejected is never written to
    // the file.
    if (!prompt->ConfirmHostKey(question))
        throw Exception("The host key of SSH server " + hostLabel + " was not accepted.");
    // The key is recorded only after acceptance. If the file cannot be written, the connect still
    // fails, even though the user said yes.
    if (ssh_session_update_known_hosts(session) != SSH_OK)
        throw Exception("Can not add the host key of SSH server " + hostLabel + " to " + file + ": "
                        + ssh_get_error(session));
    TLog::Global().Debug("TSSHConnection host key of " + hostLabel + " accepted: " + fingerprint);
}

} // namespace tarnwick
