// Draws a generated session in both themes into multitrack-view-dark.png and
// multitrack-view-light.png for a person to look at, and checks a few pixels
// that must hold in any look.
#include "tests/multitrack/MultitrackViewTestSupport.h"

#include "bench/SpeechLikeSignal.h"
#include "document/StoreWriter.h"
#include "support/Pictures.h"
#include "support/TestDisplay.h"
#include "ui/Palette.h"
#include "ui/WavelotLook.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
constexpr double rate = 44100.0;

juce::int64 seconds (double s) { return (juce::int64) (s * rate); }

int addSpeech (Session& session, int track, double at, double length, int channels, const juce::String& name)
{
    const auto buffer = makeSpeechLikeSignal (channels, rate, length);
    return session.addClip (storeFromBuffer (buffer), rate, name, {}, track, seconds (at));
}

/** Six tracks: a selected green clip with fades and +3 dB, two blue clips
    overlapping, a ducking music bed whose volume envelope is being edited,
    a purple clip with a pan envelope, an armed track taking a recording. */
void buildSession (Session& session)
{
    keepTracks (session, 6);
    const char* names[] = { "Host", "Guest", "Music", "Ads", "Take", "Spare" };
    const int colours[] = { 0, 1, 5, 2, 3, 7 };
    for (int i = 0; i < 6; ++i)
    {
        session.setTrackName (i, names[i]);
        session.setTrackColour (i, colours[i]);
    }

    const auto host = addSpeech (session, 0, 0.5, 8.0, 1, "Host intro");
    session.setClipFades (host, seconds (1.0), seconds (1.5));
    session.setClipGainDb (host, 3.0f);

    addSpeech (session, 1, 2.0, 6.0, 2, "Guest answer");
    addSpeech (session, 1, 6.8, 5.0, 2, "Guest follow-up");

    const auto music = addSpeech (session, 2, 0.0, 19.0, 2, "Theme bed");
    session.setClipEnvelope (music, false, { { 0, 1.0f }, { seconds (4.0), 0.4f }, { seconds (9.0), 0.4f },
                                             { seconds (11.0), 1.2f }, { seconds (19.0), 1.0f } });
    session.setTrackDuck (2, true);

    const auto ads = addSpeech (session, 3, 12.0, 6.0, 1, "Sponsor read");
    session.setClipEnvelope (ads, true, { { 0, -0.6f }, { seconds (6.0), 0.6f } });
    session.setClipGainDb (ads, -4.5f);

    session.setArmed (4, true);
    session.setTrackVolumeDb (2, -9.0f);
    session.setTrackPan (1, 0.35f);
    session.setTrackMute (5, true);
    session.selectClip (host);
    session.selectTrack (0);
    session.setVisibleRange (0, seconds (20.0));
    session.setSelection (seconds (9.0), seconds (11.0));
    session.setCursor (seconds (9.0));
    session.setMasterVolumeDb (-1.5f);
}
} // namespace

TEST (MultitrackViewPicture, GeneratedSessionInBothThemes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    prepareTestDisplay();

    for (bool dark : { true, false })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        setPalette (dark);
        WavelotLook look;
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        {
            Session session;
            buildSession (session);
            MultitrackView view (session);
            view.setSize (1280, 560);
            view.setInputChoices ({ "In 1+2", "In 1", "In 2" }, { { 0, 1 }, { 0, -1 }, { 1, -1 } });
            view.playheadPosition = [] { return seconds (12.5); };
            pumpFor (30);

            // A take of 3.5 s being recorded onto the armed track from 4 s.
            StoreWriter writer (1);
            const auto take = makeSpeechLikeSignal (1, rate, 3.5);
            writer.appendBuffer (take, 0, take.getNumSamples());
            view.setLiveTakes ({ { 4, &writer, seconds (4.0), 1.0 } });

            // Volume envelopes being edited: the point at 11 s held and
            // dragged far below the clip, so it shows red until released.
            view.setEnvelopeMode (1);
            const auto& bed = session.getTracks()[2].clips.front();
            const juce::Point<float> point (view.timeToX (seconds (11.0)),
                                            MultitrackView::envelopeY (false, 1.2f, view.clipBodyRect (2, bed)));
            const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
            view.mouseDown (mouseAt (view, point, leftButton, point));
            view.mouseDrag (mouseAt (view, point + juce::Point<float> (0.0f, 120.0f), leftButton, point));

            const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
            const auto file = snapshotFolder().getChildFile (dark ? "multitrack-view-dark.png" : "multitrack-view-light.png");
            EXPECT_TRUE (writePng (image, file).existsAsFile());

            // The play head, the live take's red title strip, the outline of
            // the green clip, that of the clip being edited (selected by the
            // press) and the theme's background.
            const auto playX = (int) view.timeToX (seconds (12.5));
            EXPECT_EQ (image.getPixelAt (playX, 2 * 84 - 20), juce::Colour (0xFFFF453A));
            EXPECT_EQ (image.getPixelAt ((int) view.timeToX (seconds (6.5)), 4 * 84 + 8), juce::Colour (0xFF8A1C22));
            EXPECT_EQ (image.getPixelAt ((int) view.timeToX (seconds (3.0)), 2), juce::Colour (0xFF2F6F2F));
            EXPECT_EQ (session.getSelectedClip(), bed.id);
            EXPECT_EQ (image.getPixelAt ((int) view.timeToX (seconds (3.0)), 2 * 84 + 2), juce::Colour (0xFFFFD60A));
            EXPECT_EQ (image.getPixelAt (600, 560 - 30), Palette::window);

            for (int i = 0; i < view.getNumHeaders(); ++i)
                EXPECT_EQ (view.getHeader (i)->volumeSlider.getValue(), session.getTracks()[(size_t) i].volumeDb) << i;

            view.mouseUp (mouseAt (view, point, {}, point));
            EXPECT_EQ (session.getTracks()[2].clips.front().volumeEnv.size(), 4u) << "released far off, the point went";
            view.setLiveTakes ({});
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}
