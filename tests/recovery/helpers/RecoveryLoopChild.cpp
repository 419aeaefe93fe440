// A child process for the kill test: on a headless main component it edits
// one document, undoes now and then (so that the next edit drops the redo
// step and its audio), and writes a recovery snapshot after every few steps,
// until it is killed. Before each snapshot it prints the length and a
// checksum of the document it is about to write:
//   writing len=<samples> check=<sum of channel 0>
#include "app/CrashRecovery.h"
#include "app/MainComponent.h"
#include "services/FileReplace.h"
#include "services/RecoveryData.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>

namespace
{
double checksum (const AudioDocument& doc)
{
    const auto audio = doc.readRange (0, doc.getLength());
    double sum = 0.0;
    for (int i = 0; i < audio.getNumSamples(); ++i)
        sum += audio.getSample (0, i);
    return sum;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto seed = argc > 1 ? juce::String (argv[1]).getLargeIntValue() : 1;
    juce::Random random (seed);

    // A headless component keeps no lock; the child marks its run as
    // "--crashtest" does, so a restart after the kill sees a crash.
    replaceFileText (recoveryLockFile(), "test");

    MainComponent mc (true);
    auto& doc = mc.getDocument();

    juce::AudioBuffer<float> tone (2, 44100);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (c, i, 0.5f * (float) std::sin (0.05 * i + c));

    juce::String error;
    if (! doc.insertBuffer (tone, 0, error) || ! doc.isLoaded())
    {
        std::fprintf (stderr, "no document: %s\n", error.toRawUTF8());
        return 2;
    }

    for (;;)
    {
        const auto length = doc.getLength();
        const int step = random.nextInt (4);

        if (step == 0 && doc.canUndo())
        {
            doc.undo();
        }
        else if (step == 1 && length > 2000)
        {
            const auto from = random.nextInt64() % (length - 1000);
            doc.deleteRange (std::abs (from), std::abs (from) + 500);
        }
        else
        {
            // New audio in a new store: a gain over a random range.
            const auto from = std::abs (random.nextInt64() % juce::jmax ((juce::int64) 1, length - 4000));
            doc.setSelection (from, juce::jmin (length, from + 1000 + random.nextInt (3000)));
            doc.processSelection ([] (juce::AudioBuffer<float>& audio, double)
                                  {
                                      audio.applyGain (0.9f);
                                      return true;
                                  },
                                  error);
            doc.setSelection (0, 0);
        }

        // Too short to edit on: start again with fresh audio.
        if (doc.getLength() < 8000)
            doc.insertBuffer (tone, 0, error);

        // Snapshots come after a few steps, as the timer's come after a
        // while: an undo and a new edit in between drop audio the file on
        // disk still names.
        if (random.nextInt (3) != 0)
            continue;

        std::printf ("writing len=%lld check=%.17g\n", (long long) doc.getLength(), checksum (doc));
        std::fflush (stdout);
        mc.writeRecoveryFile();
        mc.getRecovery().waitForWrites (60000);
    }
}
