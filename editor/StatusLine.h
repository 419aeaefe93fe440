#pragma once

#include <juce_core/juce_core.h>

/** Where the editor tells the user how things went: a text on the status
    line, and a warning box for what went wrong. In a command-line test run
    no box is shown; the last warning is kept either way, for tests.
    Message thread only.
*/
class StatusLine
{
public:
    virtual ~StatusLine() = default;

    /** Shows a text on the status line. */
    virtual void setStatus (const juce::String& text) = 0;

    /** A warning box (none in a test run); its title and text are kept as the last warning. */
    virtual void showWarning (const juce::String& title, const juce::String& text) = 0;

    /** The last warning as "title: text", empty before the first. */
    virtual const juce::String& getLastWarning() const noexcept = 0;
};
