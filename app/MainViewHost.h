#pragma once

#include <juce_core/juce_core.h>

/** The main component's transport as the commands drive it: the starts of
    playback (which report a refused start), pause, skips, the device
    settings, the theme setting and the input monitor. The main component
    answers each; the views' edit targets, viewports and zooms the commands
    reach through the services. Message thread only.
*/
class MainViewHost
{
public:
    virtual ~MainViewHost() = default;

    /** The starts of playback; with no output device open they leave the
        transport stopped and say so on the status line. */
    virtual void play() = 0;
    virtual void playLooped() = 0;
    virtual void playToEnd() = 0;
    virtual void playRange (juce::int64 start, juce::int64 end, bool loop) = 0;
    virtual void togglePause() = 0;
    virtual void skipSeconds (double seconds) = 0;

    virtual void showAudioDeviceSettings() = 0;

    /** 0 system, 1 light, 2 dark. */
    virtual int getThemeSetting() const noexcept = 0;
    virtual void setThemeSetting (int setting) = 0;

    /** The input monitor (and the clock's pace while it runs). */
    virtual void setInputMonitoring (bool on) = 0;
};
