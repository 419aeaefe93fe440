#include "editview/CueListModel.h"

#include "editview/TimeRuler.h"

namespace CueListModel
{
namespace
{
bool isRow (const AudioDocument& document, int row)
{
    return juce::isPositiveAndBelow (row, (int) document.cues.size());
}
} // namespace

juce::String rowName (const AudioDocument& document, int row)
{
    return isRow (document, row) ? document.cues[(size_t) row].name : juce::String();
}

juce::String rowTime (const AudioDocument& document, int row)
{
    return isRow (document, row) ? formatTime (document.cues[(size_t) row].position, document.rate) : juce::String();
}

bool rename (AudioDocument& document, int row, const juce::String& text)
{
    const auto name = text.trim();

    if (! isRow (document, row) || name.isEmpty() || document.cues[(size_t) row].name == name)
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
    host.stopTransport();

    auto& document = host.getDocument();
    document.cursor = document.selEnd = document.selStart = position;

    if (position < document.viewStart || position > document.viewEnd)
        host.scrollViewTo (position - (document.viewEnd - document.viewStart) / 2);

    document.sendChangeMessage();
}
} // namespace CueListModel
