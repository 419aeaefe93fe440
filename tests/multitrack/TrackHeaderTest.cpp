// Track headers and their controls: what each control does to the session
// and its history, the bar texts, the header menu and the layout.
#include "tests/multitrack/MultitrackViewTestSupport.h"

#include "multitrack/TrackColours.h"

#include <gtest/gtest.h>

using namespace wavelot::test;

namespace
{
// One header bound to the session's middle track (index 1 of 3). The undo counts in the tests are
// absolute, so they rely on a new fixture starting with an empty history.
struct HeaderFixture
{
    HeaderFixture()
    {
        keepTracks (session, 3);
        header.setSize (190, 84);
    }

    size_t undoSteps() const { return session.getNumUndoSteps(); }
    // Looked up again on each call rather than kept as a reference, since a test may rebuild the
    // track list between two checks.
    const Session::Track& track() const { return session.getTracks()[1]; }

    // Declared first so that JUCE's message system is up before the header is built and goes down
    // only after it is destroyed. The session likewise has to outlive the header that is given it.
    juce::ScopedJuceInitialiser_GUI gui;
    Session session;
    TrackHeader header { session, 1 };
};

// Turns slider values into mouse positions at half the slider's height. The positions come from
// the slider's current layout, so it must have its bounds before this is called.
juce::MouseEvent sliderEvent (juce::Slider& slider, double value, double downValue, juce::ModifierKeys mods)
{
    const auto y = (float) slider.getHeight() / 2.0f;
    return mouseAt (slider, { (float) slider.getPositionOfValue (value), y }, mods,
                    { (float) slider.getPositionOfValue (downValue), y });
}
} // namespace

TEST (TrackHeader, LaysOutItsControls)
{
    HeaderFixture f;
    // At 190 wide all three rows end at x = 182, 8 short of the edge: 160 + 22, 152 + 30 and 100 +
    // 82.
    struct { juce::Component* control; juce::Rectangle<int> bounds; } rows[] = {
        { &f.header.nameLabel, { 8, 5, 100, 22 } },    { &f.header.armButton, { 112, 5, 22, 22 } },
        { &f.header.muteButton, { 136, 5, 22, 22 } },  { &f.header.soloButton, { 160, 5, 22, 22 } },
        { &f.header.volumeSlider, { 8, 32, 140, 20 } }, { &f.header.fxButton, { 152, 32, 30, 20 } },
        { &f.header.panSlider, { 8, 56, 88, 20 } },    { &f.header.inputBox, { 100, 56, 82, 20 } },
    };
    for (const auto& r : rows)
        EXPECT_EQ (r.control->getBounds(), r.bounds) << r.control->getName();

    // A small header cuts every control to what is left.
    f.header.setSize (60, 30);
    // The margins stay at 8 on the right and 5 at the bottom: 60 - 8 - 22 puts the button at x =
    // 30, and 30 - 5 leaves y = 25 as the lower limit, so from y = 5 only 20 of its 22 pixels
    // remain. The pan row would start below that limit and gets no height.
    EXPECT_EQ (f.header.soloButton.getBounds(), juce::Rectangle<int> (30, 5, 22, 20));
    EXPECT_EQ (f.header.panSlider.getHeight(), 0);
}

TEST (TrackHeader, ButtonsAndInputChangeTheTrack)
{
    struct Row
    {
        const char* what;
        // Pointers to members let one loop click each button and read the flag that belongs to it.
        juce::TextButton TrackHeader::* button;
        bool Session::Track::* field;
        size_t undoSteps;
    };
    const Row rows[] = {
        { "mute", &TrackHeader::muteButton, &Session::Track::mute, 1 },
        { "solo", &TrackHeader::soloButton, &Session::Track::solo, 1 },
        { "arm", &TrackHeader::armButton, &Session::Track::arm, 0 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // A new fixture for each row, so the undo count holds that button's click alone.
        HeaderFixture f;
        (f.header.*r.button).triggerClick();
        // triggerClick only posts a message; the click takes effect once the message loop has run.
        pumpFor (30);
        EXPECT_TRUE (f.track().*r.field);
        EXPECT_EQ (f.undoSteps(), r.undoSteps);
        (f.header.*r.button).triggerClick();
        pumpFor (30);
        EXPECT_FALSE (f.track().*r.field);
    }

    HeaderFixture f;
    EXPECT_FALSE (f.header.muteButton.getWantsKeyboardFocus());
    int shown = 0;
    f.header.onShowFx = [&] { ++shown; };
    f.header.fxButton.triggerClick();
    pumpFor (30);
    EXPECT_EQ (shown, 1);
    EXPECT_FALSE (f.header.fxButton.getToggleState()) << "the FX button does not toggle by itself";

    // Only an insert that is not bypassed lights the FX button.
    auto insert = std::make_shared<TrackFx>();
    insert->bypass = true;
    // The track shares the insert with the test, so changing bypass below reaches the track's own
    // insert; the button follows at the next refresh.
    rebuildModel (f.session, [&insert] (auto& tracks) { tracks[1].fx.push_back (insert); });
    f.header.refresh();
    EXPECT_FALSE (f.header.fxButton.getToggleState());
    insert->bypass = false;
    f.header.refresh();
    EXPECT_TRUE (f.header.fxButton.getToggleState());

    // Input choices: choosing one sets the track's pair without an undo step;
    // a track pair matching no choice keeps what the box showed.
    f.header.setInputChoices ({ "In 1+2", "In 3+4", "In 1" }, { { 0, 1 }, { 2, 3 }, { 0, -1 } });
    // Box ids are the place in the list plus one: the track's pair 0, 1 is the first choice, id 1.
    // Id 3 is the pair 0, -1, where -1 stands for no right input.
    EXPECT_EQ (f.header.inputBox.getSelectedId(), 1);
    // The synchronous notification runs the change handler inside this call, so no message loop is
    // needed before the checks.
    f.header.inputBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (f.track().inLeft, 0);
    EXPECT_EQ (f.track().inRight, -1);
    EXPECT_EQ (f.undoSteps(), 0u);
    f.session.setTrackInputs (1, 6, 7);
    f.header.refresh();
    EXPECT_EQ (f.header.inputBox.getSelectedId(), 3);
}

TEST (TrackHeader, SlidersNameAndTheirUndoSteps)
{
    HeaderFixture f;
    auto& volume = f.header.volumeSlider;

    // Bar texts.
    struct { double value; const char* text; } volumeTexts[] = { { -60.0, "Vol -inf" }, { -12.0, "Vol -12.0 dB" }, { 3.0, "Vol 3.0 dB" } };
    for (const auto& t : volumeTexts)
        EXPECT_EQ (volume.getTextFromValue (t.value), t.text);
    EXPECT_NEAR (volume.proportionOfLengthToValue (0.5), -12.0, 0.01) << "the bar's middle is -12 dB";
    // The side follows the rounded percentage, not the sign of the value: 0.0049 is 0.49 %, rounds
    // to 0 and reads C, while 0.006 is 0.6 % and reads 1 R. A text such as "Pan 0 R" would break
    // this.
    struct { double value; const char* text; } panTexts[] = {
        { 0.0, "Pan C" }, { 0.0049, "Pan C" }, { -0.0049, "Pan C" }, { -0.35, "Pan 35 L" }, { 1.0, "Pan 100 R" }, { 0.006, "Pan 1 R" },
    };
    for (const auto& t : panTexts)
        EXPECT_EQ (f.header.panSlider.getTextFromValue (t.value), t.text) << t.value;

    // A double click sets 0 dB as one step; a drag is one step however many changes it makes.
    f.session.setTrackVolumeDb (1, -20.0f);
    f.header.refresh();
    volume.mouseDoubleClick (sliderEvent (volume, -20.0, -20.0, {}));
    EXPECT_FLOAT_EQ (f.track().volumeDb, 0.0f);
    EXPECT_EQ (f.undoSteps(), 1u);

    // Setting the volume directly adds no undo step, so the total goes from 1 to 2 through the
    // drag alone. The refresh then moves the slider to -20, where the drag begins.
    f.session.setTrackVolumeDb (1, -20.0f);
    f.header.refresh();
    const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
    volume.mouseDown (sliderEvent (volume, -20.0, -20.0, leftButton));
    for (double v : { -15.0, -10.0, -8.0, -6.0 })
        volume.mouseDrag (sliderEvent (volume, v, -20.0, leftButton));
    volume.mouseUp (sliderEvent (volume, -6.0, -20.0, {}));
    // The value has gone to a position on the bar and back, so it is compared with a tolerance.
    EXPECT_NEAR (f.track().volumeDb, -6.0f, 0.3f);
    EXPECT_EQ (f.undoSteps(), 2u);

    f.header.panSlider.mouseDoubleClick (sliderEvent (f.header.panSlider, 0.5, 0.5, {}));
    EXPECT_EQ (f.undoSteps(), 3u);

    // An empty name is ignored (no step) and the label shows the old name again.
    const auto oldName = f.track().name;
    f.header.nameLabel.setText ("", juce::sendNotificationSync);
    EXPECT_EQ (f.track().name, oldName);
    EXPECT_EQ (f.undoSteps(), 3u);
    f.header.refresh();
    EXPECT_EQ (f.header.nameLabel.getText(), oldName);
    f.header.nameLabel.setText ("Guest", juce::sendNotificationSync);
    EXPECT_EQ (f.track().name, "Guest");
    EXPECT_EQ (f.undoSteps(), 4u);
}

TEST (TrackHeader, MenuColoursAndDucking)
{
    HeaderFixture f;
    f.session.setTrackColour (1, 3);
    // Drops anything the setup recorded, so the counts below start from zero.
    f.session.clearHistory();

    // Ticks: the track's colour in the submenu, the ducking switch when set.
    auto ticked = [&]
    {
        std::vector<int> ids;
        // The menu is kept in a local because the iterator refers to it throughout the loop. The
        // iterator's true argument makes it enter submenus, where the colours are.
        const auto menu = f.header.headerMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().isTicked)
                ids.push_back (it.getItem().itemID);
        return ids;
    };
    // A colour's item id is its index plus one: colour 3 is item 4, and item 8 below gives colour
    // 7. That leaves 0 free, which JUCE reports when a menu is closed without a choice.
    EXPECT_EQ (ticked(), std::vector<int> ({ 4 }));

    f.header.performMenuItem (4);
    EXPECT_EQ (f.undoSteps(), 0u) << "choosing the current colour changes nothing";
    f.header.performMenuItem (8);
    EXPECT_EQ (f.track().colour, 7);
    EXPECT_EQ (f.undoSteps(), 1u);
    f.header.performMenuItem (1000);
    EXPECT_TRUE (f.track().duck);
    EXPECT_EQ (f.undoSteps(), 2u);
    EXPECT_EQ (ticked(), std::vector<int> ({ 8, 1000 }));
    f.header.performMenuItem (0);
    EXPECT_EQ (f.undoSteps(), 2u);

    // A right-click anywhere on the header selects the track and opens the menu.
    f.session.selectTrack (0);
    f.header.mouseDown (mouseAt (f.header.nameLabel, { 5, 5 }, juce::ModifierKeys::rightButtonModifier, { 5, 5 }));
    EXPECT_EQ (f.session.getSelectedTrack(), 1);
    EXPECT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    // The menu was opened without waiting for a choice, so it is closed and the message loop run
    // before the fixture, and the header with it, is destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpFor (30);
}
