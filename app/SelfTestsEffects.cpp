/*
 * Runs audio effects on the open document with their dialogs skipped, then measures the document
 * itself: peak, RMS, loudness, length and undo names. The parameters go in first as remembered
 * values, so a value must be stored before the effect that reads it runs. The checks share one
 * document and build on each other's results, so moving or dropping one shifts the lengths, levels
 * and undo counts the next ones expect. The spectrum check works from pixels instead, comparing
 * snapshots of the view with the spectrum on and off.
 */
#include "app/SelfTestsEffects.h"

#include "app/MainCommands.h"
#include "app/SelfTestTarget.h"
#include "app/FilesController.h"
#include "app/SelfTestSteps.h"
#include "app/SelfTestProbes.h"
#include "autoedit/SpeechModels.h"
#include "ui/TimeRuler.h"
#include "fx/Generators.h"
#include "fx/Loudness.h"
#include "services/CheckLine.h"
#include "ui/CommandIds.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>
#include <set>

namespace SelfTestsEffects
{
namespace
{
using SelfTestSteps::runCommand;

/** Runs an effect with its dialog skipped, as Repeat Last Command would. */
void runEffectWithoutDialog (const SelfTestTarget& mc, int id)
{
    // The flag is shared by all effects, so it is on only around this one call; left on, later
    // effects would skip their dialogs too.
    auto& effects = mc.getEffects();
    effects.setRepeatWithoutDialog (true);
    effects.runEffect (id, false);
    effects.setRepeatWithoutDialog (false);
}

// Equal start and end leave an empty selection with the cursor at that sample, which is how the
// checks below ask for no selection.
void select (AudioDocument& d, juce::int64 start, juce::int64 end)
{
    d.setSelection (start, end);
    d.setCursor (start);
}

/** Bright pixels (brightness above 0.8) inside the waveform lanes, every 7th
    column, that have a colour of the spectrogram's palette: the cursor, the
    lane separator and the light palette's background are bright too, and
    must not pass for a spectrum. */
int brightSpectrumPixels (WaveformView& view, bool& valid)
{
    // At scale 1.0 one image pixel is one view pixel, so the view's wave width and height can be
    // used as image limits directly.
    const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
    valid = image.isValid();

    // The palette entries are rebuilt from red, green and blue alone, which makes them fully
    // opaque. The comparison below is exact, so a pixel blended with anything else doesn't count.
    std::set<juce::uint32> spectrumColours;
    for (const auto& entry : WaveformView::spectrogramPalette())
        spectrumColours.insert (juce::Colour (entry.getRed(), entry.getGreen(), entry.getBlue()).getARGB());

    int count = 0;
    const int w = std::min (view.getWaveWidth(), image.getWidth());
    const int h = std::min (view.getWaveHeight(), image.getHeight());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 7)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getBrightness() > 0.8f && spectrumColours.count (pixel.getARGB()) > 0)
                ++count;
        }
    return count;
}
} // namespace

// The order matters: Normalize and its repeat are undone before loudness is measured, while the
// loudness change stays in place for Delete Silence.
void checkEffectsOnTheTestFile (const SelfTestTarget& mc, int& failures)
{
    auto& d = mc.getDocument();
    auto& effects = mc.getEffects();
    const auto R = (juce::int64) d.getSampleRate();
    const auto time = [&] (juce::int64 samples) { return formatTime (samples, d.getSampleRate()); };

    runCommand (mc, CommandIds::editBothChannels);
    effects.rememberValue ("Normalize/db", -3.0);
    effects.rememberValue ("Normalize/link", 0.0);
    // R samples are one second, so the selection covers just the stretch whose peak is read back.
    select (d, 0, R);
    runEffectWithoutDialog (mc, CommandIds::normalize);
    const auto p1 = SelfTestProbes::firstSecondPeakDb (d);
    select (d, 0, R);
    runCommand (mc, CommandIds::repeatLast);
    const auto p2 = SelfTestProbes::firstSecondPeakDb (d);
    // Normalizing to a fixed target a second time must give the same peak, so both readings have
    // to lie within 0.05 dB of -3: -3.04 passes, -3.06 fails.
    printCheck (failures, std::abs (p1 + 3) < 0.05 && std::abs (p2 + 3) < 0.05 && effects.getEffects().getLastEffect() == CommandIds::normalize,
                "normalize to -3 dB, F3 repeats it", juce::String (p1, 2) + " dB");

    // One undo for Normalize and one for its repeat, since each is a step of its own.
    runCommand (mc, CommandIds::undo);
    runCommand (mc, CommandIds::undo);
    select (d, 0, 0);
    effects.rememberValue ("Normalize to Loudness/preset", 2.0);
    effects.rememberValue ("Normalize to Loudness/tp", -1.0);
    runEffectWithoutDialog (mc, CommandIds::normalizeToLoudness);
    const auto measured = fx::measureLoudness (d.readRange (0, d.getLength()), d.getSampleRate());
    // The loudness may be half a unit off, from -16.5 to -15.5 LUFS. The true peak gets 0.1 dB of
    // slack over its -1 dBTP ceiling.
    printCheck (failures, std::abs (measured.integratedLufs + 16) < 0.5 && measured.truePeakDbtp <= -0.9,
                "Normalize to Loudness: -16 LUFS, under -1 dBTP",
                juce::String (measured.integratedLufs, 2) + " LUFS, " + juce::String (measured.truePeakDbtp, 2) + " dBTP");

    const auto L1 = d.getLength();
    effects.rememberValue ("Delete Silence/thr", -40.0);
    effects.rememberValue ("Delete Silence/min", 300.0);
    effects.rememberValue ("Delete Silence/keep", 150.0);
    select (d, 0, 0);
    runEffectWithoutDialog (mc, CommandIds::deleteSilence);
    printCheck (failures, d.getLength() < L1, "Delete Silence tightens the gaps", time (L1) + " -> " + time (d.getLength()));

    // However many gaps were tightened, a single undo has to bring back the exact length L1.
    runCommand (mc, CommandIds::undo);
    printCheck (failures, d.getLength() == L1, "...and it is one undo step", {});
}

// One generated file goes through a chain of edits, with R as one second: 2R long, the same after
// the equalizer, R after the stretch and the pitch shift, 2R again at the start of the history, R
// at step 2, and 1.5R once silence is inserted.
void checkGeneratorsAndViews (const SelfTestTarget& mc, int& failures)
{
    // This reference is taken before the new file exists and is still used afterwards, so it has
    // to follow the file on screen.
    auto& d = mc.getDocument();
    auto& commands = mc.getCommands();
    auto& effects = mc.getEffects().getEffects();

    runCommand (mc, CommandIds::newFile);
    const double rate = 44100.0;
    const auto R = (juce::int64) rate;
    // The block's first sample position is handed on to the tone generator, so the sine carries on
    // across blocks instead of restarting in each.
    effects.generate (2 * R, 2, rate, "test tone", [rate] (juce::AudioBuffer<float>& block, juce::int64 first)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            fx::generateTone (block.getWritePointer (c), block.getNumSamples(), first, rate, 1000.0, -20.0f, fx::toneSine);
    });
    // A sine's RMS is about 3 dB below its peak, so a tone at -20 dB should read about -23 dB. Two
    // open files are the test file and this one.
    const auto t1 = SelfTestProbes::middleRmsDb (d);
    printCheck (failures, d.isLoaded() && d.getLength() == 2 * R && std::abs (t1 + 23) < 0.2 && mc.getFiles().openFileCount() == 2,
                "Generate Tones with no file open makes a new file", juce::String (t1, 2) + " dB RMS");

    // All ten bands are written, not only the raised one, so no gain remembered from earlier use
    // can colour the result.
    for (int band = 0; band < 10; ++band)
        mc.getEffects().rememberValue ("Graphic Equalizer/b" + juce::String (band), band == 5 ? 6.0 : 0.0);
    runEffectWithoutDialog (mc, CommandIds::graphicEqualizer);
    const auto t2 = SelfTestProbes::middleRmsDb (d);
    const auto names = d.getUndoNames();
    // One undo name after two operations means that generating into a new file adds no step; step
    // 0 is therefore the plain tone.
    printCheck (failures, std::abs (t2 - t1 - 6) < 0.5 && names.size() == 1 && names[0] == "Graphic EQ applied",
                "Graphic EQ +6 dB at 1 kHz lifts a 1 kHz tone 6 dB (named in Undo History)", juce::String (t2 - t1, 2) + " dB");

    // The first argument scales the length and the second shifts the pitch in semitones: 88200
    // samples become 44100, give or take one for rounding.
    effects.runStretch (0.5, 0.0);
    printCheck (failures, std::abs (d.getLength() - R) <= 1 && std::abs (SelfTestProbes::middleRmsDb (d) - t2) < 1
                              && d.getUndoNames().size() == 2,
                "Stretch to 50 % halves the length, same level", formatTime (d.getLength(), rate));

    effects.runStretch (1.0, 12.0);
    printCheck (failures, std::abs (d.getLength() - R) <= 1 && d.getUndoNames().size() == 3,
                "Pitch up an octave keeps the length", {});

    // Step n is the state after n edits, so 0 leaves all three waiting as redo steps.
    commands.getDispatcher().jumpToUndoStep (0);
    printCheck (failures, d.getLength() == 2 * R && std::abs (SelfTestProbes::middleRmsDb (d) - t1) < 0.05
                              && d.getRedoNames().size() == 3,
                "Undo History: back to the start undoes all three", {});

    // The length is R at step 2 and at step 3, so it is the undo count of 2 that shows the pitch
    // shift is still undone.
    commands.getDispatcher().jumpToUndoStep (2);
    printCheck (failures, std::abs (d.getLength() - R) <= 1 && d.getUndoNames().size() == 2,
                "...and forward again to after the stretch", {});

    select (d, 0, 0);
    // Measured rather than taken as R, because the stretch may have ended one sample off and the
    // insert is checked exactly.
    const auto L3 = d.getLength();
    effects.generate (R / 2, d.getNumChannels(), rate, "0.5 s of silence", [] (juce::AudioBuffer<float>& block, juce::int64)
    {
        block.clear();
    });
    const auto undoNames = d.getUndoNames();
    printCheck (failures, d.getLength() == L3 + R / 2 && ! undoNames.isEmpty() && undoNames[undoNames.size() - 1].startsWith ("Generate"),
                "Generate Silence inserts at the cursor", formatTime (d.getLength() - L3, rate));

    int bright = 0;
    const bool drawn = spectralViewDrawsSpectrum (mc.getWaveformView(), bright);
    printCheck (failures, drawn, "Spectral View draws the spectrum", juce::String (bright) + " bright pixels");
}

// Takes three snapshots. The first only triggers the request for spectra and its count is
// overwritten; the second is the real count, the third the count with the spectrum off.
bool spectralViewDrawsSpectrum (WaveformView& view, int& brightPixels)
{
    bool validOn = false, validOff = false;
    view.setSpectralView (true);
    // A paint asks for the spectra, which a thread of the view's own
    // computes; until they are in, the lanes are black.
    brightSpectrumPixels (view, validOn);
    view.waitForSpectra();
    brightPixels = brightSpectrumPixels (view, validOn);
    view.setSpectralView (false);
    const int off = brightSpectrumPixels (view, validOff);
    // An equal count on and off would mean the bright pixels come from something other than the
    // spectrum, so it fails, as does a count of zero.
    return validOn && validOff && brightPixels > 0 && brightPixels != off;
}

void checkModelChecksum (const juce::File& testFile, int& failures)
{
    const auto system = autoedit::sha256OfFile (testFile);
    // The framework's digest is lowercased because the strings are compared as they are; the
    // system's digest must therefore arrive as lowercase hex.
    const auto framework = juce::SHA256 (testFile).toHexString().toLowerCase();
    printCheck (failures, system.isNotEmpty() && system == framework,
                "Model check (system SHA-256) matches JUCE's", system.substring (0, 16));
}
} // namespace SelfTestsEffects
