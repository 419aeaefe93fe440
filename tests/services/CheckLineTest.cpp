#include "services/CheckLine.h"

#include <gtest/gtest.h>

TEST (CheckLine, LabelColumnStatusAndDetail)
{
    struct Case { bool passed; juce::String label, detail, expected; };
    const juce::String label52 = juce::String::repeatedString ("x", 52);
    const Case cases[] = {
        { true,  "open", "", "open" + juce::String::repeatedString (" ", 48) + " OK    " },
        { false, "open", "cannot read", "open" + juce::String::repeatedString (" ", 48) + " FAIL  cannot read" },
        { true,  label52, "d", label52 + " OK    d" },
        // A longer label is not cut; it pushes the status to the right.
        { false, label52 + "yz", "", label52 + "yz FAIL  " },
        // Padding counts characters, so a label with an accent keeps the column.
        { true,  juce::String::fromUTF8 ("caf\xc3\xa9"), "", juce::String::fromUTF8 ("caf\xc3\xa9") + juce::String::repeatedString (" ", 48) + " OK    " },
    };

    for (const auto& c : cases)
        EXPECT_EQ (checkLine (c.passed, c.label, c.detail), c.expected) << c.label;

    // "OK  " is exactly as wide as "FAIL", so the detail column never moves.
    EXPECT_EQ (checkLine (true, "a", "d").indexOf (52, "d"), checkLine (false, "a", "d").indexOf (52, "d"));
}

TEST (CheckLine, PrintCheckCountsFailuresAndTheClosingLine)
{
    testing::internal::CaptureStdout();
    int failures = 0;
    printCheck (failures, true, "first", "");
    printCheck (failures, false, "second", "why");
    printCheck (failures, false, "third", "");
    printFailureCount (failures);
    const auto output = juce::String::fromUTF8 (testing::internal::GetCapturedStdout().c_str());

    EXPECT_EQ (failures, 2);
    EXPECT_EQ (output, checkLine (true, "first", "") + "\n" + checkLine (false, "second", "why") + "\n"
                       + checkLine (false, "third", "") + "\n2 failure(s)\n");
}

TEST (CheckLine, ExitCodeAndClosingLine)
{
    EXPECT_EQ (failureCountLine (0), "0 failure(s)");
    EXPECT_EQ (failureCountLine (12), "12 failure(s)");
    EXPECT_EQ (exitCodeForFailures (0), 0);
    EXPECT_EQ (exitCodeForFailures (1), 1);
    EXPECT_EQ (exitCodeForFailures (97), 1);
}
