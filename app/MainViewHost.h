#pragma once

#include "document/EditTarget.h"

#include <juce_core/juce_core.h>

/** The main component's transport and views as the commands drive them:
    what the current view plays, where it scrolls and zooms, the edit
    target it shows, the device settings, the theme setting and the input
    monitor. The main component answers each. Message thread only.
*/
class MainViewHost
{
public:
    virtual ~MainViewHost() = default;

    /** The document in the Edit View, the session in the Multitrack View. */
    virtual EditTarget& getEditTarget() noexcept = 0;

    /** The starts of playback; with no output device open they leave the
        transport stopped and say so on the status line. */
    virtual void play() = 0;
    virtual void playLooped() = 0;
    virtual void playToEnd() = 0;
    virtual void playRange (juce::int64 start, juce::int64 end, bool loop) = 0;
    virtual void togglePause() = 0;
    virtual void skipSeconds (double seconds) = 0;
    virtual juce::int64 getPlayPosition() const = 0;

    virtual void scrollViewTo (juce::int64 position) = 0;
    virtual void zoomViewAbout (double factor, juce::int64 anchor) = 0;
    virtual void zoomOut() = 0;
    virtual void zoomOutFull() = 0;
    virtual void zoomToSelection() = 0;

    /** Repaints the current view and the panels after its positions changed. */
    virtual void notifyViewChanged() = 0;

    virtual void showAudioDeviceSettings() = 0;

    /** 0 system, 1 light, 2 dark. */
    virtual int getThemeSetting() const noexcept = 0;
    virtual void setThemeSetting (int setting) = 0;

    /** The input monitor (and the clock's pace while it runs). */
    virtual void setInputMonitoring (bool on) = 0;
};
