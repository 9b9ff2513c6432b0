#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/DynamicArray.h"

class PPtrRemapTransfer;

// The static script methods the build marked to run when a scene loads in mode 2 (the first scene)
// or 4 (manager-table slot 16): engine methods first, then the game's, before the scene's objects
// awake and after the scene has loaded. Filled by loading, never changed at run time; the order
// lists index the method records, which index the class records. Main thread only.
class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    struct ClassInfo
    {
        int32_t m_AssemblyNameIndex = 0;
        int32_t m_NamespaceIndex = 0;
        core::string m_ClassName;
        int32_t m_NumOfMethods = 0;
        int32_t m_MethodIndex = 0;
        bool m_IsZelkoClass = false;

        static const char* GetTypeString() { return "ClassInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct ClassMethodInfo
    {
        int32_t m_ClassIndex = 0;
        core::string m_MethodName;
        int32_t m_OrderNumber = 0;

        static const char* GetTypeString() { return "ClassMethodInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Calls the methods of one pair of order lists, each list from a copy taken when it starts.
    // Classes or methods that can't be found and indices out of range are skipped silently.
    void RunMethods(bool beforeSceneLoad);

    // Registers and unregisters the before-awake scene callback.
    static void InitializeClass();
    static void CleanupClass();

    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<core::string> m_NamespaceNames;
    dynamic_array<ClassInfo> m_ClassInfos;
    dynamic_array<ClassMethodInfo> m_ClassMethodInfos;
    dynamic_array<int32_t> m_BeforeZelkoMethodExecutionOrders;
    dynamic_array<int32_t> m_AfterZelkoMethodExecutionOrders;
    dynamic_array<int32_t> m_BeforeMethodExecutionOrders;
    dynamic_array<int32_t> m_AfterMethodExecutionOrders;

private:
    void RunMethod(int32_t methodIndex);
};

class ZelkoScene;
// The scene-load hook: runs the "before" lists on the manager of slot 16 for loading modes 2 and 4.
void OnSceneLoadedBeforeAwake(int sceneHandle, ZelkoScene* scene, int loadingMode);
