/*
 * Checks the web request rules that need no network: which header names and values are accepted,
 * how repeated headers are stored, how status codes are classed, how many redirects may be
 * followed and which text belongs to an error code. Most tests walk a table of inputs and expected
 * results, with a fresh helper for each row that needs one, so that no row leans on an earlier
 * one. The redirect tests instead keep one helper through a sequence of calls, because the count
 * it builds up is what they examine. The last test asks for the error texts again through the
 * managed internal call, after registering it.
 */
#include "Modules/ZelkoWebRequest/Public/HeaderHelper.h"
#include "Modules/ZelkoWebRequest/Public/RedirectHelper.h"
#include "Modules/ZelkoWebRequest/Public/StatusHelper.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestError.h"
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace
{
// One header to set on an empty map, with the error expected for it.
struct HeaderCase
{
    const char* name;
    // May be empty: a header without a value is accepted, whereas an empty name is refused.
    const char* value;
    // When a row breaks several rules, the first one checked decides: name characters, then value
    // characters, then the system names.
    ZelkoWebRequestError expected;
};

// Parentheses must balance: "a (b (c) d) e" goes to depth 2 and back to 0, while "a ) b" closes at
// depth 0. Accept-Encoding, Accept-Language and From refuse even balanced ones, unless they stand
// inside a quoted string. "Secret" passes because the reserved prefix is "Sec-" with its hyphen.
// The literal "B\xC3\xA4" "d" is split because a hex escape takes in all hex digits after it, so
// the "d" would otherwise become part of the escape.
const HeaderCase kHeaderCases[] = {
    {"User-Agent", "Zelko (tilt; roll)", kWebErrorOK},
    {"Accept-Encoding", "gzip (fast)", kWebErrorHeaderValueContainsInvalidCharacters},
    {"accept-language", "de (Deutsch)", kWebErrorHeaderValueContainsInvalidCharacters},
    {"From", "a@b.c (me)", kWebErrorHeaderValueContainsInvalidCharacters},
    {"Accept-Encoding", "gzip", kWebErrorOK},
    {"X-Comment", "a (b (c) d) e", kWebErrorOK},
    {"X-Comment", "a ) b", kWebErrorHeaderValueContainsInvalidCharacters},
    {"Accept-Encoding", "a ) b", kWebErrorHeaderValueContainsInvalidCharacters},
    {"X-Comment", "a (b", kWebErrorHeaderValueContainsInvalidCharacters},
    {"X-Quoted", "\"say \\\"hi\\\"\"", kWebErrorOK},
    {"X-Quoted", "\"(not a comment\"", kWebErrorOK},
    {"Accept-Encoding", "\"(quoted)\"", kWebErrorOK},
    {"X-Quoted", "back\\slash", kWebErrorHeaderValueContainsInvalidCharacters},
    {"X-Quoted", "\"open", kWebErrorHeaderValueContainsInvalidCharacters},
    {"X-Fold", "first\r\n second", kWebErrorOK},
    {"X-Fold", "first\r\n\tsecond", kWebErrorOK},
    {"X-Fold", "first\r\nsecond", kWebErrorHeaderValueContainsInvalidCharacters},
    {"X-Fold", "ends in\r", kWebErrorHeaderValueContainsInvalidCharacters},
    {"X-Fold", "ends in\r\n", kWebErrorHeaderValueContainsInvalidCharacters},
    {"X-Fold", "bare\nline", kWebErrorHeaderValueContainsInvalidCharacters},
    {"X-Tab", "a\tb", kWebErrorHeaderValueContainsInvalidCharacters},
    {"X-High", "caf\xC3\xA9", kWebErrorHeaderValueContainsInvalidCharacters},
    {"X-High", "\"caf\xC3\xA9\"", kWebErrorHeaderValueContainsInvalidCharacters},
    {"X-Delete", "a\x7F", kWebErrorHeaderValueContainsInvalidCharacters},
    {"X-Empty", "", kWebErrorOK},
    {"", "value", kWebErrorHeaderNameContainsInvalidCharacters},
    {"Bad:Name", "value", kWebErrorHeaderNameContainsInvalidCharacters},
    {"Bad Name", "value", kWebErrorHeaderNameContainsInvalidCharacters},
    {"Bad\tName", "value", kWebErrorHeaderNameContainsInvalidCharacters},
    {"Bad\x7F" "Name", "value", kWebErrorHeaderNameContainsInvalidCharacters},
    {"B\xC3\xA4" "d", "value", kWebErrorHeaderNameContainsInvalidCharacters},
    {"Bad(Name)", "value", kWebErrorHeaderNameContainsInvalidCharacters},
    {"Bad/Name", "value", kWebErrorHeaderNameContainsInvalidCharacters},
    {"Bad{Name}", "value", kWebErrorHeaderNameContainsInvalidCharacters},
    // The name is checked before the value.
    {"Bad Name", "a\tb", kWebErrorHeaderNameContainsInvalidCharacters},
    {"Sec-Fetch-Mode", "cors", kWebErrorCannotOverrideSystemHeaders},
    {"SEC-anything", "x", kWebErrorCannotOverrideSystemHeaders},
    {"Proxy-Authorization", "x", kWebErrorCannotOverrideSystemHeaders},
    {"pRoXy-x", "x", kWebErrorCannotOverrideSystemHeaders},
    {"Secret", "x", kWebErrorOK},
    // The value is checked before the system names.
    {"Host", "a\tb", kWebErrorHeaderValueContainsInvalidCharacters},
    {"Host", "example.org", kWebErrorCannotOverrideSystemHeaders},
    // HTTP names carry no letter case: the lower-case forms are the same headers.
    {"host", "example.org", kWebErrorCannotOverrideSystemHeaders},
    {"Content-Length", "5", kWebErrorCannotOverrideSystemHeaders},
    {"content-length", "5", kWebErrorCannotOverrideSystemHeaders},
    {"TRANSFER-ENCODING", "chunked", kWebErrorCannotOverrideSystemHeaders},
    {"x-zelko-version", "1", kWebErrorCannotOverrideSystemHeaders},
    {"Accept-Charset", "utf-8", kWebErrorCannotOverrideSystemHeaders},
    {"Access-Control-Request-Headers", "a", kWebErrorCannotOverrideSystemHeaders},
    {"Access-Control-Request-Method", "GET", kWebErrorCannotOverrideSystemHeaders},
    {"Connection", "close", kWebErrorCannotOverrideSystemHeaders},
    {"Date", "today", kWebErrorCannotOverrideSystemHeaders},
    {"dnt", "1", kWebErrorCannotOverrideSystemHeaders},
    {"Expect", "100-continue", kWebErrorCannotOverrideSystemHeaders},
    {"Keep-Alive", "5", kWebErrorCannotOverrideSystemHeaders},
    {"Origin", "o", kWebErrorCannotOverrideSystemHeaders},
    {"Referer", "r", kWebErrorCannotOverrideSystemHeaders},
    {"te", "trailers", kWebErrorCannotOverrideSystemHeaders},
    {"Trailer", "t", kWebErrorCannotOverrideSystemHeaders},
    {"Upgrade", "u", kWebErrorCannotOverrideSystemHeaders},
    {"Via", "v", kWebErrorCannotOverrideSystemHeaders},
    {"Content-Type", "text/plain", kWebErrorOK},
};

TEST(RequestHeaders, SetRequestHeaderValidatesNameValueAndSystemNames)
{
    for (const HeaderCase& c : kHeaderCases)
    {
        // A new map for each row, so that the size checked below can be just 0 or 1.
        HeaderHelper headers;
        // A failed EXPECT does not end the loop: the message names the row and the remaining rows
        // still run.
        EXPECT_EQ(SetRequestHeader(headers, c.name, c.value, true), c.expected) << "\"" << c.name << "\": \"" << c.value << "\"";
        // A refused header leaves the map as it was.
        EXPECT_EQ(headers.size(), c.expected == kWebErrorOK ? 1u : 0u) << c.name;
    }
}

// The third call finds the pair of the first although the case differs. It replaces the value and
// leaves the stored name and its place alone, so three calls make two pairs.
TEST(RequestHeaders, SetKeepsTheFirstLetterCaseAndOrderOfFirstInsertion)
{
    HeaderHelper headers;
    EXPECT_EQ(SetRequestHeader(headers, "X-First", "1", true), kWebErrorOK);
    EXPECT_EQ(SetRequestHeader(headers, "X-Second", "2", true), kWebErrorOK);
    EXPECT_EQ(SetRequestHeader(headers, "x-first", "3", true), kWebErrorOK);
    // Fatal on failure, since the lines below index two pairs and would read past the end of a
    // shorter map.
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_STREQ(headers.begin()[0].name.c_str(), "X-First");
    EXPECT_STREQ(headers.begin()[0].value.c_str(), "3");
    EXPECT_STREQ(headers.begin()[1].name.c_str(), "X-Second");
    // Lookup ignores letter case as well. The null check is fatal because the next line
    // dereferences the pointer.
    ASSERT_NE(GetHeaderValue(headers, "X-SECOND"), nullptr);
    EXPECT_STREQ(GetHeaderValue(headers, "X-SECOND")->c_str(), "2");
    // An absent name gives a null pointer here and the end iterator from Find.
    EXPECT_EQ(GetHeaderValue(headers, "X-Third"), nullptr);
    EXPECT_EQ(headers.Find("X-Third"), headers.end());
}

// Here a repeated name joins its value to the stored one with a comma: "a=1" becomes "a=1,b=2",
// and the empty third value still adds its comma, giving "a=1,b=2,".
TEST(ResponseHeaders, EqualNamesInOtherLetterCaseMergeIntoTheFirstPair)
{
    StatusHelper response;
    // A reference into the response, so what is set through it is stored in the StatusHelper
    // itself.
    HeaderHelper& headers = response.GetResponseHeaders();
    headers.Set("Set-Cookie", "a=1", false);
    headers.Set("Content-Type", "text/plain", false);
    headers.Set("set-cookie", "b=2", false);
    headers.Set("SET-COOKIE", "", false);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_STREQ(headers.begin()[0].name.c_str(), "Set-Cookie");
    EXPECT_STREQ(headers.begin()[0].value.c_str(), "a=1,b=2,");
}

// A status may be in none of the classes (100), in one (200 is final, 301 a redirect) or in two
// (404 is final and an error). In the table, redirect and final exclude each other, and each error
// is final.
TEST(ResponseStatus, StatusClasses)
{
    struct StatusCase
    {
        int64_t status;
        bool redirect;
        // The word is special to the language just in certain places, so it can serve as a field
        // name.
        bool final;
        bool error;
    };
    // The rows sit on both sides of each boundary, such as 299 and 300 or 399 and 400. Among the
    // 3xx, 304, 306, 309 and 399 are final answers and not redirects.
    const StatusCase cases[] = {
        {0, false, true, false},     {100, false, false, false}, {101, false, false, false}, {200, false, true, false},
        {204, false, true, false},   {299, false, true, false},  {300, true, false, false},  {301, true, false, false},
        {302, true, false, false},   {303, true, false, false},  {304, false, true, false},  {305, true, false, false},
        {306, false, true, false},   {307, true, false, false},  {308, true, false, false},  {309, false, true, false},
        {399, false, true, false},   {400, false, true, true},   {404, false, true, true},   {500, false, true, true},
    };
    for (const StatusCase& c : cases)
    {
        StatusHelper status;
        EXPECT_EQ(status.SetStatusCode(c.status), kWebErrorOK);
        EXPECT_EQ(status.GetStatusCode(), c.status);
        EXPECT_EQ(status.IsRedirectStatus(), c.redirect) << c.status;
        EXPECT_EQ(status.IsFinalStatus(), c.final) << c.status;
        EXPECT_EQ(status.IsErrorStatus(), c.error) << c.status;
    }
    // Of the four tried, 302 and 303 change the request to a GET; 301 and 307 are redirects that
    // do not.
    EXPECT_TRUE(IsRedirectToGet(302));
    EXPECT_TRUE(IsRedirectToGet(303));
    EXPECT_FALSE(IsRedirectToGet(301));
    EXPECT_FALSE(IsRedirectToGet(307));
}

// The request's steps store the transport's status while a late delivery of the connection may
// still set it: the thread sanitizer sees a race on a plain field.
TEST(ResponseStatus, AStatusSetOnOneThreadIsReadWholeOnAnother)
{
    // Reads 0 until the writer's first store, which is why the reader accepts 0 too.
    StatusHelper status;
    // The thread holds a reference to the local status, so it has to be joined before this scope
    // ends.
    std::thread writer([&status] {
        for (int i = 0; i < 2000; ++i)
            status.SetStatusCode(i % 2 == 0 ? 200 : 0x100000000LL + 302);
    });
    int64_t unexpected = 0;
    for (int i = 0; i < 2000; ++i)
    {
        // Read once into a local, so that the three comparisons judge the same value.
        const int64_t code = status.GetStatusCode();
        // The two stored values differ in both 32-bit halves. A read that mixed them would give
        // 302 or 0x100000000 + 200, and neither is accepted here.
        if (code != 0 && code != 200 && code != 0x100000000LL + 302)
            unexpected = code;
    }
    writer.join();
    EXPECT_EQ(unexpected, 0);
    // The last round has i = 1999, which is odd, so the large value is the one that stays.
    EXPECT_EQ(status.GetStatusCode(), 0x100000000LL + 302);
}

// A limit may not exceed 128 nor lie below the number of redirects already followed, and a refused
// limit leaves the old one in force.
TEST(Redirects, LimitIsCheckedAgainstTheMaximumAndTheRedirectsFollowed)
{
    RedirectHelper redirects;
    EXPECT_EQ(redirects.GetRedirectLimit(), 32);
    EXPECT_EQ(redirects.SetRedirectLimit(129), kWebErrorRedirectLimitInvalid);
    EXPECT_EQ(redirects.GetRedirectLimit(), 32);
    EXPECT_EQ(redirects.SetRedirectLimit(128), kWebErrorOK);
    // Any negative limit tried here is stored as -1, and the three redirects counted next meet no
    // limit.
    EXPECT_EQ(redirects.SetRedirectLimit(-5), kWebErrorOK);
    EXPECT_EQ(redirects.GetRedirectLimit(), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(redirects.CountRedirect(301), kWebErrorOK);
    // Three redirects are already counted, so 2 is too low while 3 is just allowed. The fourth
    // redirect then exceeds it.
    EXPECT_EQ(redirects.SetRedirectLimit(2), kWebErrorRedirectLimitInvalid);
    EXPECT_EQ(redirects.SetRedirectLimit(3), kWebErrorOK);
    EXPECT_EQ(redirects.CountRedirect(302), kWebErrorTooManyRedirects);
}

TEST(Redirects, TheThirtyThirdRedirectExceedsTheDefaultLimit)
{
    RedirectHelper redirects;
    for (int i = 1; i <= 32; ++i)
        ASSERT_EQ(redirects.CountRedirect(i % 2 ? 307 : 308), kWebErrorOK) << i;
    // Statuses that do not redirect are not counted.
    EXPECT_EQ(redirects.CountRedirect(200), kWebErrorOK);
    EXPECT_EQ(redirects.CountRedirect(304), kWebErrorOK);
    // The loop made 32 counted calls; 200 and 304 added nothing.
    EXPECT_EQ(redirects.GetRedirectCount(), 32u);
    EXPECT_EQ(redirects.CountRedirect(301), kWebErrorTooManyRedirects);
    // The redirect that exceeds the limit is counted as well, so the count ends one above it.
    EXPECT_EQ(redirects.GetRedirectCount(), 33u);
}

TEST(WebErrors, EveryCodeHasItsText)
{
    // The index is the error code, so an entry must not be moved or left out. Codes 0, 1 and 39
    // have no text; 39 is the first past the last known code.
    const char* const expected[] = {
        nullptr, nullptr, "Unknown Error", "Backend Initialization Error", "Unsupported Protocol", "Malformed URL",
        "Cannot resolve proxy", "Cannot resolve destination host", "Cannot connect to destination host",
        "Access denied", "Generic/unknown HTTP error", "Unable to write data", "Unable to read data",
        "Out of memory", "Request timeout", "Error during HTTP POST transmission",
        "Unable to complete SSL connection", "Request aborted", "Redirect limit exceeded",
        "Received no data in response", "Destination host does not support SSL", "Failed to transmit data",
        "Failed to receive data", "Destination host has an erroneous SSL certificate",
        "Unable to load SSL Cipher for verification", "SSL CA certificate error", "Unrecognized content-encoding",
        "Login failed", "SSL shutdown failed", "Redirect limit is invalid",
        "Encountered invalid redirect (missing Location header?)", "Cannot modify request at this time",
        "Header name contains invalid characters", "Header value contains invalid characters",
        "Cannot override system-specified headers", "Request already transmitted", "Invalid HTTP Method",
        "Not implemented", "No Internet Connection", nullptr,
    };
    for (uint64_t code = 0; code < sizeof(expected) / sizeof(expected[0]); ++code)
    {
        if (expected[code] == nullptr)
            EXPECT_EQ(GetWebErrorString(code), nullptr) << code;
        else
            EXPECT_STREQ(GetWebErrorString(code), expected[code]) << code;
    }
    // What a code of -1 becomes when widened to 64 unsigned bits.
    EXPECT_EQ(GetWebErrorString(uint64_t(-1)), nullptr);
}
}

#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Runtime/Scripting/ScriptingBackend.h"

// Declared outside the unnamed namespace: inside it, this line would declare a different function,
// local to this file.
void Register_ZelkoWebRequest_GetWebErrorString();

namespace
{
TEST(WebErrors, TheInternalCallAnswersAManagedStringOrNull)
{
    Register_ZelkoWebRequest_GetWebErrorString();
    // The text selects the managed method by its full signature, and the template argument gives
    // the matching native types.
    ManagedInternalCall<ScriptingStringPtr(int32_t)> call(
        "ZelkoEngine.Networking.ZelkoWebRequest::GetWebErrorString(ZelkoEngine.Networking.ZelkoWebRequestError)");
    ScriptingStringPtr text = call(38);
    ASSERT_NE(text, nullptr);
    // Copied into a std::string within the expression, while the converted text still exists.
    EXPECT_EQ(std::string(ScriptingStringToUtf8(text).c_str()), "No Internet Connection");
    EXPECT_EQ(call(1), nullptr);
    EXPECT_EQ(call(39), nullptr);
    // The argument is a signed 32-bit number here, so a negative code can arrive and has to give
    // null too.
    EXPECT_EQ(call(-1), nullptr);
}
}
