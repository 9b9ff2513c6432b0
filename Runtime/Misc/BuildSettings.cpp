#include "Runtime/Misc/BuildSettings.h"
#include <cstring>
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI BuildSettings::s_TypeRecord;

namespace
{
bool EqualIgnoringASCIICase(const core::string& a, const char* b)
{
    size_t length = strlen(b);
    if (a.length() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        if (ToLowerASCII(a[i]) != ToLowerASCII(b[i]))
            return false;
    }
    return true;
}
}

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Scenes, "scenes");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(BuildSettings)

void BuildSettings::OnAfterLoad(int)
{
    MakeLevelFileNames();
}

void BuildSettings::SetScenes(const dynamic_array<core::string>& scenes)
{
    m_Scenes = scenes;
    MakeLevelFileNames();
}

void BuildSettings::MakeLevelFileNames()
{
    m_LevelFiles.clear();
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        m_LevelFiles.push_back(Format("level%d", int(i)));
}

int32_t BuildSettings::FindSceneIndex(const char* name) const
{
    if (strchr(name, '/') == nullptr)
    {
        for (size_t i = 0; i < m_Scenes.size(); ++i)
        {
            if (EqualIgnoringASCIICase(RemovePathExtension(GetLastPathComponent(m_Scenes[i])), name))
                return int32_t(i);
        }
        return -1;
    }
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        if (EqualIgnoringASCIICase(m_Scenes[i], name))
            return int32_t(i);
    }
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        core::string path = RemovePathExtension(m_Scenes[i]);
        if (EqualIgnoringASCIICase(path, name))
            return int32_t(i);
        if (strncmp(path.c_str(), "Assets/", 7) == 0 && EqualIgnoringASCIICase(StripFirstPathComponent(path), name))
            return int32_t(i);
    }
    return -1;
}

void BuildSettings::RegisterClass()
{
    RegisterObjectClassOf<BuildSettings>("BuildSettings", "", "Core", 141, kClassFlagNone);
}

BuildSettings* GetBuildSettingsPtr()
{
    GameManager* manager = GetManagerFromTable(kBuildSettingsSlot);
    return manager != nullptr && manager->Is<BuildSettings>() ? static_cast<BuildSettings*>(manager) : nullptr;
}
