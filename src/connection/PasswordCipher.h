#pragma once
// The password cipher of saved logons and session files: DES in ECB mode under
// a key derived from MD5, stored as upper-case hexadecimal text. The format is
// fixed so that files written by other installations decrypt here.
//
// A password character is stored as one byte, so only characters up to U+00FF
// fit; encryption refuses any other rather than store a different password.
// Texts are UTF-8; decrypted bytes are read as U+0000..U+00FF.
#include <string>

namespace tarnwick {

// The 32 upper-case hexadecimal digits of MD5 over the first five bytes of the
// pass phrase "83906" in UTF-16LE.
std::string GetPasswordKey();

// The raw cipher on byte strings (each byte one character), key text as above.
// Fails with "Error: the last char is NULL char." when the text ends in a NUL.
std::string EncryptString(const std::string& bytes, const std::string& keyText);
// Whole 8-byte blocks only; NULs at the end are removed.
std::string DecryptString(const std::string& bytes, const std::string& keyText);

// UTF-8 password -> hexadecimal text (16 digits per started 8 characters; empty
// for an empty password). Fails with "The password holds characters above
// U+00FF, which cannot be stored encrypted." for a password the cipher cannot
// keep (the message never shows the password).
std::string EncryptPassword(const std::string& password);
// Hexadecimal text -> UTF-8 password. Fails with "Error: not a Hex String" on a
// character that is not a hexadecimal digit; a final odd digit is ignored.
std::string DecryptPassword(const std::string& hexText);

// A password as stored: decrypted when flagged encrypted and not empty, else as it stands.
std::string ReadStoredPassword(bool encrypted, const std::string& text);

// Whether every character of the UTF-8 text is at most U+00FF (and the text is
// valid UTF-8), so the cipher keeps it exactly.
bool CanEncryptPassword(const std::string& password);

} // namespace tarnwick
