#pragma once

class SelfTestTarget;

/** The self-test checks of the cues' undo steps and of the update check's
    version comparison. Each prints one check line and counts its failures. */
namespace SelfTestsCuesAndVersions
{
/** Adding and renaming a cue are undo steps of their own, on a 10 s sine put
    in place of the open document; closes the file afterwards. */
void checkCueUndo (const SelfTestTarget& mc, int& failures);

/** Versions compare as numbers part by part; a pre-release or a text that is
    no version is never newer. */
void checkVersionComparison (int& failures);
} // namespace SelfTestsCuesAndVersions
