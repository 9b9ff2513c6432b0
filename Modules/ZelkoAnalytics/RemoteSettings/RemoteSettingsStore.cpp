#include "Modules/ZelkoAnalytics/RemoteSettings/RemoteSettingsStore.h"
#include "Modules/JSON/JSONDocument.h"
#include "Modules/JSON/JsonReadTransfer.h"
#include "Modules/ZelkoAnalytics/CoreStats/ConfigurationHandler.h"
#include "Modules/ZelkoAnalytics/ZelkoAnalyticsScriptingClasses.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"

namespace
{
// The value's kind by the first test it passes, in the order of the kinds; false for null,
// objects and arrays.
bool Classify(const JSONValue& node, RemoteSettingValue& value)
{
    if (node.IsInt())
    {
        value.kind = RemoteSettingValue::kInt;
        value.intValue = node.GetInt();
    }
    else if (node.IsUint() || node.IsInt64())
    {
        value.kind = RemoteSettingValue::kLong;
        value.longValue = node.GetInt64();
    }
    else if (node.IsUint64())
    {
        value.kind = RemoteSettingValue::kUnsignedLong;
        value.unsignedLongValue = node.GetUint64();
    }
    else if (node.IsDouble())
    {
        value.kind = RemoteSettingValue::kDouble;
        value.doubleValue = node.GetDouble();
    }
    else if (node.IsBool())
    {
        value.kind = RemoteSettingValue::kBool;
        value.boolValue = node.GetBool();
    }
    else if (node.IsString())
    {
        value.kind = RemoteSettingValue::kString;
        value.text.assign(node.GetString(), node.GetStringLength());
    }
    else
        return false;
    return true;
}

void ScheduleOnMainThread(JobFunc function, void* userData)
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ScheduleMainThreadJob(function, userData);
}
}

RemoteSettingsStore::RemoteSettingsStore(const core::string& sectionKey, UpdateCallback updateCallback, int32_t kindFlag)
    : m_SectionKey(sectionKey), m_UpdateCallback(updateCallback), m_KindFlag(kindFlag)
{
}

RemoteSettingsStore::~RemoteSettingsStore()
{
    Detach();
}

void RemoteSettingsStore::Attach(ConfigurationHandler* handler)
{
    if (handler == nullptr || m_Handler != nullptr)
        return;
    handler->Retain();
    m_Handler = handler;
    handler->GetSectionCallbacks(m_SectionKey).Register(&OnSection, this);
    if (m_KindFlag == 0)
    {
        handler->GetBeforeFetchCallbacks().Register(&OnBeforeFetch, this);
        handler->GetConfigurationReadCallbacks().Register(&OnConfigurationRead, this);
    }
}

void RemoteSettingsStore::Detach()
{
    if (m_Handler == nullptr)
        return;
    m_Handler->GetSectionCallbacks(m_SectionKey).Unregister(&OnSection, this);
    if (m_KindFlag == 0)
    {
        m_Handler->GetBeforeFetchCallbacks().Unregister(&OnBeforeFetch, this);
        m_Handler->GetConfigurationReadCallbacks().Unregister(&OnConfigurationRead, this);
    }
    m_Handler->Release();
    m_Handler = nullptr;
}

RemoteSettingsStore::Values RemoteSettingsStore::GetValues() const
{
    MutexLock lock(m_Lock);
    return m_Values;
}

bool RemoteSettingsStore::WasLastUpdatedFromServer() const
{
    MutexLock lock(m_Lock);
    return m_FromServer;
}

void RemoteSettingsStore::OnSection(const void* self, const core::string&, JsonReadTransfer& reader, bool fromServer)
{
    RemoteSettingsStore* store = const_cast<RemoteSettingsStore*>(static_cast<const RemoteSettingsStore*>(self));
    const JSONValue* section = reader.FindCurrentMember(store->m_SectionKey.c_str());
    if (section == nullptr || !section->IsObject())
        return;
    MutexLock lock(store->m_Lock);
    store->m_Values.clear();
    store->m_FromServer = fromServer;
    for (auto member = section->MemberBegin(); member != section->MemberEnd(); ++member)
    {
        RemoteSettingValue value;
        if (Classify(member->value, value))
            store->m_Values.emplace(core::string(member->name.GetString(), member->name.GetStringLength()), value);
    }
    ScheduleOnMainThread(&RunUpdateCallback, store);
}

void RemoteSettingsStore::RunUpdateCallback(void* self)
{
    RemoteSettingsStore* store = static_cast<RemoteSettingsStore*>(self);
    if (store->m_UpdateCallback != nullptr)
        store->m_UpdateCallback(store);
}

void RemoteSettingsStore::ReportUpdateToScripts(RemoteSettingsStore*)
{
    RemoteSettingsProxy::RemoteSettingsUpdated();
}

void RemoteSettingsStore::OnBeforeFetch(const void*)
{
    RemoteSettingsProxy::RemoteSettingsBeforeFetchFromServer();
}

void RemoteSettingsStore::OnConfigurationRead(const void* self, bool fromServer, bool changed, int32_t responseCode)
{
    RemoteSettingsStore* store = const_cast<RemoteSettingsStore*>(static_cast<const RemoteSettingsStore*>(self));
    {
        MutexLock lock(store->m_Lock);
        store->m_FetchChanged = changed;
        store->m_FetchResponse = responseCode;
        store->m_FetchFromServer = fromServer ? 1 : 0;
    }
    ScheduleOnMainThread(&RunUpdateCompleted, store);
}

void RemoteSettingsStore::RunUpdateCompleted(void* self)
{
    RemoteSettingsStore* store = static_cast<RemoteSettingsStore*>(self);
    bool fromServer;
    bool changed;
    int32_t response;
    {
        MutexLock lock(store->m_Lock);
        fromServer = store->m_FetchFromServer != 0;
        changed = store->m_FetchChanged;
        response = store->m_FetchResponse;
    }
    RemoteSettingsProxy::RemoteSettingsUpdateCompleted(fromServer, changed, response);
}
