#pragma once

#include "app/SaveUi.h"
#include "ui/AlertQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The save roads' questions on the screen: the framework's boxes in turn
    through the window's box queue, its dialog window and its file chooser
    (its own chooser, not the desktop's: that one is not modal here). */
class JuceSaveUi : public SaveUi
{
public:
    /** owner: the component the boxes and the dialog are centred on.
        chooserSlot: where the owner keeps its one current file chooser; a new
        chooser replaces the previous one there.
        alerts: the window's box queue, which shows every box and question.
        showAlerts: false for a run without windows, which shows no warnings
        (the log has them). */
    JuceSaveUi (juce::Component& owner, AlertQueue& alerts, std::unique_ptr<juce::FileChooser>& chooserSlot,
                bool showAlerts = true);
    ~JuceSaveUi() override;

    void askSaveChanges (const juce::String& message, std::function<void (Answer)> answer) override;
    bool chooseExportOptions (const OptionsRequest& request,
                              std::function<void (bool chosen, const ExportFormat& format)> done) override;
    void chooseSaveFile (const juce::String& title, const juce::File& initialFile,
                         const juce::String& pattern, std::function<void (const juce::File&)> done) override;
    void confirmChangedName (const juce::String& title, const juce::String& note,
                             std::function<void (bool goOn)> done) override;
    void confirmReplace (const juce::File& file, std::function<void (bool replace)> done) override;
    void confirmReplaceOpenFile (const juce::File& file, std::function<void (bool replace)> done) override;
    void showWarning (const juce::String& title, const juce::String& message) override;
    void askSaveSession (const juce::String& message, std::function<void (Answer)> answer) override;
    void askSaveOverMissingParts (const juce::String& message,
                                  std::function<void (MissingPartsAnswer)> answer) override;
    void chooseOpenFile (const juce::String& title, const juce::File& startFolder,
                         const juce::String& pattern, std::function<void (const juce::File&)> done) override;

    /** The export options dialog while it is open. */
    juce::DialogWindow* getOptionsWindow() const noexcept { return optionsWindow.getComponent(); }

private:
    /** Save, Don't Save or Cancel, under the title. */
    void askSaveOrNot (const juce::String& title, const juce::String& message, std::function<void (Answer)> answer);
    /** A warning with the button that goes on, and Cancel. */
    void askToGoOn (const juce::String& title, const juce::String& message, const juce::String& goOnButton,
                    std::function<void (bool goOn)> done);
    void askThreeWay (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                      const juce::StringArray& buttons, std::function<void (int)> answer);

    /** The keys that reach the options window once its confirming button
        ("Choose File...") is pressed, before the chooser is up. */
    struct TypedAhead : juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
        juce::Array<juce::KeyPress> keys;
    };

    juce::Component::SafePointer<juce::Component> owner;
    AlertQueue& boxes;
    std::unique_ptr<juce::FileChooser>& chooser;
    juce::Component::SafePointer<juce::DialogWindow> optionsWindow;
    const bool alerts;
    TypedAhead typedAhead;

    JUCE_DECLARE_NON_COPYABLE (JuceSaveUi)
};
