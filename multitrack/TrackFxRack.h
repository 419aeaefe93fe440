#pragma once

#include "multitrack/Session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The insert rack of one track: a row per insert (its name, Open, Bypass,
    Remove) over an "Add Plugin..." button. It follows the session's change
    messages, rebuilding its rows when the track's chain changed. The owner
    answers the callbacks; Bypass goes straight to the session (no undo step).
    Message thread only. */
class TrackFxRack : public juce::Component,
                    private juce::ChangeListener
{
public:
    class Row : public juce::Component
    {
    public:
        Row (TrackFxRack& owner, TrackFx* insert);
        void resized() override;

        TrackFx* getInsert() const noexcept     { return trackFx; }
        juce::Button& getOpenButton() noexcept  { return openButton; }
        juce::Button& getBypassButton() noexcept { return bypassButton; }
        juce::Button& getRemoveButton() noexcept { return removeButton; }

    private:
        TrackFx* trackFx;
        juce::Label label;
        juce::TextButton openButton { "Open" }, bypassButton { "Bypass" }, removeButton { "Remove" };
    };

    TrackFxRack (Session& session, int trackIndex);
    ~TrackFxRack() override;

    void rebuildRows();

    int getNumRows() const noexcept                 { return rows.size(); }
    Row* getRow (int index) const noexcept          { return rows[index]; }
    juce::Button& getAddButton() noexcept           { return addButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void (juce::Component&)> onAdd;
    std::function<void (TrackFx*)> onOpen;
    std::function<void (TrackFx*)> onRemove;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    Session& session;
    const int trackIndex;
    juce::TextButton addButton { "Add Plugin..." };
    juce::OwnedArray<Row> rows;

    JUCE_DECLARE_NON_COPYABLE (TrackFxRack)
};
