#pragma once

#include "app/BatchCommands.h"
#include "app/EffectsController.h"
#include "document/AudioImport.h"
#include "tests/app_commands/AppTestHost.h"
#include "tests/app_commands/FakeServices.h"

namespace effects_test
{
/** The Edit View's host the effects work through, whose status texts go on
    to the services' status line as the main commands pass them on: the
    effects and the batch runs report on the one line. */
struct EditViewStandIn : app_test::AppTestHost
{
    void setStatus (const juce::String& text) override
    {
        AppTestHost::setStatus (text);
        if (statusLine != nullptr)
            statusLine->setStatus (text);
    }

    StatusLine* statusLine = nullptr;
};

/** The effects with Batch Process and Export Between Cues, as the editor
    makes them, over the fake services and the files reduced to the one
    document; their commands registered and run through a dispatcher. The
    save roads ask the effects whether a dialog is open, as in the editor.
    headless false: the jobs run on a worker thread and the dialogs show. */
struct EffectsOverFakes
{
    explicit EffectsOverFakes (bool headless = true) : fake (host.document, headless)
    {
        host.statusLine = &fake.status;
        registerAudioFileFormats (formats);
        files.effectDialogOpen = [this] { return effects.isDialogOpen(); };
        EffectsController::registerCommands (fake.commands, &effects);
        BatchCommands::registerCommands (fake.commands, &batch);
    }

    ~EffectsOverFakes()
    {
        // No command runs into a feature that is going.
        fake.commands.clearActions();
    }

    AudioDocument& document() noexcept                  { return host.document; }
    const juce::String& status() const noexcept         { return fake.status.status; }

    /** Whether the menus show the command enabled now. */
    bool enabled (int id)
    {
        juce::ApplicationCommandInfo info (id);
        dispatcher.getCommandInfo (id, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    EditViewStandIn host;
    app_test::FakeServices fake;
    app_test::FakeFiles files { fake };
    juce::AudioFormatManager formats;
    EffectsController effects { fake.services, host };
    BatchCommands batch { fake.services, files, effects.getEffects(), formats };
    CommandDispatcher dispatcher { { host, host, host, host.manager, fake.commands } };
};
} // namespace effects_test
