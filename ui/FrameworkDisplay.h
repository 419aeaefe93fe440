#pragma once

/** The framework's own connection to the X server: its X library display,
    or nullptr while it has none (no display, or before the first window or
    desktop query). */
void* frameworkDisplay();
