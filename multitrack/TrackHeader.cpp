/*
 * Shows and edits one track's name, switches, volume, pan and record input. User actions go from
 * the controls' callbacks into the session, and refresh copies the session's values back without
 * notifications, so the two directions do not feed each other. The track is known by its index,
 * which is checked again before track data is read because the track may have gone. volumeHeld and
 * panHeld mark a running drag, during which refresh leaves that slider's value alone.
 */
#include "multitrack/TrackHeader.h"

#include "multitrack/TrackColours.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{
// Shares one result number with the colour items, whose ids are 1 to the table's size, so it must
// stay above them.
constexpr int menuDuck = 1000;

/** Skew that puts -12 dB at the middle of a -60 .. +12 dB bar. */
double volumeSkew() noexcept
{
    // A slider's proportion is the linear one raised to the skew. -12 dB lies 48 dB into the 72 dB
    // range, so the linear proportion is 2/3, and 2/3 to the power of about 1.71 is 0.5.
    return std::log (0.5) / std::log (48.0 / 72.0);
}

void setUpToggle (juce::TextButton& button, juce::uint32 onColour, const juce::String& tooltip)
{
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
    button.setTooltip (tooltip);
    button.setWantsKeyboardFocus (false);
}
} // namespace

juce::String volumeBarText (const juce::String& prefix, double db)
{
    // The bottom of the bar reads as silence: -60 gives "Vol -inf", while -59.9 gives "Vol -59.9
    // dB".
    if (db <= -60.0)
        return prefix + " -inf";

    return prefix + " " + juce::String (db, 1) + " dB";
}

juce::String panBarText (double pan)
{
    // Half of the slider's 0.01 step, so only the centre reads as "C" and a tiny rounding
    // remainder is not shown as "0 L" or "0 R". Beyond it, -0.5 gives "Pan 50 L" and 0.25 gives
    // "Pan 25 R".
    if (std::abs (pan) < 0.005)
        return "Pan C";

    return "Pan " + juce::String ((int) std::lround (std::abs (pan) * 100.0)) + (pan < 0.0 ? " L" : " R");
}

void setUpVolumeBar (juce::Slider& slider, const juce::String& prefix)
{
    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.textFromValueFunction = [prefix] (double value) { return volumeBarText (prefix, value); };
    slider.setRange (-60.0, 12.0, 0.1);
    slider.setSkewFactor (volumeSkew());
    slider.setDoubleClickReturnValue (true, 0.0);
    slider.setWantsKeyboardFocus (false);
}

//==============================================================================
TrackHeader::TrackHeader (Session& s, int index)
    : session (s), trackIndex (index)
{
    nameLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    // Editing starts on a double click only, which leaves the single click free to select the
    // track.
    nameLabel.setEditable (false, true, false);
    nameLabel.onTextChange = [this]
    {
        const auto text = nameLabel.getText();

        // An empty name is not passed on, so the track keeps the one it has.
        if (text.isNotEmpty())
            session.setTrackName (trackIndex, text);
    };
    // The label covers part of the header and takes its own clicks; listening to it lets mouseDown
    // select the track or open the menu there too.
    nameLabel.addMouseListener (this, false);

    setUpToggle (muteButton, 0xFFE8B000, "Mute");
    setUpToggle (soloButton, 0xFF3CC83C, "Solo");
    setUpToggle (armButton, 0xFFE03030, "Arm for recording");
    muteButton.onClick = [this] { session.setTrackMute (trackIndex, muteButton.getToggleState()); };
    soloButton.onClick = [this] { session.setTrackSolo (trackIndex, soloButton.getToggleState()); };
    armButton.onClick = [this] { session.setArmed (trackIndex, armButton.getToggleState()); };

    fxButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF6FA8FF));
    fxButton.setTooltip ("Insert effects (plugins) on this track");
    fxButton.setWantsKeyboardFocus (false);
    fxButton.onClick = [this]
    {
        if (onShowFx)
            onShowFx();
    };

    inputBox.setTooltip ("Record input for this track");
    inputBox.setWantsKeyboardFocus (false);
    inputBox.onChange = [this]
    {
        const auto k = inputBox.getSelectedItemIndex();

        // The index is -1 when nothing is selected, and the choices may be empty until
        // setInputChoices is called.
        if (k >= 0 && k < (int) inputChoices.size())
            session.setTrackInputs (trackIndex, inputChoices[(size_t) k].left, inputChoices[(size_t) k].right);
    };

    setUpVolumeBar (volumeSlider, "Vol");
    volumeSlider.setTooltip ("Track volume (double-click for 0 dB)");
    // The undo step is taken once, before the first value of the drag arrives, so the whole drag
    // is undone in one go although onValueChange writes many values.
    volumeSlider.onDragStart = [this] { volumeHeld = true; session.pushUndo(); };
    volumeSlider.onDragEnd = [this] { volumeHeld = false; };
    volumeSlider.onValueChange = [this] { session.setTrackVolumeDb (trackIndex, (float) volumeSlider.getValue()); };

    panSlider.setSliderStyle (juce::Slider::LinearBar);
    panSlider.textFromValueFunction = [] (double value) { return panBarText (value); };
    panSlider.setRange (-1.0, 1.0, 0.01);
    panSlider.setDoubleClickReturnValue (true, 0.0);
    panSlider.setWantsKeyboardFocus (false);
    panSlider.setTooltip ("Track pan (double-click for centre)");
    panSlider.onDragStart = [this] { panHeld = true; session.pushUndo(); };
    panSlider.onDragEnd = [this] { panHeld = false; };
    panSlider.onValueChange = [this] { session.setTrackPan (trackIndex, (float) panSlider.getValue()); };

    for (auto* child : std::initializer_list<juce::Component*> { &nameLabel, &muteButton, &soloButton, &armButton,
                                                                 &fxButton, &volumeSlider, &panSlider, &inputBox })
        addAndMakeVisible (child);

    refresh();
}

TrackHeader::~TrackHeader()
{
    // Pairs with the addMouseListener call in the constructor.
    nameLabel.removeMouseListener (this);
}

void TrackHeader::setInputChoices (const juce::StringArray& names, const std::vector<TrackInputPair>& pairs)
{
    // names and pairs run in parallel: entry k of the box stands for pairs[k]. The box is cleared
    // silently so that refilling it does not write an input to the session, and refresh then
    // selects the track's own pair again.
    inputChoices = pairs;
    inputBox.clear (juce::dontSendNotification);
    inputBox.addItemList (names, 1);
    refresh();
}

void TrackHeader::refresh()
{
    if (! session.isValidTrack (trackIndex))
        return;

    const auto& track = session.getTracks()[(size_t) trackIndex];

    // A name being typed is not overwritten by a session change that arrives meanwhile.
    if (! nameLabel.isBeingEdited())
        nameLabel.setText (track.name, juce::dontSendNotification);

    muteButton.setToggleState (track.mute, juce::dontSendNotification);
    soloButton.setToggleState (track.solo, juce::dontSendNotification);
    armButton.setToggleState (track.arm, juce::dontSendNotification);

    bool anyActive = false;

    // The button lights when at least one insert is running: of two inserts with one bypassed it
    // is lit, with both bypassed or an empty chain it is not.
    for (const auto& insert : track.fx)
        anyActive = anyActive || (insert != nullptr && ! insert->bypass.load());

    fxButton.setToggleState (anyActive, juce::dontSendNotification);

    // A slider being dragged is not pulled back by the changes its own drag makes.
    if (! volumeHeld)
        volumeSlider.setValue (track.volumeDb, juce::dontSendNotification);

    if (! panHeld)
        panSlider.setValue (track.pan, juce::dontSendNotification);

    // setValue does nothing when the value is unchanged, so the texts are brought up to date
    // separately.
    volumeSlider.updateText();
    panSlider.updateText();

    const TrackInputPair current { track.inLeft, track.inRight };

    for (size_t k = 0; k < inputChoices.size(); ++k)
        if (inputChoices[k] == current)
        {
            // Combo box ids start at 1, as 0 means no selection; choice k therefore has id k + 1,
            // matching the first id given in setInputChoices.
            inputBox.setSelectedId ((int) k + 1, juce::dontSendNotification);
            break;
        }

    repaint();
}

//==============================================================================
void TrackHeader::mouseDown (const juce::MouseEvent& e)
{
    // Any mouse button selects, so a right click opens the menu on a track that is already the
    // selected one.
    session.selectTrack (trackIndex);
    session.sendChangeMessage();

    if (! e.mods.isRightButtonDown() || ! session.isValidTrack (trackIndex))
        return;

    // The menu returns at once and answers later, by which time the header may have been deleted;
    // the safe pointer is then null and the answer is dropped.
    juce::Component::SafePointer<TrackHeader> safe (this);
    headerMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safe] (int result)
                        {
                            if (safe != nullptr)
                                safe->performMenuItem (result);
                        });
}

juce::PopupMenu TrackHeader::headerMenu() const
{
    juce::PopupMenu menu;

    if (! session.isValidTrack (trackIndex))
        return menu;

    const auto& track = session.getTracks()[(size_t) trackIndex];
    const auto& table = trackColourNames();
    const auto current = clampTrackColour (track.colour);

    juce::PopupMenu colours;

    for (int n = 0; n < (int) table.size(); ++n)
        colours.addColouredItem (n + 1, table[(size_t) n].name, juce::Colour (table[(size_t) n].argb), true, n == current);

    menu.addSubMenu ("Colour", colours);
    menu.addSeparator();
    menu.addItem (menuDuck, "Duck Under Other Tracks", true, track.duck);
    return menu;
}

void TrackHeader::performMenuItem (int itemId)
{
    // 0 means the menu was closed without a choice. The track is checked again because the session
    // may have changed while the menu was open.
    if (itemId == 0 || ! session.isValidTrack (trackIndex))
        return;

    if (itemId == menuDuck)
        session.setTrackDuck (trackIndex, ! session.getTracks()[(size_t) trackIndex].duck);
    else if (itemId >= 1 && itemId <= (int) trackColourNames().size())
        session.setTrackColour (trackIndex, itemId - 1);
}

//==============================================================================
void TrackHeader::paint (juce::Graphics& g)
{
    // The frame sits 2 pixels inside each edge, hence 4 less in both directions, never below zero
    // in a very small header.
    const auto ws = std::max (0, getWidth() - 4);
    const auto hs = std::max (0, getHeight() - 4);
    const auto valid = session.isValidTrack (trackIndex);
    const auto selected = valid && session.getSelectedTrack() == trackIndex;

    g.fillAll (Palette::window);
    drawFramedRect (g, { 2, 2, ws, hs }, selected ? Palette::controlHover : Palette::panel, 6.0f);

    if (! valid)
        return;

    const auto& track = session.getTracks()[(size_t) trackIndex];
    g.setColour (trackColourFor (track.colour));
    g.fillRoundedRectangle ((float) (ws - 3), 8.0f, 3.0f, (float) (hs - 12), 1.5f);

    if (track.duck)
    {
        const auto stripHeight = std::min (hs, 14);
        g.setColour (Palette::textDim);
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        // The text ends at x = ws - 7, 4 pixels short of the colour strip that starts at ws - 3.
        g.drawText ("DUCKS", juce::Rectangle<int> (2, hs - stripHeight + 2, std::max (0, ws - 9), stripHeight),
                    juce::Justification::centredRight, true);
    }

    if (selected)
    {
        g.setColour (Palette::accent);
        // Centres the 28 pixel mark on the frame: with hs = 80 it runs from 28 to 56, around the
        // frame's middle at 42.
        g.fillRoundedRectangle (3.0f, (float) (hs / 2 + 2 - 14), 3.0f, 28.0f, 1.5f);
    }
}

void TrackHeader::resized()
{
    auto area = juce::Rectangle<int> (8, 5, std::max (0, getWidth() - 16), std::max (0, getHeight() - 10));

    // The rows and gaps need 22 + 5 + 20 + 4 + 20 = 71 pixels, so a header 81 high shows them in
    // full. A lower one squeezes the last rows first, since each removal takes no more than is
    // left.
    auto row1 = area.removeFromTop (std::min (22, area.getHeight()));
    // Taken from the right, so the buttons read arm, mute, solo from left to right, and the name
    // gets the remainder: 90 pixels in a header 180 wide.
    soloButton.setBounds (row1.removeFromRight (22));
    row1.removeFromRight (2);
    muteButton.setBounds (row1.removeFromRight (22));
    row1.removeFromRight (2);
    armButton.setBounds (row1.removeFromRight (22));
    row1.removeFromRight (4);
    nameLabel.setBounds (row1);

    area.removeFromTop (5);
    auto row2 = area.removeFromTop (20);
    fxButton.setBounds (row2.removeFromRight (30));
    row2.removeFromRight (4);
    volumeSlider.setBounds (row2);

    area.removeFromTop (4);
    auto row3 = area.removeFromTop (20);
    inputBox.setBounds (row3.removeFromRight (82));
    row3.removeFromRight (4);
    panSlider.setBounds (row3);
}
