#include "Runtime/Interfaces/TLSInterface.h"
#include "Modules/TLS/TlsObjects.h"
#include "Modules/TLS/Tests/TlsTestSupport.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{
TlsErrorState FreshErrors()
{
    return Tls().CreateErrorState();
}

size_t ReadNothing(void*, uint8_t*, size_t, TlsErrorState* state)
{
    Tls().RaiseError(state, TlsErrorCode_WouldBlock);
    return 0;
}

size_t WriteNothing(void*, const uint8_t*, size_t, TlsErrorState* state)
{
    Tls().RaiseError(state, TlsErrorCode_WouldBlock);
    return 0;
}

const TlsContextCallbacks kIdleCallbacks = {&ReadNothing, &WriteNothing, nullptr};

TEST(TlsTable, HoldsTwoValuesAndItsFunctionsInOrder)
{
    const TlsInterface* table = GetTlsInterface();
    ASSERT_EQ(table, GetTlsInterface());
    EXPECT_EQ(table->InvalidHandle, 1u);
    EXPECT_EQ(table->DefaultProtocolRange.min, 0u);
    EXPECT_EQ(table->DefaultProtocolRange.max, 2u);
    const void* const* slots = reinterpret_cast<const void* const*>(reinterpret_cast<const uint8_t*>(table) + 16);
    for (int i = 0; i < 31; ++i)
        EXPECT_NE(slots[i], nullptr) << i;
    EXPECT_EQ(reinterpret_cast<const void*>(table->CreateErrorState), slots[0]);
    EXPECT_EQ(reinterpret_cast<const void*>(table->GenerateRandomBytes), slots[30]);
}

TEST(TlsErrorRecord, FirstErrorIsKeptAndRaiseIgnoresTheMagic)
{
    TlsErrorState state = FreshErrors();
    EXPECT_EQ(state.magic, TlsErrorStateMagic);
    EXPECT_EQ(state.code, 0u);
    EXPECT_EQ(state.reserved, 0u);
    state.reserved = 99;
    Tls().RaiseError(&state, TlsErrorCode_InvalidFormat);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidFormat));
    EXPECT_EQ(state.reserved, 0u);
    Tls().RaiseError(&state, TlsErrorCode_InternalError);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidFormat));
    Tls().RaiseError(nullptr, TlsErrorCode_InternalError);

    TlsErrorState wrongMagic = {0x1234, 0, 0};
    Tls().RaiseError(&wrongMagic, TlsErrorCode_BufferOverflow);
    EXPECT_EQ(wrongMagic.code, uint32_t(TlsErrorCode_BufferOverflow));
}

TEST(TlsErrorRecord, UnusableRecordsMakeEveryOperationANoOp)
{
    const std::string pem = GetTlsTestFiles().Text("server.pem");
    const std::vector<uint8_t> der = GetTlsTestFiles().Bytes("server.der");
    TlsErrorState raised = FreshErrors();
    Tls().RaiseError(&raised, TlsErrorCode_InvalidState);
    TlsErrorState wrongMagic = {0x6CBFAC6, 0, 0};
    for (TlsErrorState* state : {static_cast<TlsErrorState*>(nullptr), &raised, &wrongMagic})
    {
        const TlsErrorState before = state != nullptr ? *state : TlsErrorState{};
        TlsKey key;
        EXPECT_EQ(Tls().GetKeyRef(&key, state), TlsInvalidHandle);
        EXPECT_EQ(Tls().ParseKeyDer(der.data(), der.size(), nullptr, 0, state), nullptr);
        EXPECT_EQ(Tls().ParseKeyPem(pem.c_str(), pem.size(), nullptr, 0, state), nullptr);
        EXPECT_EQ(Tls().CreateCertificateList(state), nullptr);
        TlsCertificateList list;
        mbedtls_x509_crt_init(&list.chain);
        EXPECT_EQ(Tls().GetCertificateListRef(&list, state), TlsInvalidHandle);
        Tls().AppendCertificateDer(&list, der.data(), der.size(), state);
        EXPECT_EQ(Tls().AppendCertificatePem(&list, pem.c_str(), pem.size(), state), 0u);
        EXPECT_EQ(list.chain.raw.len, 0u);
        const TlsCertificateListRef ref = tls::RefOf(&list.chain);
        EXPECT_EQ(Tls().GetCertificate(ref, 0, state), TlsInvalidHandle);
        EXPECT_EQ(Tls().ExportCertificateDer(ref, nullptr, 0, state), 0u);
        EXPECT_EQ(Tls().VerifyWithExplicitCa(ref, ref, "", 0, nullptr, nullptr, state), TlsVerifyResult_FatalError);
        EXPECT_EQ(Tls().VerifyWithDefaultCa(ref, "", 0, nullptr, nullptr, state), TlsVerifyResult_FatalError);
        EXPECT_EQ(Tls().CreateClientContext({0, 2}, &kIdleCallbacks, "a", 1, state), nullptr);
        EXPECT_EQ(Tls().ProcessHandshake(nullptr, state), TlsVerifyResult_FatalError);
        uint8_t buffer[8] = {};
        Tls().GenerateRandomBytes(buffer, sizeof(buffer), state);
        EXPECT_EQ(std::string(8, '\0'), std::string(reinterpret_cast<char*>(buffer), 8));
        EXPECT_EQ(Tls().Read(nullptr, buffer, 8, state), 0u);
        mbedtls_x509_crt_free(&list.chain);
        if (state != nullptr)
        {
            EXPECT_EQ(state->magic, before.magic);
            EXPECT_EQ(state->code, before.code);
            EXPECT_EQ(state->reserved, before.reserved);
        }
    }
}

struct KeyCase
{
    const char* file;
    bool pem;
    const char* password;
    bool defaultPasswordSet;
    uint32_t expected;
};

TEST(TlsKeys, ParseDerAndPemWithAndWithoutPasswords)
{
    const TlsTestFiles& files = GetTlsTestFiles();
    const std::string right = files.password;
    const KeyCase cases[] = {
        {"server-key.der", false, nullptr, false, TlsErrorCode_Success},
        {"server.key", true, nullptr, false, TlsErrorCode_Success},
        {"server-encrypted.der", false, right.c_str(), false, TlsErrorCode_Success},
        {"server-encrypted.key", true, right.c_str(), false, TlsErrorCode_Success},
        {"server-encrypted.key", true, "not the password", false, TlsErrorCode_InvalidPassword},
        {"server-encrypted.der", false, "not the password", true, TlsErrorCode_InvalidPassword},
        // No password: the data's default one, with its terminating zero counted.
        {"server-encrypted.key", true, nullptr, true, TlsErrorCode_Success},
        {"server-encrypted.der", false, "", true, TlsErrorCode_Success},
        // Without the setting a key that needs a password fails as one.
        {"server-encrypted.key", true, nullptr, false, TlsErrorCode_InvalidPassword},
        {"server-encrypted.der", false, nullptr, false, TlsErrorCode_InvalidPassword},
        // AES under PBKDF2 (the library's own parser reads only the DES schemes of PBES2).
        {"server-encrypted-aes.der", false, right.c_str(), false, TlsErrorCode_Success},
        {"server-encrypted-aes128.key", true, right.c_str(), false, TlsErrorCode_Success},
        {"server-encrypted-aes.der", false, "not the password", false, TlsErrorCode_InvalidPassword},
        {"server-encrypted-aes128.key", true, nullptr, true, TlsErrorCode_Success},
        {"server-encrypted-aes.der", false, nullptr, false, TlsErrorCode_InvalidPassword},
        // A scheme nothing here reads is no password fault, whatever the password.
        {"server-encrypted-scrypt.der", false, right.c_str(), false, TlsErrorCode_InvalidFormat},
        {"server-encrypted-scrypt.der", false, "not the password", false, TlsErrorCode_InvalidFormat},
        {"ca.pem", true, nullptr, false, TlsErrorCode_InvalidFormat},
        {"server.der", false, nullptr, true, TlsErrorCode_InvalidFormat},
    };
    for (const KeyCase& c : cases)
    {
        ScopedBootOption option(kTlsDefaultKeyPasswordOption, c.defaultPasswordSet ? right.c_str() : "");
        const std::string bytes = files.Text(c.file);
        LogCapture log;
        TlsErrorState state = FreshErrors();
        const size_t passwordLength = c.password != nullptr ? strlen(c.password) : 0;
        TlsKey* key = c.pem ? Tls().ParseKeyPem(bytes.c_str(), bytes.size(), c.password, passwordLength, &state)
                            : Tls().ParseKeyDer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), c.password,
                                                passwordLength, &state);
        SCOPED_TRACE(std::string(c.file) + " password " + (c.password ? c.password : "(null)") +
                     (c.defaultPasswordSet ? " with the setting" : " without the setting"));
        EXPECT_EQ(state.code, c.expected);
        EXPECT_EQ(key != nullptr, c.expected == TlsErrorCode_Success);
        const bool unreadable = std::string(c.file).find("scrypt") != std::string::npos;
        EXPECT_EQ(log.Text().find("unsupported key encryption") != std::string::npos, unreadable) << log.Text();
        if (c.expected != TlsErrorCode_Success)
        {
            EXPECT_LT(int64_t(state.reserved), 0) << "the library's code travels in reserved";
        }
        if (key != nullptr)
        {
            EXPECT_EQ(Tls().GetKeyRef(key, &state), tls::RefOf(key));
            EXPECT_TRUE(mbedtls_pk_can_do(&key->pk, MBEDTLS_PK_ECKEY));
        }
        Tls().FreeKey(key);
    }
}

// A wrong password leaves valid block padding about once in 256 tries, and what it decrypts is no
// key: that too must read as a wrong password, not as a malformed file.
TEST(TlsKeys, EveryWrongPasswordReadsAsOne)
{
    const TlsTestFiles& files = GetTlsTestFiles();
    ScopedBootOption option(kTlsDefaultKeyPasswordOption, "");
    for (const char* file : {"server-encrypted-fast.der", "server-encrypted-aes-fast.der"})
    {
        SCOPED_TRACE(file);
        const std::string bytes = files.Text(file);
        const uint8_t* der = reinterpret_cast<const uint8_t*>(bytes.data());
        TlsErrorState state = FreshErrors();
        TlsKey* key = Tls().ParseKeyDer(der, bytes.size(), files.password.c_str(), files.password.size(), &state);
        EXPECT_NE(key, nullptr);
        Tls().FreeKey(key);
        int wrongAsFormat = 0;
        for (int i = 0; i < 3000; ++i)
        {
            const std::string wrong = "wrong-" + std::to_string(i);
            state = FreshErrors();
            key = Tls().ParseKeyDer(der, bytes.size(), wrong.c_str(), wrong.size(), &state);
            EXPECT_EQ(key, nullptr);
            Tls().FreeKey(key);
            wrongAsFormat += state.code != uint32_t(TlsErrorCode_InvalidPassword);
        }
        EXPECT_EQ(wrongAsFormat, 0);
    }
}

TEST(TlsKeys, GarbageAndEmptyInputs)
{
    const uint8_t garbage[] = {0x30, 0x03, 0x02, 0x01, 0x05, 0xFF};
    TlsErrorState state = FreshErrors();
    EXPECT_EQ(Tls().ParseKeyDer(garbage, sizeof(garbage), "x", 1, &state), nullptr);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidFormat));
    state = FreshErrors();
    EXPECT_EQ(Tls().ParseKeyDer(garbage, 0, nullptr, 0, &state), nullptr);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));
    state = FreshErrors();
    EXPECT_EQ(Tls().ParseKeyPem("no armour here", 14, nullptr, 0, &state), nullptr);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidFormat));
    state = FreshErrors();
    EXPECT_EQ(Tls().GetKeyRef(nullptr, &state), TlsInvalidHandle);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));
    Tls().FreeKey(nullptr);
}

TEST(TlsKeys, AMalformedDefaultPasswordSettingIsReportedAndNotUsed)
{
    const TlsTestFiles& files = GetTlsTestFiles();
    ScopedBootOption option(kTlsDefaultKeyPasswordOption, "3F2A9C4E-8B1D-4E6F-A0C7-5D9E1B2F4A68");
    const std::string text = files.Text("server-encrypted.key");
    LogCapture log;
    TlsErrorState state = FreshErrors();
    EXPECT_EQ(Tls().ParseKeyPem(text.c_str(), text.size(), nullptr, 0, &state), nullptr);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidPassword));
    EXPECT_NE(log.Text().find("is not a GUID text"), std::string::npos) << log.Text();
}

struct PemCase
{
    std::string text;
    uint32_t expected;
    size_t derLength;
};

TEST(TlsPem, ArmourAndBase64EdgeCases)
{
    const std::string zero("-----BEGIN X-----\nAAAA\n\0-----END X-----\n", 40);
    const PemCase cases[] = {
        {"-----BEGIN X-----\nAAEC\n-----END X-----\n", 0, 3},
        {"junk before -----BEGIN X-----\r\n\tAAECAw==\n-----END X-----", 0, 4},
        // The body runs up to the end marker, line break included.
        {"-----BEGIN X-----\nA-----END X-----\n", TlsErrorCode_InvalidArgument, 0},
        {"-----BEGIN X-----\nAAE-----END X-----\n", TlsErrorCode_InvalidArgument, 0},
        {"-----BEGIN X-----\nAA\n-----END X-----\n", TlsErrorCode_InvalidArgument, 0},
        {"-----BEGIN X-----\nAA*A\n-----END X-----\n", TlsErrorCode_InvalidFormat, 0},
        // Header lines are not recognised: they are decoded as body and fail.
        {"-----BEGIN X-----\nProc-Type: 4,ENCRYPTED\n\nAAAA\n-----END X-----\n", TlsErrorCode_InvalidFormat, 0},
        {"-----BEGIN X-----\n-----END X-----\n", TlsErrorCode_InvalidFormat, 0},
        {"-----BEGIN X-----\nAAAA\n", TlsErrorCode_InvalidFormat, 0},
        {"AAAA\n-----END X-----\n", TlsErrorCode_InvalidFormat, 0},
        // A zero byte ends the search for the end marker.
        {zero, TlsErrorCode_InvalidFormat, 0},
    };
    for (const PemCase& c : cases)
    {
        uint8_t out[64];
        TlsErrorState state = FreshErrors();
        EXPECT_EQ(tls::PemToDer(out, sizeof(out), c.text.data(), c.text.size(), &state), c.derLength) << c.text;
        EXPECT_EQ(state.code, c.expected) << c.text;
    }
    uint8_t small[2];
    TlsErrorState state = FreshErrors();
    EXPECT_EQ(tls::DecodeBase64(small, sizeof(small), "AAECAw==", 8, &state), 0u);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_BufferOverflow));
    EXPECT_EQ(int64_t(state.reserved), -0x2A);
    state = FreshErrors();
    uint8_t out[8];
    // The body ends at its first zero byte.
    EXPECT_EQ(tls::DecodeBase64(out, sizeof(out), "AAEC\0AAAA", 9, &state), 3u);
    EXPECT_EQ(state.code, 0u);
}

TEST(TlsCertificateLists, AppendDerAndPemAndWalkByIndex)
{
    const TlsTestFiles& files = GetTlsTestFiles();
    const std::vector<uint8_t> der = files.Bytes("server.der");
    const std::string two = files.Text("ca.pem") + "\n" + files.Text("client.pem");
    TlsErrorState state = FreshErrors();
    TlsCertificateList* list = Tls().CreateCertificateList(&state);
    const TlsCertificateListRef ref = Tls().GetCertificateListRef(list, &state);
    EXPECT_EQ(Tls().GetCertificate(ref, 0, &state), TlsInvalidHandle) << "an empty list has no certificate";
    Tls().AppendCertificateDer(list, der.data(), der.size(), &state);
    EXPECT_EQ(Tls().AppendCertificatePem(list, two.c_str(), two.size(), &state), 2u);
    Tls().AppendCertificate(list, Tls().GetCertificate(ref, 0, &state), &state);
    ASSERT_EQ(state.code, 0u);
    EXPECT_EQ(tls::CountCertificates(ref), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(Tls().GetCertificate(ref, i, &state), TlsInvalidHandle) << i;
    EXPECT_EQ(Tls().GetCertificate(ref, 4, &state), TlsInvalidHandle);
    EXPECT_EQ(Tls().GetCertificate(ref, 400, &state), TlsInvalidHandle);
    EXPECT_EQ(state.code, 0u) << "an index past the end raises nothing";

    const TlsCertificateRef last = Tls().GetCertificate(ref, 3, &state);
    EXPECT_EQ(Tls().ExportCertificateDer(last, nullptr, 0, &state), der.size());
    std::vector<uint8_t> exported(der.size());
    EXPECT_EQ(Tls().ExportCertificateDer(last, exported.data(), exported.size(), &state), der.size());
    EXPECT_EQ(exported, der) << "the appended copy of the first";
    EXPECT_EQ(Tls().ExportCertificateDer(last, exported.data(), exported.size() - 1, &state), 0u);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_BufferOverflow));
    state = FreshErrors();
    EXPECT_EQ(Tls().ExportCertificateDer(TlsInvalidHandle, exported.data(), exported.size(), &state), 0u);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));
    state = FreshErrors();
    EXPECT_EQ(Tls().GetCertificate(TlsInvalidHandle, 0, &state), TlsInvalidHandle);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));
    Tls().FreeCertificateList(list);
    Tls().FreeCertificateList(nullptr);
}

TEST(TlsCertificateLists, PemTextsThatHoldNoCertificate)
{
    const std::string good = GetTlsTestFiles().Text("ca.pem");
    std::string damaged = GetTlsTestFiles().Text("client.pem");
    damaged[damaged.find('\n') + 10] = '*';
    struct Case
    {
        std::string text;
        size_t appended;
        uint32_t expected;
    };
    const Case cases[] = {
        {" \n\r\n\t  \n", 0, TlsErrorCode_Success},
        {"nothing armoured here", 0, TlsErrorCode_InvalidFormat},
        {good + damaged, 1, TlsErrorCode_InvalidFormat},
        {damaged + good, 1, TlsErrorCode_InvalidFormat},
        {damaged, 0, TlsErrorCode_InvalidFormat},
    };
    for (const Case& c : cases)
    {
        TlsErrorState state = FreshErrors();
        TlsCertificateList* list = Tls().CreateCertificateList(&state);
        EXPECT_EQ(Tls().AppendCertificatePem(list, c.text.c_str(), c.text.size(), &state), c.appended) << c.text;
        EXPECT_EQ(state.code, c.expected) << c.text;
        EXPECT_EQ(tls::CountCertificates(tls::RefOf(&list->chain)), c.appended);
        Tls().FreeCertificateList(list);
    }
    TlsErrorState state = FreshErrors();
    EXPECT_EQ(Tls().AppendCertificatePem(nullptr, good.c_str(), good.size(), &state), 0u);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));
    state = FreshErrors();
    TlsCertificateList* list = Tls().CreateCertificateList(&state);
    EXPECT_EQ(Tls().AppendCertificatePem(list, good.c_str(), 0, &state), 0u);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));
    state = FreshErrors();
    Tls().AppendCertificateDer(list, reinterpret_cast<const uint8_t*>("\x30\x01\x00"), 3, &state);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidFormat));
    EXPECT_LT(int64_t(state.reserved), 0);
    Tls().FreeCertificateList(list);

    state = FreshErrors();
    EXPECT_EQ(tls::ParseCertificateListDer(reinterpret_cast<const uint8_t*>("\x30\x01\x00"), 3, &state), nullptr);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidFormat));
    const std::vector<uint8_t> der = GetTlsTestFiles().Bytes("server.der");
    state = FreshErrors();
    TlsCertificateList* parsed = tls::ParseCertificateListDer(der.data(), der.size(), &state);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(tls::CountCertificates(tls::GetCertificateListRef(parsed, &state)), 1u);
    tls::FreeCertificateList(parsed);
}

struct RecordingVerifier
{
    TlsVerifyResult answer = 0;
    bool raise = false;
    std::vector<TlsVerifyResult> seen;

    static TlsVerifyResult Answer(void* userData, TlsCertificateRef, TlsVerifyResult soFar, TlsErrorState* state)
    {
        RecordingVerifier& self = *static_cast<RecordingVerifier*>(userData);
        self.seen.push_back(soFar);
        if (self.raise)
            Tls().RaiseError(state, 0x100002);
        return self.answer;
    }
};

struct Chain
{
    explicit Chain(const char* file) : list(ParseListFile(file)) {}
    ~Chain() { Tls().FreeCertificateList(list); }
    TlsCertificateListRef Ref() const { return tls::RefOf(&list->chain); }
    TlsCertificateList* list;
};

TEST(TlsVerification, ExplicitCaMapsTheLibrarysFlags)
{
    Chain ca("ca.pem");
    Chain other("client.pem");
    struct Case
    {
        const char* file;
        const char* name;
        bool trusted;
        TlsVerifyResult expected;
    };
    const Case cases[] = {
        {"server.pem", "localhost", true, TlsVerifyResult_Success},
        {"server.pem", "", true, TlsVerifyResult_Success},
        {"server.pem", "elsewhere", true, TlsVerifyResult_NameMismatch},
        // An address literal is matched against the IP entries (127.0.0.1 and ::1), never DNS ones.
        {"server.pem", "127.0.0.1", true, TlsVerifyResult_Success},
        {"server.pem", "::1", true, TlsVerifyResult_Success},
        {"server.pem", "127.0.0.2", true, TlsVerifyResult_NameMismatch},
        {"server.pem", "::2", true, TlsVerifyResult_NameMismatch},
        {"other.pem", "127.0.0.1", true, TlsVerifyResult_NameMismatch},
        {"expired.pem", "10.0.0.1", true, TlsVerifyResult_Expired | TlsVerifyResult_NameMismatch},
        {"wrongname.pem", "localhost", true, TlsVerifyResult_NameMismatch},
        {"expired.pem", "localhost", true, TlsVerifyResult_Expired},
        {"server.pem", "localhost", false, TlsVerifyResult_NotTrusted},
        {"weak.pem", "localhost", true, TlsVerifyResult_UnknownError},
    };
    for (const Case& c : cases)
    {
        Chain chain(c.file);
        TlsErrorState state = FreshErrors();
        EXPECT_EQ(Tls().VerifyWithExplicitCa(chain.Ref(), c.trusted ? ca.Ref() : other.Ref(), c.name, strlen(c.name),
                                             nullptr, nullptr, &state),
                  c.expected)
            << c.file << " " << c.name;
        EXPECT_EQ(state.code, 0u) << c.file;
    }
}

TEST(TlsVerification, ExplicitCaCallbackDecidesForEveryCertificate)
{
    Chain ca("ca.pem");
    Chain expired("expired.pem");
    RecordingVerifier everything;
    TlsErrorState state = FreshErrors();
    EXPECT_EQ(Tls().VerifyWithExplicitCa(expired.Ref(), ca.Ref(), "wrong", 5, &RecordingVerifier::Answer, &everything, &state),
              TlsVerifyResult_Success);
    EXPECT_EQ(state.code, 0u);
    ASSERT_EQ(everything.seen.size(), 2u) << "the CA, then the leaf";
    EXPECT_EQ(everything.seen[1], TlsVerifyResult_Expired | TlsVerifyResult_NameMismatch);

    RecordingVerifier fatal;
    fatal.answer = TlsVerifyResult_FatalError;
    state = FreshErrors();
    EXPECT_EQ(Tls().VerifyWithExplicitCa(expired.Ref(), ca.Ref(), "", 0, &RecordingVerifier::Answer, &fatal, &state),
              TlsVerifyResult_FatalError);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_CallbackUnknownError));

    RecordingVerifier raising;
    raising.raise = true;
    state = FreshErrors();
    EXPECT_EQ(Tls().VerifyWithExplicitCa(expired.Ref(), ca.Ref(), "", 0, &RecordingVerifier::Answer, &raising, &state),
              TlsVerifyResult_FatalError);
    EXPECT_EQ(state.code, 0x100002u) << "the callback's own error stays";
    EXPECT_EQ(raising.seen.size(), 1u) << "an error stops the walk";

    state = FreshErrors();
    EXPECT_EQ(Tls().VerifyWithExplicitCa(expired.Ref(), TlsInvalidHandle, "", 0, nullptr, nullptr, &state), TlsVerifyResult_FatalError);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));
}

TEST(TlsVerification, SystemStoreAddsTheAnchorsItsEvaluationFound)
{
    const TlsTestFiles& files = GetTlsTestFiles();
    Chain server("server.pem");
    {
        ScopedEnvironment store("SSL_CERT_FILE", files.Path("ca.pem").c_str());
        struct Case
        {
            const char* file;
            const char* name;
            TlsVerifyResult expected;
        };
        // Expired and wrong-name chains are recoverable for the store: the check goes on and maps them.
        const Case cases[] = {
            {"server.pem", "localhost", TlsVerifyResult_Success},
            {"wrongname.pem", "localhost", TlsVerifyResult_NameMismatch},
            {"expired.pem", "localhost", TlsVerifyResult_Expired},
        };
        for (const Case& c : cases)
        {
            Chain chain(c.file);
            TlsErrorState state = FreshErrors();
            EXPECT_EQ(Tls().VerifyWithDefaultCa(chain.Ref(), c.name, strlen(c.name), nullptr, nullptr, &state), c.expected) << c.file;
            EXPECT_EQ(state.code, 0u) << c.file;
        }
        RecordingVerifier everything;
        TlsErrorState state = FreshErrors();
        Chain expired("expired.pem");
        EXPECT_EQ(Tls().VerifyWithDefaultCa(expired.Ref(), "x", 1, &RecordingVerifier::Answer, &everything, &state), 0u);
        EXPECT_EQ(everything.seen.size(), 2u) << "the store's anchor was added to the chain";

        // A key the policy refuses is a fatal trust failure: the check ends there.
        Chain weak("weak.pem");
        state = FreshErrors();
        EXPECT_EQ(Tls().VerifyWithDefaultCa(weak.Ref(), "localhost", 9, nullptr, nullptr, &state), TlsVerifyResult_FatalError);
        EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InternalError));
        EXPECT_EQ(state.reserved, 0u);
    }
    {
        // A certificate the store holds itself is its own anchor, also when the chain brings it
        // along (a peer sending its root).
        ScopedEnvironment store("SSL_CERT_FILE", files.Path("ca.pem").c_str());
        Chain ca("ca.pem");
        TlsErrorState state = FreshErrors();
        EXPECT_EQ(Tls().VerifyWithDefaultCa(ca.Ref(), "", 0, nullptr, nullptr, &state), TlsVerifyResult_Success);
        Chain withRoot("server.pem");
        const std::string root = files.Text("ca.pem");
        EXPECT_EQ(Tls().AppendCertificatePem(withRoot.list, root.c_str(), root.size(), &state), 1u);
        EXPECT_EQ(Tls().VerifyWithDefaultCa(withRoot.Ref(), "localhost", 9, nullptr, nullptr, &state), TlsVerifyResult_Success);
        EXPECT_EQ(state.code, 0u);
        // A root the store does not hold stays untrusted, even when the chain brings it.
        ScopedEnvironment system("SSL_CERT_FILE", nullptr);
        EXPECT_EQ(Tls().VerifyWithDefaultCa(withRoot.Ref(), "localhost", 9, nullptr, nullptr, &state), TlsVerifyResult_NotTrusted);
        EXPECT_EQ(state.code, 0u);
    }
    {
        // The system bundle does not know the test CA.
        ScopedEnvironment store("SSL_CERT_FILE", nullptr);
        TlsErrorState state = FreshErrors();
        EXPECT_EQ(Tls().VerifyWithDefaultCa(server.Ref(), "localhost", 9, nullptr, nullptr, &state), TlsVerifyResult_NotTrusted);
        EXPECT_EQ(state.code, 0u);
    }
    {
        // A store that cannot be read is an error of the evaluation.
        ScopedEnvironment store("SSL_CERT_FILE", files.Path("missing.pem").c_str());
        LogCapture log;
        TlsErrorState state = FreshErrors();
        EXPECT_EQ(Tls().VerifyWithDefaultCa(server.Ref(), "localhost", 9, nullptr, nullptr, &state), TlsVerifyResult_FatalError);
        EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InternalError));
        EXPECT_NE(log.Text().find("cannot be read"), std::string::npos);
    }
    TlsErrorState state = FreshErrors();
    EXPECT_EQ(Tls().VerifyWithDefaultCa(TlsInvalidHandle, "", 0, nullptr, nullptr, &state), TlsVerifyResult_FatalError);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));
}

TEST(TlsContexts, CreationChecksRangesNamesAndCallbacks)
{
    struct Case
    {
        TlsProtocolRange range;
        const TlsContextCallbacks* callbacks;
        const char* name;
        size_t nameLength;
        uint32_t expected;
        uint64_t reserved;
    };
    const TlsContextCallbacks noRead = {nullptr, &WriteNothing, nullptr};
    const TlsContextCallbacks noWrite = {&ReadNothing, nullptr, nullptr};
    const std::string longName(300, 'a');
    const Case cases[] = {
        {{0, 2}, &kIdleCallbacks, "localhost", 9, 0, 0},
        {{2, 2}, &kIdleCallbacks, "", 0, 0, 0},
        {{2, 1}, &kIdleCallbacks, "localhost", 9, TlsErrorCode_InvalidArgument, 0},
        {{0, 3}, &kIdleCallbacks, "localhost", 9, TlsErrorCode_InvalidArgument, 3},
        {{3, 4}, &kIdleCallbacks, "localhost", 9, TlsErrorCode_InvalidArgument, 3},
        {{0, 2}, &kIdleCallbacks, nullptr, 0, TlsErrorCode_InvalidArgument, 0},
        {{0, 2}, &noRead, "localhost", 9, TlsErrorCode_InvalidArgument, 0},
        {{0, 2}, &noWrite, "localhost", 9, TlsErrorCode_InvalidArgument, 0},
        {{0, 2}, &kIdleCallbacks, longName.c_str(), longName.size(), TlsErrorCode_InternalError, uint64_t(int64_t(-0x7100))},
    };
    for (const Case& c : cases)
    {
        TlsErrorState state = FreshErrors();
        TlsContext* context = Tls().CreateClientContext(c.range, c.callbacks, c.name, c.nameLength, &state);
        EXPECT_EQ(state.code, c.expected) << c.range.min << "-" << c.range.max;
        EXPECT_EQ(state.reserved, c.reserved) << c.range.min << "-" << c.range.max;
        EXPECT_EQ(context != nullptr, c.expected == 0);
        if (context != nullptr)
        {
            EXPECT_EQ(context->lastVerifyResult, TlsVerifyResult_NotDone);
            EXPECT_EQ(context->nameLength, c.nameLength);
        }
        Tls().FreeContext(context);
    }
    Tls().FreeContext(nullptr);
}

TEST(TlsContexts, ConfigurationCallsCheckTheirArguments)
{
    TlsErrorState state = FreshErrors();
    TlsContext* context = Tls().CreateClientContext({0, 2}, &kIdleCallbacks, "localhost", 9, &state);
    ASSERT_NE(context, nullptr);
    const uint32_t suites[] = {0xC02B, 0xC02F};
    Tls().SetSupportedCipherSuites(context, suites, 2, &state);
    ASSERT_EQ(state.code, 0u);
    ASSERT_NE(context->cipherSuites, nullptr);
    EXPECT_EQ(context->cipherSuites[0], 0xC02B);
    EXPECT_EQ(context->cipherSuites[2], 0);
    const uint32_t withInvalid[] = {0xC02B, TlsInvalidCipherSuite};
    Tls().SetSupportedCipherSuites(context, withInvalid, 2, &state);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));
    EXPECT_EQ(context->cipherSuites[1], 0xC02F) << "the previous list stays";
    state = FreshErrors();
    Tls().SetSupportedCipherSuites(context, suites, 0, &state);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));

    state = FreshErrors();
    Tls().SetVerifyCallback(context, [](void*, TlsCertificateListRef, TlsErrorState*) -> TlsVerifyResult { return 0; }, nullptr, &state);
    const TlsVerifyCallback installed = context->verifyCallback;
    Tls().SetVerifyCallback(context, nullptr, nullptr, &state);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));
    EXPECT_EQ(context->verifyCallback, installed) << "a callback once set stays";
    state = FreshErrors();
    Tls().SetCertificateCallback(context, nullptr, nullptr, &state);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));
    state = FreshErrors();
    Tls().SetTraceCallback(nullptr, [](void*, TlsContext*, const char*, size_t) {}, nullptr, &state);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));

    // A client does not authenticate clients.
    Chain ca("ca.pem");
    state = FreshErrors();
    Tls().RequireClientAuthentication(context, ca.Ref(), &state);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));

    // Nothing works before the handshake is over.
    uint8_t buffer[4];
    state = FreshErrors();
    EXPECT_EQ(Tls().Read(context, buffer, sizeof(buffer), &state), 0u);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidState));
    state = FreshErrors();
    EXPECT_EQ(Tls().GetProtocol(context, &state), TlsProtocol_Unknown);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidState));
    state = FreshErrors();
    EXPECT_EQ(Tls().GetCipherSuite(context, &state), TlsInvalidCipherSuite);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidState));
    state = FreshErrors();
    Tls().NotifyClose(context, &state);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidState));
    state = FreshErrors();
    EXPECT_EQ(Tls().Write(context, nullptr, 1, &state), 0u);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));
    // The first step wants the server's answer.
    state = FreshErrors();
    EXPECT_EQ(Tls().ProcessHandshake(context, &state), TlsVerifyResult_FatalError);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_WouldBlock));
    EXPECT_EQ(int64_t(state.reserved), tls::kLibraryWantWrite);
    Tls().FreeContext(context);
}

TEST(TlsContexts, ServerContextsCopyTheirChainAndKey)
{
    TlsErrorState state = FreshErrors();
    TlsContext* context = nullptr;
    {
        TlsTestIdentity server("server.pem", "server.key");
        EXPECT_EQ(Tls().CreateServerContext({0, 2}, &kIdleCallbacks, TlsInvalidHandle, Tls().GetKeyRef(server.key, &state), &state), nullptr);
        EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));
        state = FreshErrors();
        context = Tls().CreateServerContext({0, 2}, &kIdleCallbacks, Tls().GetCertificateListRef(server.chain, &state),
                                            Tls().GetKeyRef(server.key, &state), &state);
        ASSERT_NE(context, nullptr) << state.code;
    }
    EXPECT_EQ(context->name, nullptr);
    EXPECT_EQ(tls::CountCertificates(tls::RefOf(&context->ownChain.chain)), 1u);
    EXPECT_TRUE(mbedtls_pk_can_do(&context->ownKey.pk, MBEDTLS_PK_ECKEY));
    Tls().FreeContext(context);
}

TEST(TlsRandom, DrawsInPiecesOfAtMostOneKibibyte)
{
    TlsSharedContext& shared = GetTlsSharedContext();
    std::vector<uint8_t> bytes(2500, 0);
    TlsErrorState state = FreshErrors();
    const int before = shared.drbg.reseed_counter;
    Tls().GenerateRandomBytes(bytes.data(), bytes.size(), &state);
    EXPECT_EQ(state.code, 0u);
    EXPECT_EQ(shared.drbg.reseed_counter - before, 3) << "1,024, 1,024 and 452";
    size_t zeros = 0;
    for (size_t i = 2000; i < bytes.size(); ++i)
        zeros += bytes[i] == 0;
    EXPECT_LT(zeros, 20u) << "the last piece is filled too";

    const int again = shared.drbg.reseed_counter;
    Tls().GenerateRandomBytes(bytes.data(), 0, &state);
    EXPECT_EQ(shared.drbg.reseed_counter, again);
    EXPECT_EQ(state.code, 0u);
    Tls().GenerateRandomBytes(nullptr, 5, &state);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_InvalidArgument));
}

TEST(TlsRandom, AnUnseededGeneratorGivesNeitherBytesNorContexts)
{
    TlsSharedContext& shared = GetTlsSharedContext();
    const int seeded = shared.seedResult;
    shared.seedResult = MBEDTLS_ERR_CTR_DRBG_ENTROPY_SOURCE_FAILED;
    uint8_t buffer[16] = {};
    TlsErrorState state = FreshErrors();
    Tls().GenerateRandomBytes(buffer, sizeof(buffer), &state);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_EntropySourceFailed));
    state = FreshErrors();
    EXPECT_EQ(Tls().CreateClientContext({0, 2}, &kIdleCallbacks, "a", 1, &state), nullptr);
    EXPECT_EQ(state.code, uint32_t(TlsErrorCode_EntropySourceFailed));
    shared.seedResult = seeded;
}
}
