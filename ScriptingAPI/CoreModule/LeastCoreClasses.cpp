// The core module's classes that the engine looks up by name but this system has no use for: the
// player loop's stage and step types (the engine's loop is native here, no script reads or edits
// it) and the job-safety attributes (no job here checks a script's containers). Each is
// registered as a public class with nothing in it, so its lookup succeeds and its absence is not
// reported at every start; scripts see a class they can name and nothing else. The names come
// from the engine's own record of what it looks up, so the two cannot drift apart.
#include <array>
#include <cstring>
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedCoreLibrary.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Utilities/RunBeforeMain.h"

namespace
{
const char* const kCoreModule = "ZelkoEngine.CoreModule.dll";

bool IsUnusedByThisSystem(const CoreScriptingClassName& name)
{
    return std::strcmp(name.namespaze, "ZelkoEngine.Experimental.PlayerLoop") == 0 ||
           (std::strcmp(name.namespaze, "ZelkoEngine.Experimental.LowLevel") == 0 &&
            std::strcmp(name.className, "PlayerLoopSystemInternal") == 0) ||
           std::strncmp(name.namespaze, "Zelko.Collections", 17) == 0;
}

void DescribeNothing(ManagedClass&)
{
}

// Room for every stage, step and attribute the record names (about 140 today); the registration
// stops at the room's end rather than overrun it.
std::array<ManagedClass, 192> s_Classes;

const RunBeforeMain s_Registration([] {
    size_t used = 0;
    CoreScriptingClassName name;
    for (size_t i = 0; GetCoreScriptingLoggedClass(i, name) && used < s_Classes.size(); ++i)
    {
        if (!IsUnusedByThisSystem(name))
            continue;
        ManagedClass& klass = s_Classes[used];
        const char* slash = std::strchr(name.className, '/');
        ManagedClass* outer = nullptr;
        if (slash != nullptr)
        {
            // A step is nested in its stage, which the record names before its steps.
            const size_t outerLength = size_t(slash - name.className);
            for (size_t j = 0; j < used && outer == nullptr; ++j)
                if (s_Classes[j].declaringClass == nullptr && std::strcmp(s_Classes[j].namespaze, name.namespaze) == 0 &&
                    std::strlen(s_Classes[j].name) == outerLength && std::strncmp(s_Classes[j].name, name.className, outerLength) == 0)
                    outer = &s_Classes[j];
            if (outer == nullptr)
                continue;
        }
        const bool attribute = std::strncmp(name.namespaze, "Zelko.Collections", 17) == 0;
        ManagedClass* parent = attribute ? ManagedClassOf<System::Attribute>::Get() : ManagedClassOf<ManagedObject>::Get();
        if (outer != nullptr)
            ManagedClassRegistrar(&klass, nullptr, "", slash + 1, parent, outer, kManagedTypeClass, 16, 0, &DescribeNothing);
        else
            ManagedClassRegistrar(&klass, kCoreModule, name.namespaze, name.className, parent, nullptr, kManagedTypeClass, 16, 0,
                                  &DescribeNothing);
        klass.typeAttributes |= outer != nullptr ? kManagedTypeAttrNestedPublic : kManagedTypeAttrPublic;
        ++used;
    }
});
}
