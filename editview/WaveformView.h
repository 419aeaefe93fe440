#pragma once

#include "document/AudioDocument.h"
#include "document/StoreWriter.h"
#include "editview/SpectrogramBuilder.h"
#include "ui/Viewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The Edit View's main display: one lane per channel of the document
    (waveform, or spectrum in the spectral view) with the selection, cursor,
    play or record head, cues and Auto Edit markers, a 20 px time ruler along
    the bottom and a 44 px level (or frequency) ruler along the right edge.

    It never changes audio. Mouse gestures change only the document's view
    state (cursor, selection, visible range, edited channels), and every change
    ends with the document's change message, which repaints this view and
    every other listener. It never takes the keyboard focus, so the main
    window's key mappings keep working while the user clicks in it.

    Message thread only. The document's current Layout is taken once per paint
    and read without locks (layouts are immutable). Painting never reads more
    audio than the columns it draws: from 512 samples per column on it uses
    the stores' 256-sample min/max summaries, so its cost grows with the
    width, not the view length, and a partial repaint reads only its columns.
    The spectral view's FFTs run on a thread of their own (SpectrogramBuilder):
    a paint shows the spectrum that is ready and repaints when the next one is.
*/
class WaveformView : public juce::Component,
                     public juce::TooltipClient,
                     public juce::ChangeListener,
                     public Viewport
{
public:
    /** The phases of a scrub gesture along the time ruler. */
    enum class Scrub : int { begin = 0, move = 1, end = 2 };

    /** A coloured span over the lanes (Auto Edit's proposed cuts). */
    struct Marker
    {
        juce::int64 start = 0;          // document samples
        juce::int64 end = 0;            // exclusive
        juce::uint32 colour = 0;        // ARGB
        bool on = true;
    };

    /** What a cached spectrogram image was computed from. */
    using SpectrogramKey = SpectrogramBuilder::Key;

    explicit WaveformView (AudioDocument& documentToShow);
    ~WaveformView() override;

    //==========================================================================
    /** The play position to draw a head at; negative for none. */
    std::function<juce::int64()> getPlayPosition;

    /** Called after a plain click has placed the cursor. */
    std::function<void()> onCursorPlaced;

    /** Called on a right-click in the waveform area. */
    std::function<void()> onContextMenu;

    /** Called with the sample under the pointer at each phase of a scrub. */
    std::function<void (juce::int64, Scrub)> onScrub;

    /** The take being recorded into this document (or null), the document
        position it is inserted at, and document samples per take frame. Set
        by the recording follow-up on the message thread. */
    const StoreWriter* liveTake = nullptr;
    juce::int64 liveTakeStart = 0;
    double liveTakeRatio = 1.0;

    //==========================================================================
    static constexpr int timeRulerHeight = 20;
    static constexpr int levelRulerWidth = 44;

    /** The narrowest view the range operations make, unless the document is shorter. */
    static constexpr juce::int64 minimumViewWidth = 16;

    int getWaveWidth() const noexcept   { return std::max (getWidth() - levelRulerWidth, 0); }
    int getWaveHeight() const noexcept  { return std::max (getHeight() - timeRulerHeight, 0); }
    juce::Rectangle<int> getTimeRulerArea() const noexcept;
    juce::Rectangle<int> getLevelRulerArea() const noexcept;

    /** The x of a sample in the waveform area (not clamped). */
    float sampleToX (juce::int64 position) const noexcept;

    /** The sample under an x of the waveform area, clamped to the document. */
    juce::int64 xToSample (double x) const noexcept;

    /** The edited-channel mask a plain click at y chooses on a stereo
        document: 1 (left) in the top 12 % of the waveform area, 2 (right) in
        the bottom 12 %, else 3. */
    int channelAt (int y) const noexcept;

    //==========================================================================
    // View range. Each sends the document's change message.

    /** Scrolls to start at a sample, keeping the width, clamped to the document. */
    void setViewStart (juce::int64 start);

    /** The same scroll: the view stays inside the document. */
    void scrollTo (juce::int64 start) override              { setViewStart (start); }

    /** Shows the whole document. */
    void zoomOutFull() override;

    /** Scales the visible width by factor (at least 16 samples, at most the
        document) keeping the anchor at the same relative place. */
    void zoomAbout (double factor, juce::int64 anchor) override;

    /** Shows [a, b) clamped to the document, at least 16 samples wide. */
    void showRange (juce::int64 a, juce::int64 b);

    /** Shows the selection, at least 16 samples wide; nothing without one. */
    void zoomToSelection() override;

    /** What a wheel event does to the view: a mostly horizontal one scrolls
        (a full unit by half the width), any other zooms in (up) or out (down
        or no movement) about the anchor. */
    void scrollOrZoom (const juce::MouseWheelDetails& wheel, juce::int64 anchor);

    //==========================================================================
    void setMarkers (std::vector<Marker> newMarkers);
    const std::vector<Marker>& getMarkers() const noexcept { return markers; }

    /** Switches the spectral view and drops both cached spectra. */
    void setSpectralView (bool on);
    bool isSpectralView() const noexcept { return spectral; }

    bool isDragging() const noexcept  { return dragging; }
    bool isScrubbing() const noexcept { return scrubbing; }

    /** For the owner's timer: repaints only the columns the play or record
        head left and entered, and nothing when it did not move. */
    void refreshHead();

    //==========================================================================
    // Drawing pieces, used by paint.

    /** One channel lane: selection band, grid and waveform (or spectrum). */
    void drawWaveform (juce::Graphics&, int channel, juce::Rectangle<int> lane);

    /** The extremes of a channel over [from, to) as shown: the document's
        audio with the live take merged in at its insertion point. Both are 0
        when nothing lies in the range. */
    void columnMinMax (int channel, juce::int64 from, juce::int64 to, float& minimum, float& maximum) const;

    /** The level marks (or frequency marks in the spectral view) for all lanes. */
    void drawDbRuler (juce::Graphics&, juce::Rectangle<int> area);

    /** One lane's spectrum as far as it is ready: the cached image when it
        matches the audio, view and lane size, else the last one stretched
        (or black) while the new one is computed off the message thread. */
    void paintSpectrogram (juce::Graphics&, int channel, juce::Rectangle<int> lane);

    /** Fills an RGB image of the key's size with the spectrum of a channel
        over the key's view range; gives up once shouldStop answers true.
        Any thread. */
    static void buildSpectrogram (juce::Image& image, const SpectrogramKey& key, int channel,
                                  const std::function<bool()>& shouldStop);

    /** 256 colours from black through indigo, magenta, orange and amber to near white. */
    static const std::vector<juce::PixelRGB>& spectrogramPalette();

    /** Writes a line to the log once the audio has been drawn next (the
        first paint after an open, which the open-speed benchmark waits for). */
    void logOnNextAudioPaint (const juce::String& line)   { nextPaintLogLine = line; }

    /** Waits until the spectra asked for by the last paint are computed and
        takes them into the cache, repainting; for tests and benchmarks
        (the editor repaints when each one is ready). False on a time-out. */
    bool waitForSpectra (int timeoutMs = 20000);

    /** The cached spectrum of a channel (0 or 1), empty until computed. */
    const juce::Image& getSpectrogramImage (int channel) const noexcept { return spectrogramImages[juce::jlimit (0, 1, channel)]; }

    /** A frequency mark of the spectral ruler: "0" to "999", then kHz with
        one decimal and no trailing zero ("22.1k", "11k"). */
    static juce::String frequencyMarkText (double hz);

    //==========================================================================
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    juce::String getTooltip() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    AudioDocument& getDocument() const noexcept { return document; }

private:
    void autoScroll (int x);
    void notifyChanged();
    juce::int64 liveTakeExtent() const noexcept;
    void paintEmptyState (juce::Graphics&, int waveW, int waveH);
    void paintMarkersAndCues (juce::Graphics&, int waveW, int waveH);
    void paintHead (juce::Graphics&, int waveW, int waveH);
    int currentHeadX() const;

    bool dragging = false;
    bool scrubbing = false;
    std::vector<Marker> markers;
    bool spectral = false;
    juce::Image spectrogramImages[2];
    SpectrogramKey spectrogramKeys[2];
    AudioDocument& document;
    juce::int64 dragAnchor = 0;

    juce::String nextPaintLogLine;
    LayoutPtr paintLayout;      // the layout of the paint in progress
    int lastHeadX = -1;         // where the head was last drawn, -1 for none

    /** Takes the finished spectra into the cache; true when one came. */
    bool takeSpectra();

    SpectrogramBuilder spectrogramBuilder { &WaveformView::buildSpectrogram };   // last: stops first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformView)
};
