/*
 * Registers the analytics manager as class 303 with an empty namespace; the same ID stands beside
 * the class in the module's class table, so change both together.
 */
#include "Modules/ZelkoAnalytics/ZelkoAnalyticsManager.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI ZelkoAnalyticsManager::s_TypeRecord;

ZELKO_IMPLEMENT_OBJECT_TRANSFER(ZelkoAnalyticsManager)

void ZelkoAnalyticsManager::RegisterClass()
{
    RegisterObjectClassOf<ZelkoAnalyticsManager>("ZelkoAnalyticsManager", "", "ZelkoAnalytics", 303, kClassFlagNone);
}
