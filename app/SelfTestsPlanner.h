#pragma once

/** The self-test checks of the Auto Edit planner on made-up transcripts and
    of the level edits made from cuts. Each prints one check line and counts
    its failures; they need no open file. */
namespace SelfTestsPlanner
{
/** Personal information, swearing, line checks and wrap-ups found (or rightly
    not found) in word lists. */
void checkPlannerOnWordLists (int& failures);

/** A turned-down breath running into a bleep stops where the bleep starts. */
void checkBreathBeforeBleep (int& failures);
} // namespace SelfTestsPlanner
