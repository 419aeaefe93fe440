/*
 * Writes a log line for a call to an unbuilt operation, then asserts unless a scope object is
 * alive; counting scopes instead of setting a flag lets them nest.
 */
#include "services/UnbuiltHook.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace
{
std::atomic<int> expectedScopes { 0 };
} // namespace

void reportUnbuiltHook (const char* operation)
{
    juce::Logger::writeToLog (juce::String ("Not built yet: ") + operation
                              + " was called, but its feature is not part of this build; nothing done");

    if (expectedScopes.load() == 0)
        jassertfalse;
}

ScopedUnbuiltHooksExpected::ScopedUnbuiltHooksExpected()  { ++expectedScopes; }
ScopedUnbuiltHooksExpected::~ScopedUnbuiltHooksExpected() { --expectedScopes; }
