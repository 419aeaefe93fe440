// Writes PNG pictures of the Edit View's components so a person can look at
// them: to $WAVELOT_SNAPSHOT_DIR when set, else to the test's scratch folder.
#include "DocumentFixture.h"
#include "EditViewTestSupport.h"

#include "ui/Palette.h"
#include "ui/WavelotLook.h"
#include "editview/OverviewBar.h"
#include "ui/TimeRuler.h"
#include "editview/TransportPanel.h"
#include "editview/UndoHistory.h"
#include "editview/WaveformView.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace editview_test;

namespace
{
// At namespace scope these can be read by lambdas that capture nothing, such as the play position
// callback in fill.
constexpr double rate = 44100.0;
constexpr int seconds = 20;

/** Twenty seconds of something like speech: voiced syllables in phrases
    with pauses, a little room noise, the right channel a quieter copy. */
float speechLike (int channel, int i)
{
    // The value depends on channel and index alone, so each run draws the same waveform.
    const double t = i / rate;
    // Cutting off the negative half of a 3.1 Hz sine and squaring the rest gives about three soft
    // pulses a second with silence between them.
    const double syllable = std::pow (std::max (0.0, std::sin (juce::MathConstants<double>::twoPi * 3.1 * t)), 2.0);
    // Each 5 s stretch has 3.8 s at full level, then 1.2 s at 3 percent. At 9.5 s the remainder is
    // 4.5, so that moment lies in a pause.
    const double phrase = std::fmod (t, 5.0) < 3.8 ? 1.0 : 0.03;
    const double pitch = 140.0 + 30.0 * std::sin (t * 1.7);
    const double voice = 0.55 * std::sin (juce::MathConstants<double>::twoPi * pitch * t)
                         + 0.25 * std::sin (juce::MathConstants<double>::twoPi * 2.0 * pitch * t + 0.3)
                         + 0.12 * std::sin (juce::MathConstants<double>::twoPi * 3.0 * pitch * t + 1.1);
    // With u = t - 16 the phase is 200u + 900u², so the frequency is 200 + 1800u: it climbs from
    // 200 Hz at 16 s to 7400 Hz at 20 s.
    const double sweep = t > 16.0 ? 0.3 * std::sin (juce::MathConstants<double>::twoPi * (200.0 + 900.0 * (t - 16.0)) * (t - 16.0)) : 0.0;
    // Unsigned arithmetic wraps without undefined behaviour, which makes the product a cheap
    // scrambler of the index. The remainder 0 to 999 maps to -1 to 0.998 before scaling.
    const double noise = 0.004 * ((((unsigned) i * 1103515245u + 12345u) >> 16) % 1000 / 500.0 - 1.0);
    const double sample = syllable * phrase * voice + sweep + noise;
    return (float) (channel == 0 ? sample : 0.7 * sample);
}

/** The Edit View's components laid out as the main window places them. */
struct EditViewPicture : public juce::Component
{
    // setSize comes last because it triggers resized, which places the three children.
    explicit EditViewPicture (AudioDocument& doc) : view (doc), bar (doc, view)
    {
        addAndMakeVisible (bar);
        addAndMakeVisible (view);
        addAndMakeVisible (panel);
        setSize (1100, 600);
    }

    // At 1100 by 600 the panel takes y 442 to 600, the bar sits at (4, 2) and is 1092 by 42, and
    // the view at (4, 48) is 1092 by 392. The 4 px strips at the sides stay uncovered, and the
    // theme test reads its window colour there.
    void resized() override
    {
        auto area = getLocalBounds();
        panel.setBounds (area.removeFromBottom (158));
        area.reduce (4, 2);
        bar.setBounds (area.removeFromTop (42));
        area.removeFromTop (4);
        view.setBounds (area);
    }

    // Reads the palette at each paint, so a theme switch shows in the next snapshot without
    // rebuilding the component.
    void paint (juce::Graphics& g) override { g.fillAll (Palette::window); }

    WaveformView view;
    OverviewBar bar;
    TransportPanel panel;
};

struct Snapshots : public ::testing::Test
{
    // Builds one busy scene for all the pictures: cues and a selection inside a view of 1 s to 17
    // s, with audio left over on both sides so that the overview bar has something to shade.
    void SetUp() override
    {
        setPalette (true);
        look = std::make_unique<WavelotLook>();
        // JUCE keeps a bare pointer here, so the fixture has to own the look for as long as it is
        // the default.
        juce::LookAndFeel::setDefaultLookAndFeel (look.get());

        loadAudio (doc, 2, seconds * (int) rate, rate, speechLike);
        doc.setFile (juce::File ("/home/presenter/shows/morning-call.wav"));
        doc.setCues ({ { (juce::int64) (2.5 * rate), "Intro" },
                       { (juce::int64) (9.0 * rate), "Caller one" },
                       { (juce::int64) (14.2 * rate), "A very long cue name that does not fit into its label" } });
        doc.setSelectionStart ((juce::int64) (5.6 * rate));
        doc.setSelectionEnd ((juce::int64) (8.1 * rate));
        doc.setCursor (doc.getSelectionStart());
        doc.setViewStart ((juce::int64) (1.0 * rate));
        doc.setViewEnd ((juce::int64) (17.0 * rate));
    }

    // The default is cleared before the look is destroyed; the other order would leave JUCE with a
    // dangling pointer.
    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        look.reset();
    }

    // Gives the view and the panel the same play position, 11.3 s, through their separate routes,
    // so the two agree in the picture.
    void fill (EditViewPicture& picture)
    {
        picture.view.getPlayPosition = [] { return (juce::int64) (11.3 * rate); };
        picture.view.setMarkers ({ { (juce::int64) (3.85 * rate), (juce::int64) (4.6 * rate), 0xffff9f0a, true },
                                   { (juce::int64) (12.0 * rate), (juce::int64) (12.4 * rate), 0xffbf5af2, false } });
        // Reads the document whenever the panel asks, so the numbers follow later changes. It
        // captures the fixture, which outlives the picture made inside each test.
        picture.panel.getInfo = [this]
        {
            PanelInfo info;
            info.hasAudio = true;
            info.sampleRate = doc.getSampleRate();
            info.selectionStart = doc.getSelectionStart();
            info.selectionEnd = doc.getSelectionEnd();
            info.viewStart = doc.getViewStart();
            info.viewEnd = doc.getViewEnd();
            // Fixed text that fits the loaded audio: 882000 samples in 2 channels of 2 bytes are
            // 3528000 bytes, about 3.4 MB.
            info.details = "44100 Hz  16-bit  Stereo  3.4 MB";
            return info;
        };
        picture.panel.setPosition ((juce::int64) (11.3 * rate));
        picture.panel.setTransportState (true, false, false);
        picture.panel.setStatus ("Opened morning-call.wav  (" + formatTime (doc.getLength(), rate) + ")");
        for (int i = 0; i < 3; ++i)
            picture.panel.setLevels (0.62f, 0.41f);
    }

    // Reads the picture back from disk, so later pixel checks see what was really written. A file
    // that cannot be loaded gives a null image of size 0, which fails the size checks.
    static juce::Image expectWritten (const juce::File& file, int width, int height)
    {
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
        const auto image = juce::ImageFileFormat::loadFrom (file);
        EXPECT_EQ (image.getWidth(), width);
        EXPECT_EQ (image.getHeight(), height);
        return image;
    }

    /** How many pixels of a region differ clearly from the colour behind them. */
    static int pixelsUnlike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                // Only brightness counts, so faint smoothing at glyph edges and a change of hue at
                // equal brightness are both ignored.
                const auto p = image.getPixelAt (x, y);
                count += std::abs (p.getPerceivedBrightness() - background.getPerceivedBrightness()) > 0.2f ? 1 : 0;
            }
        return count;
    }


    std::unique_ptr<WavelotLook> look;
    AudioDocument doc;
};

// Switches the theme on a living component instead of building a second one, so it also covers the
// change itself. The palette changes first, then the look takes the colours over, then the
// components are told.
TEST_F (Snapshots, EditViewInBothThemes)
{
    EditViewPicture picture (doc);
    fill (picture);

    const auto dark = writeSnapshot (picture, "edit-view-dark");
    expectWritten (dark, 1100, 600);

    setPalette (false);
    look->applyColours();
    picture.sendLookAndFeelChange();
    const auto light = writeSnapshot (picture, "edit-view-light");
    expectWritten (light, 1100, 600);

    // The themes differ around the views and keep the dark waveform area.
    const auto darkImage = juce::ImageFileFormat::loadFrom (dark);
    const auto lightImage = juce::ImageFileFormat::loadFrom (light);
    EXPECT_EQ (darkImage.getPixelAt (1, 300), juce::Colour (0xff202020));
    EXPECT_EQ (lightImage.getPixelAt (1, 300), juce::Colour (0xfff3f3f3));
    // This point is 12 px below the top of the waveform view.
    EXPECT_EQ (lightImage.getPixelAt (600, 60), darkImage.getPixelAt (600, 60));
}

TEST_F (Snapshots, SpectralViewOverviewBarAndUndoHistory)
{
    EditViewPicture picture (doc);
    fill (picture);
    picture.view.setSpectralView (true);
    // Painting is what requests the spectra, so this first picture is thrown away. The one written
    // below is taken after the wait, which is fatal on failure because the spectral picture would
    // be incomplete.
    picture.view.createComponentSnapshot (picture.view.getLocalBounds());   // asks for the spectra
    ASSERT_TRUE (picture.view.waitForSpectra());

    expectWritten (writeSnapshot (picture.view, "spectral-view"), picture.view.getWidth(), picture.view.getHeight());

    const auto overview = expectWritten (writeSnapshot (picture.bar, "overview-bar"), picture.bar.getWidth(), picture.bar.getHeight());
    {
        // The box frames the visible range in yellow; the audio outside it is shaded.
        const auto box = picture.bar.visibleBox().toNearestInt();
        // The view starts at 1 s of 20 s, so the box's left side is near x 1090 / 20 + 1 = 55.5.
        // High red and green with low blue make yellow.
        const auto edge = overview.getPixelAt (box.getX(), box.getCentreY());
        EXPECT_GT (edge.getRed(), 150) << edge.toDisplayString (true);
        EXPECT_GT (edge.getGreen(), 150) << edge.toDisplayString (true);
        EXPECT_LT (edge.getBlue(), 120) << edge.toDisplayString (true);

        // Row 3 is close to the top edge. At 9.5 s the audio is in a pause and stays near the
        // centre line, so the pixel inside the box shows background. The other point, 0.4 s, lies
        // before the view start.
        const int y = 3;
        const int outside = (int) picture.bar.sampleToX ((juce::int64) (0.4 * rate));
        const int inside = (int) picture.bar.sampleToX ((juce::int64) (9.5 * rate));
        EXPECT_LT (overview.getPixelAt (outside, y).getBrightness(), overview.getPixelAt (inside, y).getBrightness());
    }

    for (auto name : { "Trim", "Delete", "Amplified 3.0 dB", "Add Cue", "Normalized to -1.0 dB" })
    {
        // The position comes from the number of cues so far; three exist from SetUp, so the first
        // new one goes to sample 3000.
        doc.addCue ((juce::int64) doc.getCues().size() * 1000, name);
    }
    // Taking back one of the five steps leaves both kinds of row to check, done and undone.
    doc.undo();
    UndoHistory history (doc);
    history.refresh();
    // The test sets no size, so 300 by 380 is the size the history gives itself.
    const auto steps = expectWritten (writeSnapshot (history, "undo-history"), 300, 380);

    // Rows of 24 px from y = 6: the opened file, four steps done (the last
    // one the current row, tinted in the accent), one undone, then nothing.
    auto row = [] (int index) { return juce::Rectangle<int> (6, 6 + 24 * index, 288, 24); };
    // Only the left 120 px of each row are searched, where the text begins.
    for (int index = 0; index < 6; ++index)
        EXPECT_GT (pixelsUnlike (steps, row (index).withWidth (120), Palette::panel), 10) << "text in row " << index;
    for (int index = 6; index < 15; ++index)
        EXPECT_EQ (pixelsUnlike (steps, row (index), Palette::panel), 0) << "row " << index << " is empty";

    // x 280 is near the right end of the row, clear of the text, so it shows the row's own
    // background.
    const auto tint = steps.getPixelAt (280, row (4).getCentreY());
    EXPECT_NE (tint, Palette::panel) << "the current row is tinted";
    EXPECT_GT (tint.getBlue(), tint.getRed());
    for (int index : { 0, 3, 5 })
        EXPECT_EQ (steps.getPixelAt (280, row (index).getCentreY()), Palette::panel) << "row " << index;
    // Finds the strongest contrast in an area instead of counting pixels, since a count would grow
    // with the length of the text and hide the dimming.
    auto strongest = [&] (juce::Rectangle<int> area)
    {
        float most = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                most = std::max (most, std::abs (steps.getPixelAt (x, y).getPerceivedBrightness()
                                                 - Palette::panel.getPerceivedBrightness()));
        return most;
    };
    // Row 3 is the reference because row 4 carries the tint, which would add to its contrast.
    EXPECT_LT (strongest (row (5)), strongest (row (3)) - 0.1f) << "the undone step is dimmed";
}

// The two widths are one pixel apart, on either side of the switch between the narrow and the wide
// layout. Recording is on in the narrow one only, so both states get a picture.
TEST_F (Snapshots, TransportPanelInBothLayouts)
{
    for (int width : { 866, 867 })
    {
        EditViewPicture picture (doc);
        fill (picture);
        // Overrides the width of 1100 that the parent's layout gave the panel; the parent is not
        // resized again, so this size stays.
        picture.panel.setSize (width, 158);
        picture.panel.setRecording (width == 866);
        const auto name = juce::String ("transport-") + (width == 866 ? "narrow" : "wide");
        const auto image = expectWritten (writeSnapshot (picture.panel, name), width, 158);
        SCOPED_TRACE (name.toStdString());

        // The clock: green digits on its own near-black face.
        const auto clockFace = picture.panel.getClockArea();
        // An empty area would leave the digit count below with nothing to scan, so the test stops
        // here.
        ASSERT_FALSE (clockFace.isEmpty());
        // Six pixels in from the left edge the face is still free of digits.
        EXPECT_EQ (image.getPixelAt (clockFace.getX() + 6, clockFace.getCentreY()), juce::Colour (0xff0b100c));
        int greenDigits = 0;
        for (int y = clockFace.getY(); y < clockFace.getBottom(); ++y)
            for (int x = clockFace.getX(); x < clockFace.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // The limit on red keeps white and yellow pixels out of the count, as they are
                // high in green too.
                greenDigits += p.getGreen() > 180 && p.getRed() < 140 ? 1 : 0;
            }
        EXPECT_GT (greenDigits, 100) << "the position is shown";

        // The status line: the message on the left, the file's details on the right.
        const auto status = picture.panel.getStatusArea();
        // Only the outer thirds are searched, so text in the middle cannot stand in for either
        // side.
        const auto left = status.withWidth (status.getWidth() / 3);
        const auto right = status.withTrimmedLeft (status.getWidth() * 2 / 3);
        // Two rows are trimmed off the top so that the border line at y 0 cannot pass as text.
        EXPECT_GT (pixelsUnlike (image, left.withTrimmedTop (2), Palette::window), 20);
        EXPECT_GT (pixelsUnlike (image, right.withTrimmedTop (2), Palette::window), 20);
        EXPECT_EQ (image.getPixelAt (width / 2, 0), Palette::border) << "the line along the top";
    }
}
} // namespace
