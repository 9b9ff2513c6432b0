/*
 * Loads tables of script methods and calls them around a scene load. Class initialization hooks
 * OnSceneLoadedBeforeAwake into the global beforeSceneIntegrate callback; for an accepted loading
 * mode the hook fetches the manager and calls RunMethods(true). RunMethods walks two order lists,
 * and RunMethod follows an index through the method and class records to the names, looks the
 * method up and invokes it. The lookup is done anew for every call, so the manager keeps no script
 * pointers between loads.
 */
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI RuntimeInitializeOnLoadManager::s_TypeRecord;

namespace
{
constexpr int kLoadingModeFirstScene = 2;
constexpr int kLoadingModeSingle = 4;

bool RunsInitializeOnLoadMethods(int loadingMode)
{
    return loadingMode == kLoadingModeFirstScene || loadingMode == kLoadingModeSingle;
}

template<class T>
bool InRange(const dynamic_array<T>& list, int32_t index)
{
    // The sign is tested before the cast to the unsigned size type. With three elements, 2 passes
    // while 3 and -1 fail; an empty list rejects every index.
    return index >= 0 && size_t(index) < list.size();
}
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Transfer(m_ClassName, "m_ClassName");
    // The name's characters can end at any byte offset, so the stream is aligned before the
    // integers that follow.
    transfer.Align();
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Transfer(m_IsZelkoClass, "m_IsZelkoClass");
    // The bool takes less than an integer, so padding follows it and the next record starts
    // aligned.
    transfer.Align();
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Align();
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
}

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_AssemblyNames(label), m_NamespaceNames(label), m_ClassInfos(label),
      m_ClassMethodInfos(label), m_BeforeZelkoMethodExecutionOrders(label), m_AfterZelkoMethodExecutionOrders(label),
      m_BeforeMethodExecutionOrders(label), m_AfterMethodExecutionOrders(label)
{
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    // The base class fields come first, then this class's own. The order and the Align calls
    // define the stored layout, so changing either makes existing data unreadable for the plain
    // binary reader.
    Super::Transfer(transfer);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Align();
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_BeforeZelkoMethodExecutionOrders, "m_BeforeZelkoMethodExecutionOrders");
    transfer.Transfer(m_AfterZelkoMethodExecutionOrders, "m_AfterZelkoMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Align();
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(RuntimeInitializeOnLoadManager)

void RuntimeInitializeOnLoadManager::RunMethod(int32_t methodIndex)
{
    // Stored indices are checked: a damaged file skips the entry instead of reading out of bounds.
    if (!InRange(m_ClassMethodInfos, methodIndex))
        return;
    // Example: index 5 selects method record 5. If that holds class index 2, class record 2
    // supplies the class name and the positions of its assembly and namespace names. Each index is
    // checked just before it is used, because it comes from the record found by the previous step.
    const ClassMethodInfo& method = m_ClassMethodInfos[size_t(methodIndex)];
    if (!InRange(m_ClassInfos, method.m_ClassIndex))
        return;
    const ClassInfo& info = m_ClassInfos[size_t(method.m_ClassIndex)];
    if (!InRange(m_AssemblyNames, info.m_AssemblyNameIndex) || !InRange(m_NamespaceNames, info.m_NamespaceIndex))
        return;
    ScriptingClassPtr klass = FindScriptingClass(m_AssemblyNames[size_t(info.m_AssemblyNameIndex)].c_str(),
                                                 m_NamespaceNames[size_t(info.m_NamespaceIndex)].c_str(), info.m_ClassName.c_str());
    if (klass == nullptr)
        return;
    ScriptingMethodPtr function = FindScriptingMethodByName(klass, method.m_MethodName.c_str(), -1);
    if (function == nullptr)
        return;
    ScriptingInvocation invocation(function);
    ScriptingExceptionPtr exception = nullptr;
    // Nothing is reported back to RunMethods, which goes on with the next index once this call
    // returns.
    invocation.Invoke(&exception);
}

void RuntimeInitializeOnLoadManager::RunMethods(bool beforeSceneLoad)
{
    const dynamic_array<int32_t>* lists[2];
    // Each slot holds a pointer to a member list, not its contents. The copy is made inside the
    // loop, so the second list is read only after the methods of the first have run.
    lists[0] = beforeSceneLoad ? &m_BeforeZelkoMethodExecutionOrders : &m_AfterZelkoMethodExecutionOrders;
    lists[1] = beforeSceneLoad ? &m_BeforeMethodExecutionOrders : &m_AfterMethodExecutionOrders;
    for (const dynamic_array<int32_t>* list : lists)
    {
        // A method may load scenes or change managers: run from a copy.
        const dynamic_array<int32_t> order(*list, kMemTempAlloc);
        for (int32_t index : order)
            RunMethod(index);
    }
}

void OnSceneLoadedBeforeAwake(int, ZelkoScene*, int loadingMode)
{
    if (!RunsInitializeOnLoadMethods(loadingMode))
        return;
    // The manager is looked up at every scene load, because the hook is a free function and holds
    // no object. When the cast yields null, nothing runs.
    if (RuntimeInitializeOnLoadManager* manager = dynamic_pptr_cast<RuntimeInitializeOnLoadManager>(GetManagerFromTable(kRuntimeInitializeOnLoadManagerSlot)))
        manager->RunMethods(true);
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    // Registered once for the class and not per object, so creating another manager does not make
    // the methods run twice. CleanupClass has to pass the same function to remove it.
    GetGlobalCallbacks().beforeSceneIntegrate.Register(&OnSceneLoadedBeforeAwake);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    GetGlobalCallbacks().beforeSceneIntegrate.Unregister(&OnSceneLoadedBeforeAwake);
}

void RuntimeInitializeOnLoadManager::RegisterClass()
{
    // The callbacks are filled in before registration, which receives them together with the type.
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &RuntimeInitializeOnLoadManager::InitializeClass;
    callbacks.cleanup = &RuntimeInitializeOnLoadManager::CleanupClass;
    RegisterObjectClassOf<RuntimeInitializeOnLoadManager>("RuntimeInitializeOnLoadManager", "", "Core", 300, kClassFlagNone, callbacks);
}
