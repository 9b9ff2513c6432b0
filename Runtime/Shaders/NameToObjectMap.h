#pragma once
// The shaders of a build under their names: the stored map from shader to name (one name per
// shader) and, rebuilt from it, a name index that allows several shaders per name, ordered by
// byte-wise comparison of the names. Finding a name dereferences the references, which loads
// shaders not yet in memory. Main thread.
#include <map>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/CoreString.h"

class Shader;

struct PPtrInstanceLess
{
    template<class T>
    bool operator()(const PPtr<T>& a, const PPtr<T>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};

class NameToObjectMap
{
public:
    typedef std::map<PPtr<Shader>, core::string, PPtrInstanceLess> ObjectToName;
    typedef std::multimap<core::string, PPtr<Shader> > NameToObject;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Registers the shader under the name (a shader already registered keeps its first name).
    void Add(PPtr<Shader> shader, const core::string& name);
    void Clear();
    // The shader of that name: the first that loads, replaced by each later one that loads
    // unless that one carries all the hide flags of 61 (so a hidden duplicate wins only alone).
    Shader* Find(const char* name) const;
    void RebuildNameIndex();

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    ObjectToName& GetObjectToName() { return m_ObjectToName; }
    const NameToObject& GetNameIndex() const { return m_NameToObject; }

private:
    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};
