#pragma once

#include "support/Scratch.h"

#include <gtest/gtest.h>

/** Our deep-filter stand-in (the test program must define WAVELOT_STANDIN_PROGRAM), put into a helpers folder of its own for as
    long as this lives; fault names a fault mode of it (empty: none). */
struct DeepFilterStandIn
{
    explicit DeepFilterStandIn (const char* fault = "")
        : folder (wavelot::test::makeScratchSubfolder ("helpers")),
          helpers ("WAVELOT_AUTOEDIT_HELPERS", folder.getFullPathName()),
          mode ("WAVELOT_STANDIN_DEEPFILTER", fault)
    {
        const juce::File program (WAVELOT_STANDIN_PROGRAM);
        EXPECT_TRUE (program.existsAsFile()) << program.getFullPathName();
        EXPECT_TRUE (program.createSymbolicLink (folder.getChildFile ("deep-filter"), true));
    }

    juce::File folder;
    wavelot::test::ScopedEnv helpers, mode;
};

/** No deep-filter anywhere for as long as this lives. */
struct NoDeepFilter
{
    wavelot::test::ScopedEnv helpers { "WAVELOT_AUTOEDIT_HELPERS", wavelot::test::makeScratchSubfolder ("helpers").getFullPathName() };
    wavelot::test::ScopedEnv path { "PATH", wavelot::test::makeScratchSubfolder ("path").getFullPathName() };
};
