// The save cipher and the class library's cryptography under it.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Game/Gameplay/SaveCipher.h"
#include "Platform/ManagedRuntime/ManagedCryptography.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

namespace
{
ManagedString* Text(std::u16string_view text)
{
    return NewManagedStringFromView(text);
}

std::vector<uint8_t> Hex(const char* hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2)
        bytes.push_back(uint8_t(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

template<class F>
std::string RaisedClass(F call)
{
    try
    {
        call();
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        return thrown.GetException()->klass->name;
    }
    return "";
}

// A vector of the test's own; the one before is put back.
class SaveCipherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = SaveCipher::s_Vector;
        ASSERT_TRUE(SaveCipher::SetInitialisationVector(Text(u"0123456789abcdef")));
    }
    void TearDown() override { SaveCipher::s_Vector = m_Previous; }
    ManagedArray* m_Previous = nullptr;
};
}

TEST(ManagedCryptography, KnownAnswers)
{
    // PBKDF2-HMAC-SHA1 of "password" and "salt", one iteration.
    EXPECT_EQ(ManagedPbkdf2Sha1("password", {'s', 'a', 'l', 't'}, 1, 20), Hex("0c60c80f961f0e71f3a9b524af6012062fe037a6"));
    // The first block of AES-256-CBC in the standard's example, then one block of padding.
    const std::vector<uint8_t> key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const std::vector<uint8_t> iv = Hex("000102030405060708090a0b0c0d0e0f");
    const std::vector<uint8_t> plain = Hex("6bc1bee22e409f96e93d7e117393172a");
    const std::vector<uint8_t> cipher = ManagedAes256CbcEncrypt(key, iv, plain);
    ASSERT_EQ(cipher.size(), 32u);
    EXPECT_EQ(std::vector<uint8_t>(cipher.begin(), cipher.begin() + 16), Hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
    EXPECT_EQ(ManagedAes256CbcDecrypt(key, iv, cipher), plain);

    EXPECT_EQ(ManagedToBase64({'M', 'a'}), "TWE=");
    EXPECT_EQ(ManagedFromBase64("TW Fu\n"), (std::vector<uint8_t>{'M', 'a', 'n'}));
    EXPECT_EQ(RaisedClass([] { ManagedFromBase64("TWE"); }), "FormatException");
    EXPECT_EQ(RaisedClass([] { ManagedFromBase64("T*E="); }), "FormatException");
}

TEST_F(SaveCipherTest, RoundTripsAndTheRefusedTexts)
{
    ManagedString* password = Text(u"a phrase of the data");
    for (std::u16string_view text : {std::u16string_view(u""), std::u16string_view(u"{\"flags\":[true,false]}"),
                                     std::u16string_view(u"\u00e9t\u00e9 \U0001F600"), std::u16string_view(u"0123456789abcdef")})
    {
        ManagedString* stored = SaveCipher::Encrypt(Text(text), password);
        EXPECT_EQ(ManagedStringView(SaveCipher::Decrypt(stored, password)), text);
        EXPECT_EQ(ManagedStringView(SaveCipher::Encrypt(Text(text), password)), ManagedStringView(stored)) << "no salt, a fixed vector";
    }
    EXPECT_EQ(SaveCipher::Encrypt(Text(u""), password)->length, 24) << "the empty text is one block of padding";

    ManagedString* stored = SaveCipher::Encrypt(Text(u"{\"a\":1}"), password);
    EXPECT_EQ(RaisedClass([&] { SaveCipher::Decrypt(stored, Text(u"another phrase")); }), "CryptographicException");
    EXPECT_EQ(RaisedClass([&] { SaveCipher::Decrypt(Text(u"{\"a\":1}"), password); }), "FormatException")
        << "a plain record is refused";
    EXPECT_EQ(RaisedClass([&] { SaveCipher::Decrypt(nullptr, password); }), "ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { SaveCipher::Encrypt(nullptr, password); }), "ArgumentNullException");

    EXPECT_FALSE(SaveCipher::SetInitialisationVector(Text(u"too short")));
    EXPECT_FALSE(SaveCipher::SetInitialisationVector(Text(u"0123456789abcd\u00e9f")));
    SaveCipher::s_Vector = nullptr;
    EXPECT_EQ(RaisedClass([&] { SaveCipher::Encrypt(Text(u"x"), password); }), "InvalidOperationException");
}
