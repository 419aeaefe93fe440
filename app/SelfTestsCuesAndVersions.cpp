/*
 * Checks the undo order of cues on the live document, and the version comparison on a fixed table
 * that needs no document. The cue check loads its own sine, so the lengths it expects are exact,
 * and it closes that document at the end.
 */
#include "app/SelfTestsCuesAndVersions.h"

#include "app/MainCommands.h"
#include "app/SelfTestTarget.h"
#include "document/StoreWriter.h"
#include "services/CheckLine.h"
#include "services/UpdateCheck.h"
#include "ui/CommandIds.h"

#include <cmath>

namespace SelfTestsCuesAndVersions
{
void checkCueUndo (const SelfTestTarget& mc, int& failures)
{
    juce::AudioBuffer<float> audio (2, 441000);
    for (int n = 0; n < audio.getNumSamples(); ++n)
    {
        const auto value = 0.2f * (float) std::sin (0.05 * n);
        audio.setSample (0, n, value);
        audio.setSample (1, n, value);
    }

    auto& d = mc.getDocument();
    d.loadStore (storeFromBuffer (audio), 44100.0, 16, {}, false);
    // Takes out the 44100 samples from 44100 to 88200, which leaves 396900. The cue comes after
    // it, so the first undo has to remove the cue and keep that length.
    d.deleteRange (44100, 88200);
    d.addCue (100000);

    // Each undo takes back only the newest step: the cue first, then the deletion.
    d.undo();
    const bool addUndone = d.getCues().empty() && d.getLength() == 396900;
    d.redo();
    d.renameCue (0, "Call 1");
    d.undo();
    const bool renameUndone = d.getCues().size() == 1 && d.getCues().front().name != "Call 1";
    // The rename is already undone, so these two take back the cue and then the deletion, and the
    // length returns to 441000.
    d.undo();
    d.undo();

    printCheck (failures, addUndone && renameUndone && d.getLength() == 441000 && d.getCues().empty(),
                "Cues: adding and renaming are undo steps of their own (an undo no longer loses them)", {});

    // Cleared so that Close doesn't ask about saving.
    d.setModified (false);
    mc.getCommands().getCommandManager().invokeDirectly (CommandIds::closeFile, false);
}

void checkVersionComparison (int& failures)
{
    struct Case
    {
        const char* offered;
        const char* current;
        bool newer;
    };
    // As text, 0.10.0 would sort before 0.9.2, so the first row fails unless the parts are
    // compared as numbers. An equal version isn't newer, and a leading v is accepted.
    const Case cases[] { { "0.10.0", "0.9.2", true },
                         { "0.5.0", "0.5.0", false },
                         { "0.6.0-beta", "0.5.1", false },
                         { "v0.6.0", "0.5.1", true },
                         { "rubbish", "0.5.1", false } };

    bool passed = true;
    for (const auto& c : cases)
        passed = passed && updates::isNewerVersion (c.offered, c.current) == c.newer;

    printCheck (failures, passed, "Update check compares versions", {});
}
} // namespace SelfTestsCuesAndVersions
