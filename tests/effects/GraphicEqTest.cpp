/*
 * Tests the graphic equalizer from its editor down to the audio it changes: presets and sliders,
 * the window with its live preview, the drawing in both themes, and the PreviewSource that carries
 * the live filter. A click or a closing window takes effect through the message queue, so the
 * tests pump messages before they look at the result. OK turns the gains into one undo step and
 * remembers them; closing the window discards them. Either way the live filter must be out of the
 * preview chain afterwards.
 */
#include "tests/effects/EffectsTestHost.h"

#include "fx/GraphicEq.h"
#include "support/AllocationWatch.h"
#include "support/MessagePump.h"
#include "support/Pictures.h"
#include "support/TestDisplay.h"
#include "ui/Palette.h"
#include "ui/WavelotLook.h"
#include "ui/CommandIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

using effects_test::EffectsTestHost;

namespace
{
// The plain host has no dialog parent, and without one a dialog command does nothing. This one
// supplies a visible desktop component, so that runEffect opens the real window.
struct WindowedHost : public EffectsTestHost
{
    WindowedHost()
    {
        wavelot::test::prepareTestDisplay();
        parent.setSize (800, 500);
        parent.addToDesktop (0);
        parent.setVisible (true);
        dialogParent = &parent;
    }

    juce::Component parent;
};

// Reads channel 0 only. The count must be above zero, since the mean divides by it, and the sum is
// kept in double so that thousands of small squares add up accurately.
float rmsOf (const AudioDocument& doc, juce::int64 from, int count)
{
    std::vector<float> samples ((size_t) count);
    doc.read (0, from, count, samples.data());
    double sum = 0;
    for (float s : samples)
        sum += (double) s * s;
    return (float) std::sqrt (sum / count);
}

/** Pulls one block through a preview source, as the device would. */
void pull (PreviewSource& source, juce::AudioBuffer<float>& block)
{
    // Covers the whole block from sample 0, so whatever the block held before is replaced.
    juce::AudioSourceChannelInfo info (&block, 0, block.getNumSamples());
    source.getNextAudioBlock (info);
}
} // namespace

TEST (GraphicEqEditor, BandLabelsPresetsAndReset)
{
    wavelot::test::prepareTestDisplay();
    GraphicEqEditor editor ({}, "Applies to the whole file.");

    juce::StringArray labels;
    for (float f : fx::eqBandFrequencies())
        labels.add (GraphicEqEditor::bandLabelText (f));
    EXPECT_EQ (labels.joinIntoString (" "), "31.5 63 125 250 500 1k 2k 4k 8k 16k");

    int changes = 0;
    editor.onChange = [&] (const GraphicEqEditor::Gains&) { ++changes; };
    EXPECT_EQ (editor.getPresetId(), 2) << "all 0 dB is Flat";

    // Synchronous notification runs the change callback before setValue returns, so the count can
    // be checked at once.
    editor.getBandSlider (3).setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (editor.getPresetId(), 1) << "Custom";
    EXPECT_EQ (changes, 1);

    const auto& presets = fx::eqPresets();
    ASSERT_GE (presets.size(), 2u);
    // List ids are the preset's index plus 2, as id 1 is Custom: id 2 is presets[0], Flat, and id
    // 3 is presets[1].
    editor.getPresetList().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (editor.getGains(), presets[1].gains);
    const auto kept = editor.getBandSlider (5).getValue();
    // The preset must leave at least 1 dB of room above this band, or the slider would clamp the
    // value and nothing would move.
    editor.getBandSlider (5).setValue (kept + 1.0, juce::sendNotificationSync);
    EXPECT_EQ (editor.getPresetId(), 1);
    editor.getBandSlider (5).setValue (kept, juce::sendNotificationSync);
    EXPECT_EQ (editor.getPresetId(), 3) << "moved back, the preset shows again";

    // triggerClick only posts the click, so the messages have to be pumped before the gains
    // change.
    editor.getResetButton().triggerClick();
    wavelot::test::pumpFor (50);
    EXPECT_EQ (editor.getGains(), presets.front().gains);
}

TEST (GraphicEq, PreviewRunsLiveAndOkAppliesOneStep)
{
    WindowedHost host;
    auto& doc = host.document;
    editview_test::loadAudio (doc, 1, 44100, 44100.0,
                              [] (int, int i) { return 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 44100.0); });
    // Taken from the middle of the file, samples 10000 to 30000, away from the ends where a filter
    // is still settling.
    const auto before = rmsOf (doc, 10000, 20000);

    host.effects.runEffect (CommandIds::graphicEqualizer, false);
    auto* editor = host.effects.getGraphicEqEditor();
    ASSERT_NE (editor, nullptr);
    host.effects.runEffect (CommandIds::graphicEqualizer, false);
    EXPECT_EQ (host.effects.getGraphicEqEditor(), editor) << "one window at a time";

    // Preview: the live effect is in the preview chain and playback loops.
    editor->getPreviewButton().triggerClick();
    wavelot::test::pumpUntil ([&] { return host.effects.getEqLive() != nullptr; });
    // Checked again because the wait may also end by running out of time.
    ASSERT_NE (host.effects.getEqLive(), nullptr);
    EXPECT_EQ (host.preview.getLive(), host.effects.getEqLive());
    EXPECT_TRUE (host.looping);

    GraphicEqEditor::Gains boost {};
    // Index 5 is the 1k band, counting from 31.5 at 0, and the test tone is 1000 Hz, so the boost
    // lands right on it.
    boost[5] = 6.0f;
    editor->setGains (boost);

    juce::AudioBuffer<float> block (2, 512);
    pull (host.preview, block);
    pull (host.preview, block);
    juce::AudioBuffer<float> plain (2, 512);
    // The constant source keeps no position and gives the same block on each call, so this is
    // exactly what went into the preview.
    host.constant.getNextAudioBlock (juce::AudioSourceChannelInfo (plain));
    EXPECT_NE (block.getSample (0, 100), plain.getSample (0, 100)) << "the preview filters";

    editor->getOkButton().triggerClick();
    // Waits for both the closed window and the undo step, so that the checks do not depend on
    // which comes first.
    wavelot::test::pumpUntil ([&] { return host.effects.getGraphicEqWindow() == nullptr && doc.canUndo(); });
    EXPECT_EQ (host.effects.getEqLive(), nullptr);
    EXPECT_EQ (host.preview.getLive(), nullptr);
    ASSERT_EQ (doc.getUndoNames().size(), 1);
    EXPECT_EQ (doc.getUndoNames()[0], "Graphic EQ applied");
    // The ratio of the two levels in decibels should be the 6 dB set on the band, give or take
    // half a decibel.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (rmsOf (doc, 10000, 20000) / before), 6.0f, 0.5f);
    EXPECT_EQ (host.remembered["Graphic Equalizer/b5"], 6.0);

    // Repeat applies the remembered gains at once.
    host.effects.runEffect (CommandIds::graphicEqualizer, true);
    EXPECT_EQ (doc.getUndoNames().size(), 2);
}

// Closing has to undo the preview completely: no filter in the chain, playback stopped, no undo
// step and the remembered gains unchanged.
TEST (GraphicEq, ClosingWhilePreviewingAppliesNothing)
{
    WindowedHost host;
    editview_test::loadSilence (host.document, 2, 44100, 44100.0);
    host.remembered["Graphic Equalizer/b2"] = 3.0;

    host.effects.runEffect (CommandIds::graphicEqualizer, false);
    auto* editor = host.effects.getGraphicEqEditor();
    ASSERT_NE (editor, nullptr);
    editor->getPreviewButton().triggerClick();
    wavelot::test::pumpUntil ([&] { return host.effects.getEqLive() != nullptr; });
    // Moves the band away from its remembered 3 dB, so that a value saved by mistake on closing
    // would show up as -6.
    editor->getBandSlider (2).setValue (-6.0, juce::sendNotificationSync);

    host.effects.getGraphicEqWindow()->exitModalState (0);
    wavelot::test::pumpUntil ([&] { return host.effects.getGraphicEqWindow() == nullptr; });
    EXPECT_EQ (host.effects.getEqLive(), nullptr);
    EXPECT_EQ (host.preview.getLive(), nullptr);
    EXPECT_FALSE (host.playing);
    EXPECT_EQ (host.document.getUndoNames().size(), 0);
    EXPECT_EQ (host.remembered["Graphic Equalizer/b2"], 3.0);

    // Preview on, then the whole thing goes away: nothing is left in the chain.
    host.effects.runEffect (CommandIds::graphicEqualizer, false);
    host.effects.getGraphicEqEditor()->getPreviewButton().triggerClick();
    wavelot::test::pumpUntil ([&] { return host.effects.getEqLive() != nullptr; });
    host.effects.shutdown();
    EXPECT_EQ (host.preview.getLive(), nullptr);
    juce::AudioBuffer<float> block (2, 256);
    // Pulls once more after the shutdown: the source must still run without reaching for the
    // filter that was there.
    pull (host.preview, block);
}

TEST (GraphicEq, PicturesInBothThemes)
{
    wavelot::test::prepareTestDisplay();
    for (bool dark : { false, true })
    {
        setPalette (dark);
        WavelotLook look;
        // The look is a local of this pass, so it must stop being the default before the pass
        // ends. The inner block makes sure the editor is destroyed before that.
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        {
            GraphicEqEditor::Gains gains { 0, 2, 4, 1.5f, 0, -3, -6, 0, 3, 0 };
            GraphicEqEditor editor (gains, "Applies to the selection.");
            const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
            const auto file = wavelot::test::snapshotFolder().getChildFile (dark ? "graphic-eq-dark.png" : "graphic-eq-light.png");
            EXPECT_TRUE (wavelot::test::writePng (image, file).existsAsFile());

            // The background is the theme's, and the 0 dB line crosses the band area.
            EXPECT_EQ (image.getPixelAt (3, 3), Palette::window);
            const auto& slider = editor.getBandSlider (0);
            // The slider gives the position of 0 dB within itself, so its own top is added to get
            // a row of the editor's picture. The line is then looked for at the far end, in the
            // last band.
            const int y = slider.getY() + juce::roundToInt (slider.getPositionOfValue (0.0));
            EXPECT_EQ (image.getPixelAt (editor.getBandSlider (9).getRight() - 2, y), Palette::border);
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}

//==============================================================================
TEST (PreviewSource, PassesThroughBitExactAndLetsABlockByWhenBusy)
{
    effects_test::ConstantSource constant;
    PreviewSource preview (constant);
    preview.prepareToPlay (512, 48000.0);

    juce::AudioBuffer<float> expected (2, 512), block (2, 512);
    constant.getNextAudioBlock (juce::AudioSourceChannelInfo (expected));
    pull (preview, block);
    // With no live effect set, the bytes must be identical, not merely close.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (0, std::memcmp (block.getReadPointer (c), expected.getReadPointer (c), 512 * sizeof (float)));

    EqLive eq;
    GraphicEqEditor::Gains cut {};
    // Every band is cut, so the filtered block is sure to differ from the plain one.
    cut.fill (-12.0f);
    eq.setGains (cut);
    preview.setLive (&eq);

    {
        const juce::ScopedLock busy (preview.getLock());
        // The pull needs its own thread: a JUCE critical section can be entered again by the
        // thread that holds it, so a pull from here would find the lock free. Joining while the
        // lock is still held also proves that the pull does not wait for it, or the test would
        // hang.
        std::thread device ([&] { pull (preview, block); });
        device.join();
    }
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (0, std::memcmp (block.getReadPointer (c), expected.getReadPointer (c), 512 * sizeof (float)))
            << "a busy lock passes the block on untouched";

    pull (preview, block);
    EXPECT_NE (block.getSample (0, 10), expected.getSample (0, 10)) << "a free lock filters";

    // The filter has already run once above, so this counts what steady playback allocates. The
    // audio thread must not allocate, as that can block it.
    const int allocations = wavelot::test::allocationsDuring ([&] { for (int i = 0; i < 50; ++i) pull (preview, block); });
    EXPECT_EQ (allocations, 0);

    // Takes the filter out of the chain, after which blocks pass through unchanged again.
    preview.setLive (nullptr);
    pull (preview, block);
    EXPECT_EQ (block.getSample (1, 300), expected.getSample (1, 300));
}
