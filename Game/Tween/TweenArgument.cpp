/*
 * Turns a native value into one entry of a tween argument table by boxing it under the managed
 * class of its own type, so values of different types share one object pointer.
 */
#include "Game/Tween/TweenArgument.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Game/Names/GameAssembly.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenHelpers.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/LegacyGUIApi.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/TextRenderingModule/TextRenderingModuleClasses.h"

using namespace ZelkoEngine;
using namespace TweenHelpers;

// The key pointer is kept as given and its characters are not copied, so the text must outlive the
// entry, as a string literal does.
TweenArgument::TweenArgument(const char* k, float v) : key(k), value(BoxManagedValue(ManagedClassOf<float>::Get(), &v)) {}

TweenArgument::TweenArgument(const char* k, double v) : key(k), value(BoxManagedValue(ManagedClassOf<double>::Get(), &v)) {}

TweenArgument::TweenArgument(const char* k, int32_t v) : key(k), value(BoxManagedValue(ManagedClassOf<int32_t>::Get(), &v)) {}

// Without this overload a bool would promote to int32_t and be boxed as an integer.
TweenArgument::TweenArgument(const char* k, bool v) : key(k), value(BoxManagedValue(ManagedClassOf<bool>::Get(), &v)) {}

// Null text gives an entry whose value is null, not an empty string.
TweenArgument::TweenArgument(const char* k, const char* text) : key(k), value(text != nullptr ? Text(text) : nullptr) {}

TweenArgument::TweenArgument(const char* k, Vector3 v) : key(k), value(BoxManagedValue(ManagedClassOf<Vector3>::Get(), &v)) {}

TweenArgument::TweenArgument(const char* k, Color v) : key(k), value(BoxManagedValue(ManagedClassOf<Color>::Get(), &v)) {}
