// The save cipher and the class library's cryptography under it.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Game/Gameplay/Tables/SaveCipher.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedCryptography.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
ManagedString* CipherText(std::u16string_view text)
{
    return NewManagedStringFromView(text);
}

// Takes two digits at a time, so "0c60" becomes {0x0c, 0x60}. A last odd digit is dropped without
// notice, and a pair that does not start with a hex digit makes std::stoi throw.
std::vector<uint8_t> Hex(const char* hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2)
        bytes.push_back(uint8_t(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

// Gives the class name of the managed exception that the call raises, or an empty string when it
// returns normally, so comparing with a name also fails if nothing was raised. Other C++
// exceptions are not caught and pass through to the test framework.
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
    // The old vector is saved before the assertion can fail: gtest runs TearDown even after a
    // fatal failure in SetUp, and would otherwise put back null. The text has 16 ASCII characters,
    // one for each byte of an AES block.
    void SetUp() override
    {
        m_Previous = SaveCipher::s_Vector;
        ASSERT_TRUE(SaveCipher::SetInitialisationVector(CipherText(u"0123456789abcdef")));
    }
    // The vector is static and outlives the test, so it is restored here even when a test has set
    // it to null.
    void TearDown() override { SaveCipher::s_Vector = m_Previous; }
    ManagedArray* m_Previous = nullptr;
};
}

TEST(ManagedCryptography, KnownAnswers)
{
    // PBKDF2-HMAC-SHA1 of "password" and "salt", one iteration.
    EXPECT_EQ(ManagedPbkdf2Sha1("password", {'s', 'a', 'l', 't'}, 1, 20), Hex("0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"));
    // The first block of AES-256-CBC in the standard's example, then one block of padding.
    const std::vector<uint8_t> key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const std::vector<uint8_t> iv = Hex("000102030405060708090a0b0c0d0e0f");
    const std::vector<uint8_t> plain = Hex("6bc1bee22e409f96e93d7e117393172a");
    // The plain text fills one block exactly, and padding must still add a whole block, hence 16 +
    // 16 = 32 bytes. The size is asserted first because the next check reads 16 bytes from the
    // start.
    const std::vector<uint8_t> cipher = ManagedAes256CbcEncrypt(key, iv, plain);
    ASSERT_EQ(cipher.size(), 32u);
    EXPECT_EQ(std::vector<uint8_t>(cipher.begin(), cipher.begin() + 16), Hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
    EXPECT_EQ(ManagedAes256CbcDecrypt(key, iv, cipher), plain);

    // Two bytes are 16 bits, which take three Base64 digits and one "=" to fill the group of four.
    EXPECT_EQ(ManagedToBase64({'M', 'a'}), "TWE=");
    // White space within the text is skipped, leaving "TWFu". The two refusals below are a length
    // that is not a multiple of four, and a character outside the alphabet in a text of the right
    // length.
    EXPECT_EQ(ManagedFromBase64("TW Fu\n"), (std::vector<uint8_t>{'M', 'a', 'n'}));
    EXPECT_EQ(RaisedClass([] { ManagedFromBase64("TWE"); }), "FormatException");
    EXPECT_EQ(RaisedClass([] { ManagedFromBase64("T*E="); }), "FormatException");
}

TEST_F(SaveCipherTest, RoundTripsAndTheRefusedTexts)
{
    ManagedString* password = CipherText(u"a phrase of the data");
    // The texts cover the empty one, plain ASCII, characters of two and four UTF-8 bytes (the last
    // a surrogate pair in UTF-16), and exactly 16 bytes, where padding adds a block.
    for (std::u16string_view text : {std::u16string_view(u""), std::u16string_view(u"{\"flags\":[true,false]}"),
                                     std::u16string_view(u"\u00e9t\u00e9 \U0001F600"), std::u16string_view(u"0123456789abcdef")})
    {
        ManagedString* stored = SaveCipher::Encrypt(CipherText(text), password);
        EXPECT_EQ(ManagedStringView(SaveCipher::Decrypt(stored, password)), text);
        EXPECT_EQ(ManagedStringView(SaveCipher::Encrypt(CipherText(text), password)), ManagedStringView(stored)) << "no salt, a fixed vector";
    }
    // 16 bytes of padding are six Base64 groups, the last one partly filled: 6 * 4 = 24
    // characters.
    EXPECT_EQ(SaveCipher::Encrypt(CipherText(u""), password)->length, 24) << "the empty text is one block of padding";

    ManagedString* stored = SaveCipher::Encrypt(CipherText(u"{\"a\":1}"), password);
    // A wrong key can by chance decrypt to valid padding. Phrases, text and vector are fixed, so
    // the outcome is the same in each run, but changing one of them could change it.
    EXPECT_EQ(RaisedClass([&] { SaveCipher::Decrypt(stored, CipherText(u"another phrase")); }), "CryptographicException");
    EXPECT_EQ(RaisedClass([&] { SaveCipher::Decrypt(CipherText(u"{\"a\":1}"), password); }), "FormatException")
        << "a plain record is refused";
    EXPECT_EQ(RaisedClass([&] { SaveCipher::Decrypt(nullptr, password); }), "ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { SaveCipher::Encrypt(nullptr, password); }), "ArgumentNullException");

    // The password is a setting of the data: neither the log nor a refusal repeats it.
    {
        // The capture covers a refused and a successful call. Both passwords contain "phrase", so
        // one search finds either.
        LogCapture log;
        const std::string refusal = RaisedBy([&] { SaveCipher::Decrypt(stored, CipherText(u"another phrase")); });
        SaveCipher::Decrypt(SaveCipher::Encrypt(CipherText(u"{}"), password), password);
        EXPECT_EQ(refusal.find("phrase"), std::string::npos) << refusal;
        EXPECT_EQ(log.Text().find("phrase"), std::string::npos) << log.Text();
    }

    EXPECT_FALSE(SaveCipher::SetInitialisationVector(CipherText(u"too short")));
    // This one has the right length of 16 characters, so it is the non-ASCII one that gets it
    // refused.
    EXPECT_FALSE(SaveCipher::SetInitialisationVector(CipherText(u"0123456789abcd\u00e9f")));
    SaveCipher::s_Vector = nullptr;
    EXPECT_EQ(RaisedClass([&] { SaveCipher::Encrypt(CipherText(u"x"), password); }), "InvalidOperationException");
}

namespace
{
using System::IO::MemoryStream;
using System::Security::Cryptography::CryptoStream;
using System::Security::Cryptography::Rfc2898DeriveBytes;
using System::Security::Cryptography::RijndaelManaged;
using System::Security::Cryptography::RijndaelTransform;

ManagedArray* Bytes(const std::vector<uint8_t>& bytes)
{
    ManagedArray* array = NewManagedArray(&ManagedCore::g_Byte, int32_t(bytes.size()));
    // The data pointer of an empty vector may be null, which memcpy must not be given even for
    // zero bytes.
    if (!bytes.empty())
        std::memcpy(array->Elements(), bytes.data(), bytes.size());
    return array;
}

std::vector<uint8_t> Vector(ManagedArray* array)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(array->Elements());
    return std::vector<uint8_t>(bytes, bytes + array->length);
}

// Only allocates: no constructor runs, so callers must call Ctor before using the object.
template<class T>
T* New()
{
    return static_cast<T*>(AllocateManagedObject(&T::s_ManagedClass));
}

// Without an array the stream grows as it is written; over an array it keeps that array's length.
MemoryStream* NewMemory(ManagedArray* over = nullptr)
{
    MemoryStream* memory = New<MemoryStream>();
    if (over != nullptr)
        memory->Ctor(over);
    else
        memory->Ctor();
    return memory;
}
}

TEST(ManagedCryptography, KeyDerivationEncodersAndMemoryStreams)
{
    Rfc2898DeriveBytes* whole = New<Rfc2898DeriveBytes>();
    whole->Ctor(CipherText(u"pass phrase"), nullptr, 100);
    // SHA-1 gives 20 bytes a block, so the first 16 leave 4 over. The second call must start with
    // those 4 and take 12 from the next block, or the joined halves differ from the whole.
    Rfc2898DeriveBytes* halves = New<Rfc2898DeriveBytes>();
    halves->Ctor(CipherText(u"pass phrase"), nullptr, 100);
    std::vector<uint8_t> joined = Vector(halves->GetBytes(16));
    const std::vector<uint8_t> second = Vector(halves->GetBytes(16));
    joined.insert(joined.end(), second.begin(), second.end());
    EXPECT_EQ(Vector(whole->GetBytes(32)), joined) << "one output, however it is taken";
    EXPECT_EQ(joined, ManagedPbkdf2Sha1("pass phrase", {}, 100, 32)) << "PBKDF2-HMAC-SHA1 without salt";
    EXPECT_EQ(ManagedStringView(whole->get_HashName()), u"SHA1");

    System::Text::Encoding* ascii = System::Text::Encoding::get_ASCII();
    EXPECT_EQ(Vector(ascii->GetBytes(CipherText(u"A\u00e9z"))), (std::vector<uint8_t>{'A', '?', 'z'}));
    // Each byte outside ASCII becomes one "?", so the length stays 3.
    EXPECT_EQ(ManagedStringView(ascii->GetString(Bytes({'o', 0xC3, 'k'}), 0, 3)), u"o?k");
    System::Text::Encoding* utf8 = System::Text::Encoding::get_UTF8();
    EXPECT_EQ(Vector(utf8->GetBytes(CipherText(u"\u00e9"))), (std::vector<uint8_t>{0xC3, 0xA9})) << "no byte-order mark";
    EXPECT_EQ(ManagedStringView(utf8->GetString(Bytes({'x', 0xC3, 0xA9, 'y'}), 1, 2)), u"\u00e9");
    EXPECT_EQ(RaisedClass([&] { utf8->GetString(Bytes({1, 2}), 1, 2); }), "ArgumentOutOfRangeException");

    MemoryStream* grown = NewMemory();
    std::vector<uint8_t> big(700);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 7);
    grown->Write(Bytes(big), 0, 300);
    // Byte 300 of the pattern is 300 * 7 mod 256 = 52 while byte 0 is 0, so a write that ignored
    // its source offset would show.
    grown->Write(Bytes(big), 300, 400);
    EXPECT_EQ(Vector(grown->ToArray()), big);
    // Counted from the end: 700 - 10 = 690, which leaves 10 bytes for the reads below.
    EXPECT_EQ(grown->Seek(-10, 2), 690);
    ManagedArray* tail = Bytes(std::vector<uint8_t>(20));
    EXPECT_EQ(grown->Read(tail, 0, 20), 10) << "what is left";
    EXPECT_EQ(grown->Read(tail, 0, 20), 0) << "then the end";
    MemoryStream* fixed = NewMemory(Bytes({1, 2, 3}));
    // The first write fits and moves to position 2; the second would need 4 bytes of 3 and is
    // refused without writing any, as the last check shows. That check also pins that ToArray
    // still works after Dispose, when Read does not.
    EXPECT_EQ(RaisedClass([&] { fixed->Write(Bytes({9, 9}), 0, 2); fixed->Write(Bytes({9, 9}), 0, 2); }), "NotSupportedException")
        << "a stream over an array does not grow";
    fixed->Dispose();
    EXPECT_EQ(RaisedClass([&] { fixed->Read(tail, 0, 1); }), "ObjectDisposedException");
    EXPECT_EQ(Vector(fixed->ToArray()), (std::vector<uint8_t>{9, 9, 3}));
}

TEST(ManagedCryptography, TheCipherStreamReadsInChunksAndTheTextIsWholeOnlyForAReaderThatReadsToTheEnd)
{
    const std::vector<uint8_t> key(32, 0x42);
    const std::vector<uint8_t> iv(16, 0x24);
    std::vector<uint8_t> plain(3 * CryptoStream::kReadChunk + 100);
    // The period of 251 shares no factor with the 16-byte block, so neighbouring blocks differ and
    // a lost or repeated one is noticed.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i % 251);
    RijndaelManaged* cipher = New<RijndaelManaged>();
    cipher->Ctor();
    EXPECT_EQ(RaisedClass([&] { cipher->set_Mode(2); }), "CryptographicException") << "only CBC";

    MemoryStream* written = NewMemory();
    CryptoStream* writer = New<CryptoStream>();
    writer->Ctor(written, cipher->CreateEncryptor(Bytes(key), Bytes(iv)), 1);
    // 333 is 20 blocks and 13 bytes, so the stream has to carry an unfinished block from one write
    // to the next.
    for (size_t at = 0; at < plain.size(); at += 333) // writes of any size
        writer->Write(Bytes(plain), int32_t(at), int32_t(std::min<size_t>(333, plain.size() - at)));
    // Writes the last block with its padding, so it must come before the written bytes are
    // compared, and may be called once only.
    writer->FlushFinalBlock();
    EXPECT_EQ(RaisedClass([&] { writer->FlushFinalBlock(); }), "NotSupportedException");
    EXPECT_EQ(Vector(written->ToArray()), ManagedAes256CbcEncrypt(key, iv, plain)) << "the same bytes as one whole encryption";

    CryptoStream* reader = New<CryptoStream>();
    reader->Ctor(NewMemory(written->ToArray()), cipher->CreateDecryptor(Bytes(key), Bytes(iv)), 0);
    // The 32 spare bytes keep the count asked for above zero until the end; a read of zero bytes
    // would look like the end of the stream.
    ManagedArray* buffer = Bytes(std::vector<uint8_t>(plain.size() + 32));
    const int32_t first = reader->Read(buffer, 0, buffer->length);
    EXPECT_GT(first, 0);
    EXPECT_LE(first, CryptoStream::kReadChunk) << "a read delivers less than asked before the end";
    int32_t total = first;
    for (int32_t got; (got = reader->Read(buffer, total, buffer->length - total)) != 0;)
        total += got;
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(buffer->Elements()), static_cast<uint8_t*>(buffer->Elements()) + total), plain);
}

TEST_F(SaveCipherTest, ARecordLongerThanOneReadComesBackWholeInTheStoredFormOfTheDirectCipher)
{
    // Each pass adds 13 characters but 14 UTF-8 bytes, so the two-byte character drifts against
    // the blocks: in the fourth pass it takes bytes 63 and 64, across a block border. Decoding
    // piece by piece would break it.
    std::u16string record = u"{\"flags\":[";
    while (record.size() < size_t(5 * System::Security::Cryptography::CryptoStream::kReadChunk))
        record += u"true,false,\u00e9,";
    record += u"true]}";
    ManagedString* password = CipherText(u"a phrase of the data");
    ManagedString* stored = SaveCipher::Encrypt(CipherText(record), password);
    EXPECT_EQ(ManagedStringView(SaveCipher::Decrypt(stored, password)), record) << "not cut after the first read";

    // The stored form stays what earlier versions wrote: Base64 of AES-256-CBC over the UTF-8
    // bytes, under the derived key and the vector's ASCII bytes.
    const std::string utf8 = ManagedStringToUtf8(CipherText(record));
    // Computed without SaveCipher: a round trip alone would still pass if its iteration count,
    // salt or key length changed, while this comparison fails.
    const std::vector<uint8_t> direct = ManagedAes256CbcEncrypt(ManagedPbkdf2Sha1("a phrase of the data", {}, 100, 32),
                                                                Vector(SaveCipher::s_Vector), std::vector<uint8_t>(utf8.begin(), utf8.end()));
    EXPECT_EQ(ManagedStringToUtf8(stored), ManagedToBase64(direct));
}
