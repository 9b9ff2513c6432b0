// The class library's dates: calendar construction, seconds arithmetic, the general text form and
// the custom formats.
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Export/Tests/RaisedException.h"

#include <gtest/gtest.h>
#include <array>
#include <cstring>
#include <cmath>
#include <functional>
#include <string>

namespace
{
std::string TextOf(System::DateTime date) { return ManagedStringToUtf8(date.ToString()); }
// The raised text reads "Class: message", so a search limited to position 0 checks the class name
// at the front and leaves the message open.
bool RaisesOutOfRange(const std::function<void()>& call) { return RaisedBy(call).rfind("ArgumentOutOfRangeException", 0) == 0; }

TEST(ManagedDateTime, CalendarDatesCountTicksFromTheFirstDayOfYearOne)
{
    struct Case
    {
        int32_t year, month, day, hour, minute, second;
        int64_t ticks;
        const char* text;
    };
    // A tick is 100 ns and a day has 864000000000 of them. 1970 begins 719162 days after the first
    // day, and 719162 * 864000000000 = 621355968000000000. The last row is the final whole second
    // that can be held, 10000000 ticks before year 10000.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0, "01/01/0001 00:00:00"},
        {1970, 1, 1, 0, 0, 0, 621355968000000000ll, "01/01/1970 00:00:00"},
        {2000, 2, 29, 23, 59, 59, 630874655990000000ll, "02/29/2000 23:59:59"},
        {9999, 12, 31, 23, 59, 59, 3155378975990000000ll, "12/31/9999 23:59:59"},
    };
    for (const Case& c : cases)
    {
        System::DateTime date{};
        date.Ctor(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(date.get_Ticks(), c.ticks) << c.text;
        EXPECT_EQ(date.get_Kind(), 0) << "unspecified";
        EXPECT_EQ(TextOf(date), c.text);
    }
    // Each row breaks one limit: 2023 is no leap year, 1900 divides by 100 but not by 400, years
    // run from 1 to 9999, April has 30 days, and hour 24, minute 60 and second -1 lie just past
    // their ranges.
    const std::array<int32_t, 6> unrepresentable[] = {{2023, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {0, 1, 1, 0, 0, 0},
                                                      {10000, 1, 1, 0, 0, 0}, {2024, 13, 1, 0, 0, 0}, {2024, 4, 31, 0, 0, 0},
                                                      {2024, 1, 1, 24, 0, 0},  {2024, 1, 1, 0, 60, 0},  {2024, 1, 1, 0, 0, -1}};
    System::DateTime date{};
    for (const std::array<int32_t, 6>& fields : unrepresentable)
        EXPECT_TRUE(RaisesOutOfRange([&] { date.Ctor(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]); }))
            << fields[0] << "-" << fields[1] << "-" << fields[2] << " " << fields[3] << ":" << fields[4] << ":" << fields[5];
}

TEST(ManagedDateTime, AddedSecondsAreRoundedToMillisecondsKeepTheKindAndStayInRange)
{
    const System::DateTime first = System::DateTime::get_MinValue();
    // 0.0015 s is 1.5 ms, which rounds to 2 ms, and a millisecond is 10000 ticks.
    EXPECT_EQ(first.AddSeconds(0.0015).get_Ticks(), 20000) << "halves away from zero, in milliseconds";
    EXPECT_EQ(first.AddSeconds(86400.0).get_Ticks(), 864000000000ll);
    // The current time may hold a part of a millisecond. Taking off exactly 10000000 ticks shows
    // that the rounding applies to the added amount and not to the sum.
    const System::DateTime now = System::DateTime::get_Now();
    EXPECT_EQ(now.AddSeconds(-1.0).get_Kind(), now.get_Kind());
    EXPECT_EQ(now.AddSeconds(-1.0).get_Ticks(), now.get_Ticks() - 10000000);

    System::DateTime last{};
    last.Ctor(9999, 12, 31, 23, 59, 59);
    // One more second would give 3155378976000000000 ticks, the start of year 10000 and one tick
    // past the largest date.
    EXPECT_TRUE(RaisesOutOfRange([&] { last.AddSeconds(1.0); }));
    EXPECT_TRUE(RaisesOutOfRange([&] { first.AddSeconds(-0.001); }));
    EXPECT_TRUE(RaisesOutOfRange([&] { first.AddSeconds(std::nan("")); }));
    EXPECT_TRUE(RaisesOutOfRange([&] { first.AddSeconds(1e300); }));
}

TEST(ManagedDateTime, CustomFormatsWriteTheFieldsPaddedAndCopyLiteralsAndRefuseWhatTheyCannotWrite)
{
    // 2007-03-04 05:06:07 and 0.0891234 s: every field of a value below ten, so padding shows.
    System::DateTime date{};
    date.Ctor(2007, 3, 4, 5, 6, 7);
    // The raw value counts ticks in its low bits, so this adds 0.0891234 s directly; the
    // constructor used here takes whole seconds only.
    date.dateData += 891234;
    System::DateTime afternoon{};
    afternoon.Ctor(12, 11, 30, 13, 45, 59);
    struct Case
    {
        System::DateTime value;
        const char* format;
        const char* text;
    };
    // The number of letters sets the width. One or two y take the year modulo 100, so 2007 gives
    // "7" and "07", while longer runs pad the full year. Fractions are cut, not rounded: 0.0891234
    // under "ff" is "08". Hour 13 is "01" under hh. Quotes and a backslash copy what they cover,
    // and an empty format falls back to the general form.
    const Case cases[] = {
        {date, "yyyy-MM-dd_HH-mm-ss", "2007-03-04_05-06-07"},
        {date, "y yy yyy yyyyy", "7 07 2007 02007"},
        {date, "M/d H:m:s h", "3/4 5:6:7 5"},
        {date, "f ff fffffff", "0 08 0891234"},
        {afternoon, "yyyy yy hh h", "0012 12 01 1"},
        {afternoon, "'yyyy' \\H \"mm\" HH", "yyyy H mm 13"},
        {afternoon, "on [HH] ok", "on [13] ok"},
        {afternoon, "", "11/30/0012 13:45:59"},
    };
    for (const Case& c : cases)
    {
        ManagedString* format = NewManagedString(c.format, std::strlen(c.format));
        EXPECT_EQ(ManagedStringToUtf8(c.value.ToStringFormatted(format)), c.text) << c.format;
    }
    EXPECT_EQ(TextOf(date), ManagedStringToUtf8(date.ToStringFormatted(nullptr))) << "no format is the general form";

    // These are runs that ask for names, a day half or a zone, runs one longer than the widest
    // form accepted above, a quote that is not closed and a backslash with nothing after it.
    for (const char* refused : {"MMM", "dddd", "yyyyyy", "ffffffff", "HHH", "tt", "zz", "'open", "HH\\"})
        EXPECT_EQ(RaisedBy([&] { date.ToStringFormatted(NewManagedString(refused, std::strlen(refused))); }),
                  "FormatException: Input string was not in a correct format.")
            << refused;
}
}
