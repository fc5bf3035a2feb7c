#include "connection/PasswordCipher.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Vectors made outside this code base:
//   key:    python3 -c "import hashlib; print(hashlib.md5('83906'.encode('utf-16-le')[:5]).hexdigest().upper())"
//   cipher: the password as Latin-1 bytes, NUL-padded to 8, then
//           openssl enc -des-ecb -K 3843454544463933 -nopad -provider legacy -provider default | xxd -p -u
TEST(PasswordCipher, MatchesIndependentlyComputedVectors)
{
    EXPECT_EQ(GetPasswordKey(), "8CEEDF9379540B9EF4DBD20481A22D2E");
    const std::pair<const char*, const char*> vectors[] = {
        {"a", "8BDA7FC497115D8B"},
        {"secret", "9CFC17EC193F5056"},
        {"tarnwick", "0217C23953FBD898"},
        {"Passw0rd!123", "B06E7654B7DAF69765CFDEAAE6A828FA"},
        {"p\xC3\xA4ssw\xC3\xB6rd", "FD788AEEFC0BB968"},   // "pässwörd": one byte per character
    };
    for (const auto& [plain, hex] : vectors) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(EncryptPassword(plain), hex);
        EXPECT_EQ(DecryptPassword(hex), plain);
    }
    EXPECT_EQ(DecryptPassword("0217c23953fbd898"), "tarnwick");    // lower-case digits read too
    EXPECT_EQ(DecryptPassword("0217C23953FBD8980"), "tarnwick");   // a final odd digit is ignored
    EXPECT_EQ(DecryptPassword("0217C23953FBD89801"), "tarnwick");  // so is a part block
}

TEST(PasswordCipher, LengthGrowsBySixteenDigitsPerEightCharacters)
{
    EXPECT_EQ(EncryptPassword(""), "");
    const std::string text = "abcdefghijklmnopq";
    for (std::size_t k = 1; k <= text.size(); ++k) {
        const std::string password = text.substr(0, k);
        const std::string hex = EncryptPassword(password);
        EXPECT_EQ(hex.size(), 16 * ((k + 7) / 8)) << k;
        EXPECT_EQ(DecryptPassword(hex), password);
    }
}

TEST(PasswordCipher, RefusesWhatItCannotKeep)
{
    const std::pair<std::string, std::string> failures[] = {
        {"zz", "Error: not a Hex String"},
        {"0217C23953FBD8G8", "Error: not a Hex String"},
    };
    for (const auto& [hex, message] : failures) {
        try {
            DecryptPassword(hex);
            FAIL() << hex;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
    try {
        EncryptString(std::string("ab\0", 3), GetPasswordKey());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Error: the last char is NULL char.");
    }
    // Characters above U+00FF would lose their high byte: refused, and the
    // message does not repeat the password.
    const std::string euro = "price\xE2\x82\xAC";
    EXPECT_FALSE(CanEncryptPassword(euro));
    EXPECT_TRUE(CanEncryptPassword("caf\xC3\xA9"));
    try {
        EncryptPassword(euro);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "The password holds characters above U+00FF, which cannot be stored encrypted.");
    }
}

} // namespace
} // namespace tarnwick
