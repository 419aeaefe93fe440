#pragma once

/** Called by a host operation whose feature is not part of this build yet:
    its commands are greyed out, so reaching it is a wiring fault. Logs one
    line naming the operation and stops a debug build at an assertion. */
void reportUnbuiltHook (const char* operation);
