/*
 * Checks the row against the live cue list on each call, so a row number left past the end by a
 * deletion finds nothing. The jump takes a position instead of a row, works on the host's document
 * and tells listeners once, after cursor and selection are in place.
 */
#include "editview/CueListModel.h"

#include "ui/TimeRuler.h"

namespace CueListModel
{
namespace
{
bool isRow (const AudioDocument& document, int row)
{
    return juce::isPositiveAndBelow (row, (int) document.getCues().size());
}
} // namespace

juce::String rowName (const AudioDocument& document, int row)
{
    return isRow (document, row) ? document.getCues()[(size_t) row].name : juce::String();
}

juce::String rowTime (const AudioDocument& document, int row)
{
    return isRow (document, row) ? formatTime (document.getCues()[(size_t) row].position, document.getSampleRate()) : juce::String();
}

bool rename (AudioDocument& document, int row, const juce::String& text)
{
    const auto name = text.trim();

    // isRow has to come first, since the last test indexes the list without a check of its own.
    if (! isRow (document, row) || name.isEmpty() || document.getCues()[(size_t) row].name == name)
        return false;

    document.renameCue (row, name);
    return true;
}

bool remove (AudioDocument& document, int row)
{
    if (! isRow (document, row))
        return false;

    document.removeCue (row);
    return true;
}

void goTo (EditViewHost& host, juce::int64 position)
{
    host.getShell().stopTransport();

    auto& document = host.getDocument();
    document.setSelectionStart (position);
    document.setSelectionEnd (position);
    document.setCursor (position);

    // A position on either edge counts as visible. With a view of 1000 to 3000 and a cue at 9000
    // the scroll goes to 8000, half a view before the cue.
    if (position < document.getViewStart() || position > document.getViewEnd())
        host.getViews().viewport().scrollTo (position - (document.getViewEnd() - document.getViewStart()) / 2);

    document.sendChangeMessage();
}
} // namespace CueListModel
