#pragma once

/** Called by a host operation whose feature is not part of this build yet:
    its commands are greyed out, so reaching it is a wiring fault. Logs one
    line naming the operation and stops a debug build at an assertion. */
void reportUnbuiltHook (const char* operation);

/** While one of these exists, reportUnbuiltHook only logs: for a test that
    calls the unbuilt operations on purpose to check what they say. */
class ScopedUnbuiltHooksExpected
{
public:
    ScopedUnbuiltHooksExpected();
    ~ScopedUnbuiltHooksExpected();

    ScopedUnbuiltHooksExpected (const ScopedUnbuiltHooksExpected&) = delete;
    ScopedUnbuiltHooksExpected& operator= (const ScopedUnbuiltHooksExpected&) = delete;
};
