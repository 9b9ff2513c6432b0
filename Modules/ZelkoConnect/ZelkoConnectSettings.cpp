/*
 * Holds the project-wide connect settings as one global manager with five service parts. The
 * constructor lists the parts and makes itself their owner; Reset and the destructor then go
 * through that list, while Transfer names each part itself. Free functions look the manager up in
 * its table slot for other code. The last group reads the cloud user id from a values file in the
 * analytics folder, whose path is built from the player settings' project id.
 */
#include "Modules/ZelkoConnect/ZelkoConnectSettings.h"
#include "Runtime/File/ApplicationPaths.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI ZelkoConnectSettings::s_TypeRecord;

ZelkoConnectSettings::ZelkoConnectSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Parts(label)
{
    // This order is the one GetParts shows. The list points at members and owns nothing; a new
    // part needs an entry both here and in Transfer.
    BaseConnectSettings* parts[] = {&m_CrashReportingSettings, &m_ZelkoPurchasingSettings, &m_ZelkoAnalyticsSettings,
                                    &m_ZelkoAdsSettings, &m_PerformanceReportingSettings};
    for (BaseConnectSettings* part : parts)
    {
        m_Parts.push_back(part);
        part->SetOwner(this);
    }
}

ZelkoConnectSettings::~ZelkoConnectSettings()
{
    // The parts are members and so still alive here; they are destroyed after this body.
    for (BaseConnectSettings* part : m_Parts)
        part->Cleanup();
}

void ZelkoConnectSettings::Reset()
{
    Super::Reset();
    // The two test URLs are left as they are.
    m_Enabled = false;
    m_TestMode = false;
    m_TestInitMode = 0;
    for (BaseConnectSettings* part : m_Parts)
        part->Reset();
}

// The order of the calls is the stored layout, and the names are what a tolerant read goes by. As
// a template defined in this file, it has to be instantiated here.
template<class TransferFunction>
void ZelkoConnectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_TestMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
    transfer.Align();
    transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
    transfer.Align();
    transfer.Transfer(m_TestInitMode, "m_TestInitMode");
    transfer.Align();
    // Each part ends with Align, so the next one starts on a four-byte boundary.
    transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
    transfer.Transfer(m_ZelkoPurchasingSettings, "ZelkoPurchasingSettings");
    transfer.Transfer(m_ZelkoAnalyticsSettings, "ZelkoAnalyticsSettings");
    transfer.Transfer(m_ZelkoAdsSettings, "ZelkoAdsSettings");
    transfer.Transfer(m_PerformanceReportingSettings, "PerformanceReportingSettings");
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(ZelkoConnectSettings)

void ZelkoConnectSettings::RegisterClass()
{
    RegisterObjectClassOf<ZelkoConnectSettings>("ZelkoConnectSettings", "", "ZelkoConnect", 310, kClassFlagNone);
}

ZelkoConnectSettings* GetZelkoConnectSettings()
{
    // The cast is unchecked: the slot must hold this class or null, which stands for settings not
    // loaded.
    return static_cast<ZelkoConnectSettings*>(GetManagerFromTable(kZelkoConnectSettingsSlot));
}

ZelkoAdsSettings& GetZelkoAdsSettings()
{
    // Needs the manager in its slot, as do the two getters below; the reference lasts as long as
    // the manager.
    return GetZelkoConnectSettings()->m_ZelkoAdsSettings;
}

ZelkoAnalyticsSettings& GetZelkoAnalyticsSettings()
{
    return GetZelkoConnectSettings()->m_ZelkoAnalyticsSettings;
}

ZelkoPurchasingSettings& GetZelkoPurchasingSettings()
{
    return GetZelkoConnectSettings()->m_ZelkoPurchasingSettings;
}

bool IsAnalyticsEnabledInSettings()
{
    const ZelkoConnectSettings* settings = GetZelkoConnectSettings();
    return settings != nullptr && settings->m_ZelkoAnalyticsSettings.GetEnabled();
}

namespace
{
// The layout must take two strings, the data path and then the project id. Without player settings
// the id is empty.
core::string AnalyticsFolder(const char* layout)
{
    const PlayerSettings* player = FindPlayerSettings();
    const core::string cloudId = player != nullptr ? player->cloudProjectId : core::string();
    return Format(layout, GetPersistentDataPathApplicationSpecific().c_str(), cloudId.c_str());
}

bool ReadWholeFile(const core::string& path, core::string& out)
{
    File file;
    if (!file.Open(path, kFileAccessRead))
        return false;
    const uint64_t length = file.GetFileLength();
    out.resize(size_t(length));
    // An empty file counts as read without touching out[0]. A short read clears the text, yet the
    // result is still true: it tells that the file opened.
    const bool read = length == 0 || file.Read(0, &out[0], length) == length;
    file.Close();
    if (!read)
        out.clear();
    return true;
}
}

core::string GetAnalyticsFolderPath()
{
    return AnalyticsFolder("%s/Zelko/%s/Analytics");
}

core::string ReadCloudUserIdFromAnalyticsValues()
{
    core::string text;
    // The older folder is tried only if the current file cannot be opened.
    if (!ReadWholeFile(GetAnalyticsFolderPath() + "/values", text) &&
        !ReadWholeFile(AnalyticsFolder("%s/Zelko/%s/Cloud/Analytics") + "/values", text))
        return core::string();
    static const char kKey[] = "\"userid\":\"";
    const size_t start = text.find(kKey);
    if (start == core::string::npos)
        return core::string();
    // The size of kKey includes its terminating zero, hence the minus one. In
    // {"userid":"abc","x":1} the key starts at 1, the value at 11 and the closing quote is at 14,
    // which gives "abc".
    const size_t from = start + sizeof(kKey) - 1;
    const size_t end = text.find('"', from);
    if (end == core::string::npos)
        return core::string();
    return text.substr(from, end - from);
}
