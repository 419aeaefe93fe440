#pragma once

#include "AppTestHost.h"
#include "FakeServices.h"

namespace app_test
{
/** The commands' host as the main component's commands answer it, over the
    fake services: the view that shows, its edit target and viewport, the
    status line, the edits and the shell are the services'; the rest stays
    the test host's flags and log. The services are built on the host's
    live document. */
class ServicesCommandHost : public AppTestHost
{
public:
    void setView (EditorView shown) override                               { fake.shell.setView (shown); }
    void setStatus (const juce::String& text) override                     { fake.status.setStatus (text); }
    bool isRecording() const noexcept override                             { return fake.shell.isRecording(); }
    void applyEdit (AudioDocument& target, const std::function<void()>& edit) override { fake.edits.applyEdit (target, edit); }
    void stopTransport() override                                          { fake.shell.stopTransport(); }

    EditPositions getTargetPositions() override                            { return fake.views.target().getPositions(); }
    void setTargetPositions (const EditPositions& p) override
    {
        fake.views.target().setPositions (p.cursor, p.selStart, p.selEnd);
    }

    ViewTargets& getViews() override                                       { return fake.views; }
    void notifyViewChanged() override                                      { fake.views.target().sendChangeMessage(); }

    FakeServices fake { document };
};
} // namespace app_test
