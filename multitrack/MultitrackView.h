#pragma once

#include "multitrack/ClipPile.h"
#include "multitrack/Session.h"
#include "multitrack/TrackHeader.h"
#include "ui/Viewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class StoreWriter;

/** The Multitrack View: a column of track headers at the left, one 84-pixel
    lane per track with its clips (name, gain badge, waveform, fades,
    envelopes), the selection, cursor and play head over the lanes, the
    lanes of takes being recorded, and at the bottom the master strip and
    the time ruler.

    The view keeps no copy of the session: every paint and every gesture reads
    the Session directly, and the visible range is the session's own
    viewStart .. viewEnd, changed only through the session's change message.
    Each mouse gesture changes the session through its edit operations and
    pushes at most one undo step. Message thread only.
*/
class MultitrackView : public juce::Component,
                       public juce::FileDragAndDropTarget,
                       public juce::DragAndDropTarget,
                       public Viewport,
                       private juce::ChangeListener
{
public:
    //==========================================================================
    // Geometry, in pixels
    static constexpr int headerWidth = 190;
    static constexpr int trackHeight = 84;
    static constexpr int clipInset = 2;
    static constexpr int clipHeight = 80;
    static constexpr int titleHeight = 14;
    static constexpr int bottomStripHeight = 52;
    static constexpr int rulerHeight = 20;
    static constexpr int snapPixels = 8;
    static constexpr int minClipWidth = 2;

    /** The description prefix of a row of the open-files list being dragged. */
    static constexpr const char* openFileDragPrefix = "wavelot-open-file:";

    /** A take being recorded onto a track, drawn as a red lane over it. */
    struct LiveTake
    {
        int track = 0;                      // the track recorded onto
        const StoreWriter* writer = nullptr; // the take's writer (not owned): sample count and running summary
        juce::int64 start = 0;              // timeline position of the first sample, in session samples
        double rateRatio = 1.0;             // session samples per recorded sample
    };

    /** Registers with the session, builds the header column, the master
        strip and one header per track. The session outlives the view. */
    explicit MultitrackView (Session& session);
    ~MultitrackView() override;

    //==========================================================================
    // Callbacks filled by the main component; an empty one is never called.
    /** Play position in session samples, or negative when nothing plays. */
    std::function<juce::int64()> playheadPosition;
    /** A click in the lanes moved the cursor. */
    std::function<void()> onCursorMoved;
    /** Opens a clip's source in the Edit View (clip id). */
    std::function<void (int clipId)> onOpenClip;
    /** Files from the desktop were dropped on a track at a position. */
    std::function<void (const juce::StringArray& files, int track, juce::int64 position)> onFilesDropped;
    /** A row of the open-files list was dropped on a track at a position. The
        index is the row's number as the drag described it (saturated at the
        int range); the receiver inserts nothing for an index outside its list. */
    std::function<void (int fileIndex, int track, juce::int64 position)> onOpenFileDropped;
    /** Opens the insert rack of a track. */
    std::function<void (int track)> onShowTrackFx;

    //==========================================================================
    // Called by the main component
    /** Replaces the recording lanes (empty when not recording) and repaints. */
    void setLiveTakes (std::vector<LiveTake> takes);

    /** The record input choices: names and the channel pairs behind them, in
        the same order; handed on to every header. */
    void setInputChoices (const juce::StringArray& names, std::vector<TrackInputPair> pairs);

    /** 0 off, 1 volume envelopes, 2 pan envelopes; repaints. */
    void setEnvelopeMode (int mode);
    int getEnvelopeMode() const noexcept { return envelopeMode; }

    /** Shows the range from newStart (0 when below 1) with the same width,
        also past the session's end. No undo. */
    void scrollTo (juce::int64 newStart) override;
    /** Scales the visible span by factor (at least 64 samples), keeping the anchor's place on screen. */
    void zoomAbout (double factor, juce::int64 anchor) override;
    /** Shows the selection (at least 64 samples); nothing without one. */
    void zoomToSelection() override;
    /** Shows the whole session and a twentieth more, or a minute when it is empty. */
    void zoomOutFull() override;

    /** The gain badge of a clip on a track row; empty when not shown. */
    juce::Rectangle<int> gainBadgeBounds (int trackIndex, const Session::Clip& clip) const;

    //==========================================================================
    // Geometry (component coordinates; the session's current view range)
    int timelineWidth() const noexcept;   // W
    int lanesHeight() const noexcept;     // H
    float timeToX (juce::int64 t) const noexcept;
    juce::int64 xToTime (float x) const noexcept;
    int trackTop (int trackIndex) const noexcept;
    int trackAtY (int y) const noexcept;
    juce::Rectangle<int> tracksArea() const noexcept;
    juce::Rectangle<int> clipRect (int trackIndex, const Session::Clip& clip) const noexcept;
    juce::Rectangle<int> clipBodyRect (int trackIndex, const Session::Clip& clip) const noexcept;
    juce::Rectangle<int> gainBadgeRect (juce::Rectangle<int> clipArea) const noexcept;
    juce::Point<float> fadeHandlePosition (int trackIndex, const Session::Clip& clip, bool fadeIn) const noexcept;
    static float envelopeY (bool pan, float value, juce::Rectangle<int> body) noexcept;
    static float envelopeValueFromY (bool pan, float y, juce::Rectangle<int> body) noexcept;
    int envelopePointAt (int trackIndex, const Session::Clip& clip, bool pan, juce::Point<float> p) const noexcept;
    juce::int64 snapPosition (juce::int64 position, int excludeClipId) const noexcept;

    /** The vertical scroll of the track rows, in pixels. */
    int getScrollY() const noexcept { return scrollY; }

    //==========================================================================
    // Children
    int getNumHeaders() const noexcept { return (int) headers.size(); }
    TrackHeader* getHeader (int index) const noexcept;
    juce::Slider& getMasterSlider() noexcept { return masterSlider; }
    juce::Label& getMasterLabel() noexcept { return masterLabel; }

    /** The clip menu for a clip clicked at position, its items enabled as they
        apply now; empty when there is no such clip. */
    juce::PopupMenu clipMenu (int clipId, juce::int64 position) const;

    /** Opens the clip menu for a clip, the click having been at position. */
    void showClipMenu (int clipId, juce::int64 position);

    /** The clip menu's action for a chosen item id (1 Split Here, 2 Split at
        Cursor, 3 Open in Edit View, 4 Delete Clip, 5 Reset Clip Volume). */
    void performClipMenuItem (int itemId, int clipId, juce::int64 position);

    //==========================================================================
    // Component, drag-and-drop targets
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    /** The file index a row description carries after the open-files prefix:
        its leading digits, saturated at the int range; 0 with no digits, -1
        without the prefix. */
    static int openFileIndexFromDescription (const juce::String& description);

private:
    //==========================================================================
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void rebuildHeaders();
    void layoutHeaders();
    void buildMasterStrip();
    void refreshMasterSlider();

    // Painting (MultitrackViewPaint.cpp)
    void paintClip (juce::Graphics&, const Session::Clip&, juce::Rectangle<int> r, bool selected, juce::Colour trackColour);
    void paintClipWaveform (juce::Graphics&, const Session::Clip&, juce::Rectangle<int> body, juce::Colour colour);
    void paintFade (juce::Graphics&, const Session::Clip&, juce::Rectangle<int> body, bool fadeIn);
    void paintFadeHandle (juce::Graphics&, float x, juce::Rectangle<int> body);
    void paintEnvelope (juce::Graphics&, const Session::Clip&, juce::Rectangle<int> body, bool pan, bool active);
    void paintLiveTake (juce::Graphics&, const LiveTake&);
    juce::Rectangle<int> visibleLanes (juce::Rectangle<int> area) const noexcept;

    // Editing (MultitrackViewMouse.cpp)
    void resetGesture() noexcept;
    bool pressOnClipParts (const juce::MouseEvent&, int row, juce::int64 pos);
    void pressOnEnvelope (const juce::MouseEvent&, int row, const Session::Clip&);
    void dragEnvelopePoint (const juce::MouseEvent&, juce::int64 pos);
    void pushUndoOnce();
    bool nearFadeHandle (int row, const Session::Clip&, bool fadeIn, juce::Point<float> p) const noexcept;
    bool inEnvelopeArea (int row, const Session::Clip&, juce::Point<int> p) const noexcept;
    int clipUnder (int row, juce::int64 pos) const noexcept;
    int dropTrack (int y) const noexcept;
    int dragDistance (const juce::MouseEvent&) const noexcept;

    //==========================================================================
    Session& session;
    std::vector<LiveTake> liveTakes;
    juce::Component headerColumn;
    juce::Label masterLabel;
    juce::Slider masterSlider;
    bool masterHeld = false; // between the master slider's drag start and end
    std::vector<std::unique_ptr<TrackHeader>> headers;
    juce::StringArray inputNames;
    std::vector<TrackInputPair> inputChoices;
    int scrollY = 0;
    std::vector<clippile::OverlapCache> overlapCaches; // per track row, for painting

    // Mouse gesture in progress
    int dragMode = 0;          // 0 none, 1 range, 2 move, 3 trim start, 4 trim end, 5 fade-in, 6 fade-out, 7 envelope point, 8 clip gain
    int dragClipId = -1;
    bool undoPushed = false;
    bool popupPending = false;
    juce::int64 clickPosition = 0;
    juce::int64 selectionAnchor = 0;
    juce::int64 grabOffset = 0;
    juce::int64 startAtPress = 0, offsetAtPress = 0, lengthAtPress = 0;
    float gainDbAtPress = 0.0f;

    int envelopeMode = 0;
    int dragPointIndex = -1;
    bool removePointOnRelease = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultitrackView)
};
