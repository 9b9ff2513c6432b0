/*
 * Answers the platform queries with constants and maps a language value to its code by direct
 * table index.
 */
#include "Runtime/Misc/PlatformIdentity.h"

namespace
{
// The position is the language value, so entries must not be reordered or dropped: 10 gives "en"
// and 41 gives "zh-hans".
const char* const kLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
    "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh-hant", "zh-hans",
};
constexpr int kLanguageCount = int(sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0]));
static_assert(kLanguageCount == 42, "system-language values run from 0 to 41");
}

int GetRuntimePlatform()
{
    return 8;
}

int GetOperatingSystemFamily()
{
    return 0;
}

bool PlatformCapabilityA()
{
    return true;
}

bool PlatformCapabilityB()
{
    return true;
}

core::string GetSystemLanguageCode(int language)
{
    // Checked before the table is indexed: -1 and 42 both give an empty string.
    if (language < 0 || language >= kLanguageCount)
        return core::string();
    return core::string(kLanguageCodes[language]);
}
