/*
 * Feeds a table of HTTP responses to HttpResponseReader, each once whole and once a byte at a
 * time, and expects the same outcome both ways. The reader's callbacks land in a RecordingSink,
 * which turns them into one comparable text and gathers the body separately. After the bytes, and
 * a close where the case asks for one, the test compares the error, the completion flag, the
 * events and the body with the table row.
 */
#include "Platform/Shell/HttpResponseReader.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
// Writes what the reader finds as one text: "S200 reason|H name=value|E length|B bytes|C".
class RecordingSink : public HttpResponseReader::Sink
{
public:
    void OnStatus(int32_t status, const core::string& reason) override { events += "S" + std::to_string(status) + " " + reason.c_str() + "|"; }
    void OnHeader(const core::string& name, const core::string& value) override { events += std::string("H ") + name.c_str() + "=" + value.c_str() + "|"; }
    void OnHeadersComplete(int64_t length) override { events += "E " + std::to_string(length) + "|"; }
    // The body stays out of the events text because the number of OnBody calls may depend on how
    // the input was cut. Joined here, "hello" compares equal whether it came as one piece or as
    // five.
    void OnBody(const uint8_t* data, size_t length) override { body.append(reinterpret_cast<const char*>(data), length); }
    void OnComplete() override { events += "C"; }

    std::string events;
    std::string body;
};

// One row: the input, how the reader is set up and ended, and what must come out. An error of 0
// also means that the response must be complete; with any other value, events and body hold what
// was delivered before the failure.
struct ResponseCase
{
    const char* name;
    std::string response;
    bool head;
    bool closeAfter;
    std::string events;
    std::string body;
    int32_t error;
};

std::string Repeat(const std::string& text, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += text;
    return out;
}

// One header more than the 256 that the "too many headers" row expects to see reported. Both texts
// must stay above kCases, which copies them while it is being initialized, in order of definition.
const std::string kManyHeaders = Repeat("X-A: 1\r\n", 257);
const std::string kLongLine = "X-Long: " + std::string(70000, 'a') + "\r\n";

// "E -1" stands for a body without a stated length. In "chunked", sizes 5 and A (ten) give "hello"
// and "0123456789", size 0 ends the body, and the trailer is not reported as a header. A header
// that is refused leaves no H event, so "two lengths" shows just the first.
const ResponseCase kCases[] = {
    {"sized", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Two: a b \r\n\r\nhelloEXTRA", false, false,
     "S200 OK|H Content-Length=5|H X-Two=a b|E 5|C", "hello", 0},
    {"bare line feeds", "HTTP/1.0 404 Not Found\nContent-Length: 2\n\nno", false, false, "S404 Not Found|H Content-Length=2|E 2|C", "no", 0},
    {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\nA\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\n", false, false,
     "S200 OK|H Transfer-Encoding=chunked|E -1|C", "hello0123456789", 0},
    {"to the end", "HTTP/1.1 200 OK\r\n\r\nall of it", false, true, "S200 OK|E -1|C", "all of it", 0},
    {"interim first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\nX: y\r\n\r\n", false, false, "S204 No Content|H X=y|E -1|C", "", 0},
    {"not modified", "HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n", false, false, "S304 Not Modified|H Content-Length=10|E 10|C", "", 0},
    {"head", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", true, false, "S200 OK|H Content-Length=10|E 10|C", "", 0},
    {"empty reason", "HTTP/1.1 302\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n", false, false, "S302 |H Location=/x|H Content-Length=0|E 0|C", "", 0},
    {"not http", "SMTP/1.1 200 OK\r\n\r\n", false, false, "", "", -1011},
    {"status not digits", "HTTP/1.1 2x0 OK\r\n\r\n", false, false, "", "", -1011},
    {"header without colon", "HTTP/1.1 200 OK\r\nbroken\r\n\r\n", false, false, "S200 OK|", "", -1011},
    {"folded header", "HTTP/1.1 200 OK\r\nX: a\r\n b\r\n\r\n", false, false, "S200 OK|H X=a|", "", -1011},
    {"space in name", "HTTP/1.1 200 OK\r\nX Y: a\r\n\r\n", false, false, "S200 OK|", "", -1011},
    {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", false, false, "S200 OK|", "", -1011},
    {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello", false, false, "S200 OK|H Content-Length=5|", "", -1011},
    {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", false, false, "S200 OK|", "", -1011},
    {"unknown transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", false, false, "S200 OK|", "", -1011},
    {"chunk size overflows", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFF\r\n", false, false,
     "S200 OK|H Transfer-Encoding=chunked|E -1|", "", -1011},
    {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, false, "S200 OK|H Transfer-Encoding=chunked|E -1|", "", -1011},
    {"chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n", false, false,
     "S200 OK|H Transfer-Encoding=chunked|E -1|", "ab", -1011},
    {"too many headers", "HTTP/1.1 200 OK\r\n" + kManyHeaders + "\r\n", false, false, "S200 OK|" + Repeat("H X-A=1|", 256), "", -1011},
    {"line too long", "HTTP/1.1 200 OK\r\n" + kLongLine + "\r\n", false, false, "S200 OK|", "", -1011},
    {"status line without end", "HTTP/1.1 200 " + std::string(70000, 'x'), false, false, "", "", -1011},
    {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", false, true, "S200 OK|H Content-Length=10|E 10|", "abc", -1011},
    {"closed in the headers", "HTTP/1.1 200 OK\r\nX: y\r\n", false, true, "S200 OK|H X=y|", "", -1011},
};

TEST(HttpResponseReader, ReadsWholeAndBytewiseAlike)
{
    for (const ResponseCase& c : kCases)
    {
        for (const bool bytewise : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (bytewise ? " byte by byte" : " whole"));
            RecordingSink sink;
            HttpResponseReader reader(sink, c.head);
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(c.response.data());
            bool ok = true;
            // Stops at the first refused byte, so that ok keeps the failure. In "sized" the loop
            // runs on through "EXTRA": bytes after a complete response must be accepted and left
            // out of the body.
            if (bytewise)
                for (size_t i = 0; i < c.response.size() && ok; ++i)
                    ok = reader.Feed(bytes + i, 1);
            else
                ok = reader.Feed(bytes, c.response.size());
            // The close is reported just to a reader that has not failed. It completes "to the
            // end", which has no length, but fails "cut short", where 3 of 10 bytes came.
            if (ok && c.closeAfter)
                ok = reader.FeedEnd();
            EXPECT_EQ(ok, c.error == 0);
            EXPECT_EQ(reader.Error(), c.error);
            EXPECT_EQ(reader.IsComplete(), c.error == 0);
            EXPECT_EQ(sink.events, c.events);
            EXPECT_EQ(sink.body, c.body);
            // A failed reader reads nothing more.
            if (c.error != 0)
            {
                EXPECT_FALSE(reader.Feed(reinterpret_cast<const uint8_t*>("HTTP/1.1 200 OK\r\n\r\n"), 19));
            }
        }
    }
}
}
