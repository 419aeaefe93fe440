#pragma once

#include <juce_core/juce_core.h>

class SelfTestTarget;

/** The self-test suite of "--selftest" on a headless main component: opens
    the test file and drives the editor through its checks, printing one
    check line each and then the closing "%d failure(s)" line. Returns the
    number of failed checks; 1 at once, without the closing line, when the
    test file does not open. */
int runSelfTests (const SelfTestTarget& mainComponent, const juce::File& testFile);
