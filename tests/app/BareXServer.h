#pragma once

#include "tests/app/TestDisplay.h"

namespace wavelot::test
{
/** Under a bare X server (xvfb-run starts no window manager) the atoms the
    framework relies on are missing and Xlib's default error handler ends a
    test process on the first X error; prepareTestDisplay deals with both. */
inline void prepareBareXServerForWindows()
{
    prepareTestDisplay();
}
} // namespace wavelot::test
