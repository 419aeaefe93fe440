/*
 * Opens a plug-in's editor in a window with a strip of buttons, previews it on the playback chain
 * and applies it to the document as a block job. open creates the instance and restores its last
 * state. close stops the preview, saves the state and takes the window down, and on Apply it hands
 * the instance to startApply. From then on the job shares ownership of it, and this object no
 * longer refers to it.
 */
#include "effects/PluginEffect.h"

#include "document/AudioDocument.h"
#include "effects/PluginBlockEffect.h"
#include "playback/PreviewSource.h"
#include "ui/CommandIds.h"
#include "ui/Palette.h"

namespace
{
const juce::Colour previewOnColour (0xff3cc83c);

juce::String appliesToText (const AudioDocument& doc)
{
    return doc.getSelectionStart() < doc.getSelectionEnd() ? "Applies to the selection" : "Applies to the whole file";
}

/** Runs fn on the message thread and waits for it; from a job, in short
    slices that ask `keepGoing` (false gives up, and so does a message loop
    that has stopped). */
bool callOnMessageThread (const std::function<void()>& fn, const std::function<bool()>& keepGoing)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr)
        return false;

    // Already on the message thread, fn has to run directly: waiting here for a posted message
    // would block the thread that must deliver it.
    if (mm->isThisTheMessageThread())
    {
        fn();
        return true;
    }

    // Shared because the waiter may give up while the message is still queued. The message then
    // signals an event that is still alive. For the same reason fn is copied, and it may still run
    // after false was returned.
    auto done = std::make_shared<juce::WaitableEvent>();

    if (! juce::MessageManager::callAsync ([fn, done] { fn(); done->signal(); }))
        return false;

    while (! done->wait (50))
        if (! keepGoing() || mm->hasStopMessageBeenSent())
            return false;

    return true;
}
} // namespace

//==============================================================================
/** The bar under the plug-in's editor: Preview, the label, Apply and Cancel.
    The label follows the document's selection, since the window is not
    modal; a selection change sends no message, so it looks 10 times a second. */
struct PluginEffect::Strip : public juce::Component,
                             private juce::Timer
{
    explicit Strip (AudioDocument& d) : doc (d)
    {
        previewButton.setClickingTogglesState (true);
        previewButton.setColour (juce::TextButton::buttonOnColourId, previewOnColour);
        label.setFont (juce::Font (12.0f));
        label.setText (appliesToText (doc), juce::dontSendNotification);

        for (auto* c : std::initializer_list<juce::Component*> { &previewButton, &applyButton, &cancelButton, &label })
            addAndMakeVisible (c);

        setSize (360, 40);
        startTimer (100);
    }

    void timerCallback() override
    {
        label.setText (appliesToText (doc), juce::dontSendNotification);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (Palette::window);
        g.setColour (Palette::border);
        g.fillRect (0, 0, getWidth(), 1);
    }

    void resized() override
    {
        // At 360 x 40 the inner area is 344 x 26. Apply, Cancel and their gaps take 152, Preview
        // and its gap 88, which leaves 104 for the label.
        auto area = getLocalBounds().reduced (8, 7);
        cancelButton.setBounds (area.removeFromRight (70));
        area.removeFromRight (6);
        applyButton.setBounds (area.removeFromRight (70));
        area.removeFromRight (6);
        previewButton.setBounds (area.removeFromLeft (80));
        area.removeFromLeft (8);
        label.setBounds (area);
    }

    // Read at each timer tick, so the document must outlive the strip.
    AudioDocument& doc;
    juce::TextButton previewButton { "Preview" }, applyButton { "Apply" }, cancelButton { "Cancel" };
    juce::Label label;
};

//==============================================================================
PluginEffect::PluginEffect (PluginHost& ph, EditViewHost& h, EffectsAppHost& a, EffectCommands& e, DeviceFormat format)
    : pluginHost (ph), host (h), app (a), effects (e), deviceFormat (std::move (format))
{
}

PluginEffect::~PluginEffect()
{
    // Stops the transport and unplugs the preview source if a plug-in is open, so the host and the
    // app must still exist at this point.
    close (false);
}

juce::PopupMenu PluginEffect::buildMenu()
{
    return pluginHost.buildPluginsMenu (CommandIds::pluginEffectBase, menuList);
}

juce::Component* PluginEffect::getStrip() const noexcept  { return strip.get(); }
juce::Button* PluginEffect::getPreviewButton() const    { return strip != nullptr ? &strip->previewButton : nullptr; }
juce::Button* PluginEffect::getApplyButton() const      { return strip != nullptr ? &strip->applyButton : nullptr; }
juce::Button* PluginEffect::getCancelButton() const     { return strip != nullptr ? &strip->cancelButton : nullptr; }
juce::String PluginEffect::getStripText() const         { return strip != nullptr ? strip->label.getText() : juce::String(); }

void PluginEffect::open (int index)
{
    // The index counts in the list that the last buildMenu filled. The description is copied, so
    // opening does not depend on that list staying unchanged.
    if (juce::isPositiveAndBelow (index, menuList.size()))
        open (juce::PluginDescription (menuList.getReference (index)));
}

void PluginEffect::open (const juce::PluginDescription& description)
{
    auto& doc = host.getDocument();

    if (! doc.isLoaded() || host.getViews().currentView() != EditorView::edit)
        return;

    // Closes a plug-in that is still open without applying it. This also saves its state, so
    // opening the same one again finds its settings below.
    close (false);
    host.getShell().stopTransport();

    auto [rate, blockSize] = deviceFormat ? deviceFormat() : std::pair<double, int> { 0.0, 0 };

    // Without a usable device format both values are replaced, even if only one was missing.
    if (rate <= 0.0 || blockSize <= 0)
    {
        rate = doc.getSampleRate();
        blockSize = 512;
    }

    juce::String error;
    instance = pluginHost.createInstance (description, rate, blockSize, error);

    // The instance stays null after a failed load, so a later close or setPreview returns at once.
    if (instance == nullptr)
    {
        app.showMessageBox (juce::MessageBoxIconType::WarningIcon, "Plugin",
                            PluginHost::reportLoadFailure (description, error));
        return;
    }

    // Found only if this description's identifier equals the one close took from the instance
    // itself.
    const auto found = effectStates.find (description.createIdentifierString());

    if (found != effectStates.end())
        instance->setStateInformation (found->second.getData(), (int) found->second.getSize());

    strip = std::make_unique<Strip> (doc);
    // A posted close can arrive after this object is gone. The weak reference then reads null and
    // nothing is called.
    juce::WeakReference<PluginEffect> weak (this);
    strip->previewButton.onClick = [this] { setPreview (strip->previewButton.getToggleState()); };
    // Closing deletes the window and the strip whose callback is running, so it waits for the next message.
    auto closeLater = [weak] (bool apply)
    {
        return [weak, apply] { juce::MessageManager::callAsync ([weak, apply] { if (weak != nullptr) weak->close (apply); }); };
    };
    strip->applyButton.onClick = closeLater (true);
    strip->cancelButton.onClick = closeLater (false);

    const auto fileName = doc.getFile() == juce::File() ? juce::String ("Untitled") : doc.getFile().getFileName();
    // The window gets a plain pointer to the strip and a reference to the instance, both owned
    // here, so it has to be deleted before them.
    window = std::make_unique<PluginWindow> (*instance, description.name + " - " + fileName, strip.get());
    window->onClose = closeLater (false);
}

void PluginEffect::setPreview (bool on)
{
    if (instance == nullptr)
        return;

    if (on)
    {
        // Plugged in before playback starts, so the loop is heard through the plug-in from its
        // beginning. Switching off goes the other way round: stop first, then unplug.
        app.getPreviewSource().setProcessor (instance.get());
        host.playLooped();
    }
    else
    {
        host.getShell().stopTransport();
        app.getPreviewSource().setProcessor (nullptr);
    }
}

void PluginEffect::close (bool apply)
{
    // Makes a second close harmless, for example when both Cancel and the window's close button
    // have posted one.
    if (instance == nullptr)
        return;

    host.getShell().stopTransport();
    app.getPreviewSource().setProcessor (nullptr);

    // The state is saved on Cancel as well as on Apply, under the identifier the instance reports,
    // and lasts as long as this object.
    juce::PluginDescription own;
    instance->fillInPluginDescription (own);
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    effectStates[own.createIdentifierString()] = std::move (state);

    window.reset();
    strip.reset();
    // Moving the instance out leaves the member null, so a new plug-in can be opened while the job
    // still uses this one. Without Apply it is deleted at the end of this function, after its
    // window.
    auto plugin = std::move (instance);

    if (apply && host.getDocument().isLoaded())
        startApply (std::move (plugin));
}

void PluginEffect::startApply (std::unique_ptr<juce::AudioPluginInstance> plugin)
{
    const auto name = plugin->getName();
    juce::String error;
    const bool prepared = PluginHost::prepareRender (*plugin, host.getDocument().getSampleRate(), error);

    // A failed preparation does not return here. The effect below is built with a null plug-in,
    // its prepare answers false, and the audio stays as it was.
    if (! prepared)
        juce::Logger::writeToLog ("Plugin effect not applied: " + error);

    // The job only runs blocks. Releasing and deleting the instance go back
    // to the message thread (the plug-in's wrapper waits for it there; a job
    // that deleted it would stall a shutdown that waits for jobs).
    std::shared_ptr<juce::AudioPluginInstance> shared (plugin.release(), [prepared] (juce::AudioPluginInstance* p)
    {
        // Render mode is ended only if it was entered, and before the delete. The deleter runs on
        // whichever thread drops the last reference.
        auto finish = [p, prepared]
        {
            if (prepared)
                PluginHost::finishRender (*p);
            delete p;
        };

        auto* mm = juce::MessageManager::getInstanceWithoutCreating();

        // On the message thread this runs at once, and from another thread it is posted. If there
        // is no message manager or the post is refused, it runs right here, so the instance is not
        // leaked.
        if (mm != nullptr && mm->isThisTheMessageThread())
            finish();
        else if (mm == nullptr || ! juce::MessageManager::callAsync (finish))
            finish();
    });

    // Streamed from the document's stores through the plug-in into a new
    // store, block by block, so no copy of the range is held in memory.
    PluginBlockEffect::Reset reset = [shared] (const std::function<bool()>& keepGoing)
    {
        return callOnMessageThread ([shared] { shared->reset(); }, keepGoing);
    };
    effects.runBlocks (name, "Applied " + name,
                       std::make_shared<PluginBlockEffect> (prepared ? shared : nullptr, std::move (reset)),
                       nullptr, false);
}
