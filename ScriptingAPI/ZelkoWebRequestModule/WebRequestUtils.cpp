#include "ScriptingAPI/ZelkoWebRequestModule/WebRequestUtils.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedUri.h"

using namespace ZelkoEngineInternal;

ManagedString* WebRequestUtils::RedirectTo(ManagedString* baseUri, ManagedString* redirectUri)
{
    // The first character decides how the target parses, so an empty one has none to read.
    if (ManagedNonNull(redirectUri)->length == 0)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    const System::UriKind kind = redirectUri->chars[0] == u'/' ? System::kUriKindRelative : System::kUriKindRelativeOrAbsolute;
    System::Uri* redirect = System::Uri::New(redirectUri, kind);
    if (redirect->get_IsAbsoluteUri())
        return redirect->get_AbsoluteUri();
    System::Uri* base = System::Uri::New(baseUri, System::kUriKindAbsolute);
    return System::Uri::NewRelative(base, redirect)->get_AbsoluteUri();
}

ZELKO_BEGIN_MANAGED_CLASS(WebRequestUtils, "ZelkoEngine.ZelkoWebRequestModule.dll", "ZelkoEngineInternal", "WebRequestUtils", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed | kManagedTypeAttrAbstract)
    ZELKO_METHOD(RedirectTo, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
