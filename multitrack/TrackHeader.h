#pragma once

#include "multitrack/Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** A record input choice of a track: the device's input channels counted
    from 0, right negative for a mono input. */
struct TrackInputPair
{
    int left = 0;
    int right = 1;

    bool operator== (const TrackInputPair& other) const noexcept { return left == other.left && right == other.right; }
};

/** The header at the left of a track's lane in the Multitrack View: the name,
    a colour stripe, mute, solo, record-arm and insert buttons, the record
    input, volume and pan bars, and a right-click menu with the track colour
    and the ducking switch. Every control changes the session through its
    setters; refresh() brings the controls back in line with the track.
    The header shows one track for its whole life. Message thread only. */
class TrackHeader : public juce::Component
{
public:
    TrackHeader (Session& session, int trackIndex);
    ~TrackHeader() override;

    /** Brings every control in line with the track (nothing when the index
        is no longer a track). */
    void refresh();

    /** Replaces the record input choices (names as items 1, 2, 3 ...) and refreshes. */
    void setInputChoices (const juce::StringArray& names, const std::vector<TrackInputPair>& pairs);

    /** The header menu: the "Colour" submenu (ids 1 .. 8, the track's colour
        ticked) and "Duck Under Other Tracks" (id 1000, ticked when set). */
    juce::PopupMenu headerMenu() const;

    /** The header menu's action for a chosen item id: 1 .. 8 a colour, 1000 the
        ducking switch; 0 does nothing. */
    void performMenuItem (int itemId);

    int getTrackIndex() const noexcept { return trackIndex; }

    /** Set by the view: opens this track's insert rack. */
    std::function<void()> onShowFx;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The controls, reachable for tests and the self test.
    juce::Label nameLabel;
    juce::TextButton muteButton { "M" };
    juce::TextButton soloButton { "S" };
    juce::TextButton armButton { "R" };
    juce::TextButton fxButton { "FX" };
    juce::Slider volumeSlider;
    juce::Slider panSlider;
    juce::ComboBox inputBox;

private:
    Session& session;
    const int trackIndex;
    std::vector<TrackInputPair> inputChoices;
    bool volumeHeld = false, panHeld = false; // between a slider's drag start and end

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackHeader)
};

/** Volume bar text: "<prefix> -inf" at -60 dB or below, else "<prefix> "
    with the value to one decimal and " dB". */
juce::String volumeBarText (const juce::String& prefix, double db);

/** Pan bar text: "Pan C" within 0.005 of centre, else "Pan <n> L" or "Pan <n> R". */
juce::String panBarText (double pan);

/** Sets up a linear volume bar of -60 .. +12 dB in 0.1 steps whose middle is
    -12 dB, resetting to 0 dB on double-click or Alt-click, labelled through
    volumeBarText with the prefix, taking no keyboard focus. */
void setUpVolumeBar (juce::Slider& slider, const juce::String& prefix);
