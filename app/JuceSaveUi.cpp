/*
 * Puts the questions of a save to the user and turns button results, dialog results and picked
 * files into answers for the caller. Nothing here blocks: each asking method returns while its
 * question is still open, and the answer arrives later through the callback it was given.
 * Questions with fixed buttons go through askThreeWay or askToGoOn, which map the box's number to
 * a choice. A save with options runs chooseExportOptions first and then chooseSaveFile; the two
 * share typedAhead, which carries keys pressed between the dialog and the chooser. Both kinds of
 * file chooser live in the one slot borrowed from the owner.
 */
#include "app/JuceSaveUi.h"

#include "ui/FittedDialog.h"
#include "ui/Palette.h"
#include "ui/TypedPathBox.h"
#include "app/SaveOptions.h"

JuceSaveUi::JuceSaveUi (juce::Component& ownerComponent, AlertQueue& alertQueue,
                        std::unique_ptr<juce::FileChooser>& chooserSlot, bool showAlerts)
    : owner (&ownerComponent), boxes (alertQueue), chooser (chooserSlot), alerts (showAlerts)
{
}

// The window is deleted in the body, before the members go, because it may still hold typedAhead
// as a key listener. The safe pointer is null when the dialog has already closed, so nothing is
// deleted twice.
JuceSaveUi::~JuceSaveUi()
{
    // A dialog still up would call back into what is going away.
    if (auto* window = optionsWindow.getComponent())
        delete window;
}

// Needs exactly three button texts, with the one that backs out last, since a dismissed box gives
// the same 0 as that button. The callback holds only the answer, not this object.
void JuceSaveUi::askThreeWay (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                              const juce::StringArray& buttons, std::function<void (int)> answer)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (icon)
                       .withTitle (title)
                       .withMessage (message)
                       .withButton (buttons[0])
                       .withButton (buttons[1])
                       .withButton (buttons[2])
                       .withAssociatedComponent (owner.getComponent());

    // With three buttons the box gives 1 for the first, 2 for the second and
    // 0 for the last or for a dismissed box.
    boxes.show (options, [answer] (int result)
    {
        if (answer)
            answer (result);
    });
}

void JuceSaveUi::askSaveOrNot (const juce::String& title, const juce::String& message, std::function<void (Answer)> answer)
{
    askThreeWay (juce::MessageBoxIconType::QuestionIcon, title, message, { "Save", "Don't Save", "Cancel" },
                 [answer] (int result)
                 {
                     // Anything but 1 or 2 counts as Cancel, so closing the box with Escape (0)
                     // neither saves nor discards.
                     if (answer)
                         answer (result == 1 ? Answer::save : result == 2 ? Answer::dontSave : Answer::cancel);
                 });
}

void JuceSaveUi::askSaveChanges (const juce::String& message, std::function<void (Answer)> answer)
{
    askSaveOrNot ("Save changes?", message, std::move (answer));
}

void JuceSaveUi::askSaveSession (const juce::String& message, std::function<void (Answer)> answer)
{
    askSaveOrNot ("Save session?", message, std::move (answer));
}

void JuceSaveUi::askSaveOverMissingParts (const juce::String& message, std::function<void (MissingPartsAnswer)> answer)
{
    // The order of the texts fixes the meaning of the numbers below: 1 is Save As, 2 writes over
    // the session, 0 leaves it alone.
    askThreeWay (juce::MessageBoxIconType::WarningIcon, "Save Session", message, { "Save As...", "Save Over It", "Cancel" },
                 [answer] (int result)
                 {
                     if (answer)
                         answer (result == 1 ? MissingPartsAnswer::saveAs
                                             : result == 2 ? MissingPartsAnswer::saveOver : MissingPartsAnswer::cancel);
                 });
}

// Returns false when no window came up, and done is then never called; after true, done runs once
// when the dialog's modal state ends.
bool JuceSaveUi::chooseExportOptions (const OptionsRequest& request,
                                      std::function<void (bool chosen, const ExportFormat& format)> done)
{
    // Shared by the panel's callback, which writes the format, and the modal callback, which reads
    // it after this method has returned. It keeps the start format unless the user confirms.
    auto chosenFormat = std::make_shared<ExportFormat> (request.startFormat);
    auto panel = std::make_unique<SaveOptions> (request.startFormat, request.sourceRate, request.sourceChannels,
                                                request.length, request.message);
    // Taken before release() hands the panel to the dialog, as the callbacks can only be set once
    // the window exists.
    auto* panelPointer = panel.get();
    panel->getChooseButton().setButtonText (request.chooseButtonText);

    juce::DialogWindow::LaunchOptions launch;
    launch.dialogTitle = request.title;
    launch.dialogBackgroundColour = Palette::window;
    launch.content.setOwned (panel.release());
    launch.componentToCentreAround = owner.getComponent();
    launch.escapeKeyTriggersCloseButton = true;
    launch.useNativeTitleBar = true;
    launch.resizable = false;

    auto* window = launchFittedDialog (launch);
    if (window == nullptr)
        return false;

    optionsWindow = window;
    juce::Component::SafePointer<juce::DialogWindow> safeWindow (window);

    // Drops keys left from an earlier dialog that was confirmed without a save chooser following
    // it.
    typedAhead.keys.clear();
    panelPointer->onChooseFile = [this, chosenFormat, safeWindow] (const ExportFormat& format)
    {
        *chosenFormat = format;
        if (auto* w = safeWindow.getComponent())
        {
            // What is typed from now until the chooser is up is the start of
            // the file name: the window keeps it (its own parts would take
            // it and go with it) for the chooser's name box.
            w->addKeyListener (&typedAhead);
            // Key presses go to the focused component first, so the focus must leave the panel's
            // own fields for the listener to get them.
            w->grabKeyboardFocus();
            w->exitModalState (1);
        }
    };
    panelPointer->onCancel = [safeWindow]
    {
        if (auto* w = safeWindow.getComponent())
            w->exitModalState (0);
    };

    // Attached only now because the manager drops a callback for a component that is not modal
    // yet. Result 1 comes from the choose button alone; Cancel gives 0, and done then gets false.
    juce::ModalComponentManager::getInstance()->attachCallback (window, juce::ModalCallbackFunction::create (
        [chosenFormat, done] (int result)
        {
            if (done)
                done (result == 1, *chosenFormat);
        }));
    return true;
}

void JuceSaveUi::chooseSaveFile (const juce::String& title, const juce::File& initialFile,
                                 const juce::String& pattern, std::function<void (const juce::File&)> done)
{
    // Kept in the slot because launchAsync returns at once and the chooser must outlive this call.
    chooser = std::make_unique<juce::FileChooser> (title, initialFile, pattern, false);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [done] (const juce::FileChooser& fc)
                          {
                              // A cancelled chooser gives an empty File, which done has to check
                              // for.
                              if (done)
                                  done (fc.getResult());
                          });

    // The name box has the typing at once (what was typed since the
    // options' "Choose File..." first), and Return on a typed path saves.
    TypedPathBox::attachToOpenDialogs (typedAhead.keys);
    // Emptied after the hand-over, so the next chooser does not begin with the same typing.
    typedAhead.keys.clear();
}

bool JuceSaveUi::TypedAhead::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Takes every key, Return and Escape included; returning true stops the closing window from
    // acting on it as well.
    keys.add (key);
    return true;
}

void JuceSaveUi::chooseOpenFile (const juce::String& title, const juce::File& startFolder,
                                 const juce::String& pattern, std::function<void (const juce::File&)> done)
{
    // Uses the same slot as the save chooser, so only one of the two can exist at a time.
    chooser = std::make_unique<juce::FileChooser> (title, startFolder, pattern, false);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [done] (const juce::FileChooser& fc)
                          {
                              if (done)
                                  done (fc.getResult());
                          });
    TypedPathBox::attachToOpenDialogs();
}

void JuceSaveUi::confirmChangedName (const juce::String& title, const juce::String& note,
                                     std::function<void (bool goOn)> done)
{
    // OK (Return) goes on; Cancel (Escape) or a dismissed box writes nothing.
    askToGoOn (title, note, "OK", std::move (done));
}

void JuceSaveUi::confirmReplace (const juce::File& file, std::function<void (bool replace)> done)
{
    askToGoOn ("Replace file?",
               file.getFileName() + " already exists in " + file.getParentDirectory().getFullPathName()
                   + ". Do you want to replace it?",
               "Replace", std::move (done));
}

void JuceSaveUi::confirmReplaceOpenFile (const juce::File& file, std::function<void (bool replace)> done)
{
    askToGoOn ("File is open",
               file.getFileName() + " is open in Wavelot as another document. Replace it anyway? That document keeps its "
                   "audio, untitled, for you to save under another name.",
               "Replace", std::move (done));
}

// Two buttons give 1 for the first and 0 for Cancel or a dismissed box, so done gets true only on
// an explicit press of the go-on button.
void JuceSaveUi::askToGoOn (const juce::String& title, const juce::String& message, const juce::String& goOnButton,
                            std::function<void (bool goOn)> done)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle (title)
                       .withMessage (message)
                       .withButton (goOnButton)
                       .withButton ("Cancel")
                       .withAssociatedComponent (owner.getComponent());

    boxes.show (options, [done] (int result)
    {
        if (done)
            done (result == 1);
    });
}

void JuceSaveUi::showWarning (const juce::String& title, const juce::String& message)
{
    // Silences warnings only, which have no answer to wait for; the questions above are put
    // whatever this flag says, since their callers need a reply.
    if (! alerts)
        return;

    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle (title)
                       .withMessage (message)
                       .withButton ("OK")
                       .withAssociatedComponent (owner.getComponent());
    boxes.show (options);
}
