#pragma once

#include "editview/WaveformView.h"

/** The thin strip above the waveform that always shows the whole document:
    a cached min/max picture of all channels, the selection, the cursor, the
    play head and a yellow box over the part the waveform view shows.

    Dragging the box scrolls the view, dragging its edges resizes it,
    pressing elsewhere centres the view there (and the same press goes on as
    a move), the wheel scrolls or zooms and a double click shows the whole
    file. It changes only the view range, always through the waveform view's
    operations. The picture is redrawn only when the audio (a new Layout),
    the channel count or the bar size changes. Message thread only. */
class OverviewBar : public juce::Component,
                    public juce::ChangeListener
{
public:
    OverviewBar (AudioDocument& documentToShow, WaveformView& viewToDrive);
    ~OverviewBar() override;

    /** What the pointer is over: 0 outside the box, 1 inside it, 2 on its
        left edge, 3 on its right edge (edges only on boxes over 15 px). */
    enum Zone { outside = 0, inside = 1, leftEdge = 2, rightEdge = 3 };

    float sampleToX (juce::int64 position) const noexcept;
    juce::int64 xToSample (double x) const noexcept;

    /** The visible range's box, at least 6 px wide: (x, 1, width, inner height). */
    juce::Rectangle<float> visibleBox() const noexcept;
    int hitZone (float x) const noexcept;

    int getDragMode() const noexcept { return dragMode; }

    /** The cached picture (empty until first painted with audio). */
    const juce::Image& getOverviewImage() const noexcept { return overviewImage; }

    /** Brings the cached picture up to date; redraws it only when stale. */
    void updateImage();

    /** For the owner's timer: repaints only where the play head was and is. */
    void refreshHead();

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    int innerWidth() const noexcept  { return std::max (getWidth() - 2, 0); }
    int innerHeight() const noexcept { return std::max (getHeight() - 2, 0); }
    bool hasAudio() const noexcept   { return document.isLoaded() && document.getLength() > 0; }
    void updateMouseCursor (float x);
    /** The play head's x, or -1 when none is shown. */
    float currentHeadX() const;

    AudioDocument& document;
    WaveformView& view;
    int dragMode = outside;
    juce::int64 dragOffset = 0;
    juce::Image overviewImage;
    LayoutPtr imageLayout;
    int imageChannels = 0;
    int lastHeadX = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverviewBar)
};
