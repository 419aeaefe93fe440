#pragma once

#include "ui/GlyphButton.h"
#include "editview/LevelMeter.h"
#include "editview/PanelInfo.h"

#include <atomic>
#include <functional>
#include <memory>

/** The strip along the bottom of the main window: fourteen glyph buttons
    (transport and zoom), the time clock, the selection and view readout, the
    stereo level meter and, along the bottom edge, the status line.

    It holds no document state: the owner fills the callbacks and pushes the
    clock position, button states and meter levels in from its timer; each of
    those repaints only its own rectangle. A panel of 867 px or more lays the
    transport block out in the middle (wide); a smaller one packs everything
    from the left (narrow). */
class TransportPanel : public juce::Component
{
public:
    TransportPanel();
    ~TransportPanel() override;

    /** Asked for on every paint; without it the panel shows no audio at 44100 Hz. */
    std::function<PanelInfo()> getInfo;

    /** One per button, called on click when set at that moment. */
    std::function<void()> onStop, onPlay, onPause, onPlayToEnd, onPlayLooped, onGoToStart, onRewind,
                          onFastForward, onGoToEnd, onZoomIn, onZoomOut, onZoomOutFull, onZoomToSelection,
                          onRecord;

    /** Replaces the status line's text. Callable from any thread: the text is
        exchanged atomically and the repaint of the status line is posted to
        the message thread. The text stays until the next call; an empty text
        clears the line. */
    void setStatus (const juce::String& text);
    juce::String getStatus() const;

    /** The sample position the clock shows; repaints only the clock when it changed. */
    void setPosition (juce::int64 samplePosition);
    juce::int64 getPosition() const noexcept { return position; }

    /** Sets the toggles without notifications: Play is on while playing and
        not looping, Play looped while playing and looping, Pause while paused. */
    void setTransportState (bool playing, bool paused, bool looping);

    /** Shows the Record button on while a recording runs (no notification). */
    void setRecording (bool recording);

    /** Feeds the level meter two linear peaks; repaints only the meter. */
    void setLevels (float left, float right);

    /** The buttons in glyph order 0 to 13 (Stop ... Zoom to the selection). */
    static constexpr int numButtons = 14;
    GlyphButton& getButton (int glyph) const { return *buttons[(size_t) glyph]; }
    LevelMeter& getMeter() noexcept { return meter; }

    /** Whether a panel of that width has room for the wide layout (867 px or more). */
    static bool isWideWidth (int width) noexcept;
    bool isWideLayout() const noexcept { return isWideWidth (getWidth()); }

    juce::Rectangle<int> getClockArea() const noexcept   { return clockArea; }
    juce::Rectangle<int> getReadoutArea() const noexcept { return readoutArea; }
    juce::Rectangle<int> getStatusArea() const noexcept  { return statusArea; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct StatusRepaint;

    void drawReadout (juce::Graphics&, const PanelInfo&) const;

    std::vector<std::unique_ptr<GlyphButton>> buttons;
    GlyphButton* stopButton = nullptr;
    GlyphButton* playButton = nullptr;
    GlyphButton* pauseButton = nullptr;
    GlyphButton* playToEndButton = nullptr;
    GlyphButton* playLoopedButton = nullptr;
    LevelMeter meter;

    juce::int64 position = 0;
    std::shared_ptr<const juce::String> status;   // exchanged atomically
    std::unique_ptr<StatusRepaint> statusRepaint;

    juce::Rectangle<int> clockArea, readoutArea, statusArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportPanel)
};
