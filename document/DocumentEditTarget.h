#pragma once

#include "document/EditTarget.h"

#include <functional>

/** The Edit View's target: the live document. Undo and redo run through an
    edit wrapper when one is given (the main component's, which stops the
    transport and lets go of the player while the audio changes). */
class DocumentEditTarget : public EditTarget
{
public:
    using EditWrapper = std::function<void (const std::function<void()>&)>;

    explicit DocumentEditTarget (AudioDocument& documentToEdit, EditWrapper wrapper = {});

    EditorView getView() const noexcept override    { return EditorView::edit; }
    juce::String getViewName() const override       { return "Edit View"; }
    bool hasAudio() const override;
    double getSampleRate() const override;
    juce::int64 getLength() const override;
    juce::int64 getCursor() const override;
    juce::int64 getSelectionStart() const override;
    juce::int64 getSelectionEnd() const override;
    void setCursor (juce::int64 position) override;
    void setPositions (juce::int64 cursor, juce::int64 selStart, juce::int64 selEnd) override;
    juce::Range<juce::int64> getVisibleRange() const override;
    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;
    void sendChangeMessage() override;

private:
    void edit (const std::function<void()>& change);

    AudioDocument& document;
    EditWrapper wrapper;
};
