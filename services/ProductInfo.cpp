/*
 * Supplies the version, web addresses and About texts as strings, and shortens an address to its
 * host name. The longer version text is built from the bare number, so the two cannot disagree.
 * The fixed texts are function-local statics returned by reference: each is built on the first
 * call, which is thread-safe, and no caller depends on the initialisation order of other source
 * files.
 */
#include "services/ProductInfo.h"

juce::String versionNumber()
{
    return JUCE_APPLICATION_VERSION_STRING;
}

namespace wavelot::detail
{
juce::String versionTextFor (const juce::String& buildId)
{
    // With the number 0.7.3, the id "abc" gives "0.7.3 (abc)"; an empty id adds no brackets.
    auto text = versionNumber();
    if (buildId.isNotEmpty())
        text << " (" << buildId << ")";
    return text;
}
} // namespace wavelot::detail

juce::String versionText()
{
    return wavelot::detail::versionTextFor ("2ve0035");
}

const juce::String& makerWebSite()
{
    // Keep the closing slash: the address also serves as a prefix, and without it a longer host
    // name with the same beginning would match.
    static const juce::String address ("https://orvanel.com/");
    return address;
}

const juce::String& siblingWebSite()
{
    static const juce::String address ("https://orvanel.com/sidebeam/");
    return address;
}

const juce::String& builtInUpdateFeed()
{
    static const juce::String address ("https://orvanel.com/downloads/wavelot/latest.json");
    return address;
}

const juce::String& defaultDownloadPage()
{
    static const juce::String address ("https://orvanel.com/wavelot/#download");
    return address;
}

juce::String webSiteHostName (const juce::String& address)
{
    auto host = address.fromFirstOccurrenceOf ("://", false, false).upToFirstOccurrenceOf ("/", false, false);
    if (host.isEmpty())
        host = address.upToFirstOccurrenceOf ("/", false, false);
    if (host.startsWithIgnoreCase ("www."))
        host = host.substring (4);
    return host;
}

const juce::String& productDescription()
{
    static const juce::String text ("The audio editor for spoken-word radio and podcasts.");
    return text;
}

const juce::String& siblingDescription()
{
    // The compiler joins the adjacent literals as they stand, so the blank before the closing
    // quote separates the words.
    static const juce::String text ("Sidebeam keeps your show's running order, calls and timings on one screen, so the presenter "
                                    "always knows what comes next and how long is left.");
    return text;
}

const juce::String& makerNotice()
{
    static const juce::String text ("Made by Orvanel for the people who make radio. Your audio stays on your "
                                    "computer: nothing you edit is ever uploaded.");
    return text;
}

const juce::String& creditsText()
{
    // Each "\n" ends one credit line; the last line has none.
    static const juce::String text (
        "Built with JUCE, LAME (MP3 encoding, LGPL), FFmpeg (compressed audio), FLAC and Ogg Vorbis.\n"
        "Auto Edit listens with CMU PocketSphinx, built into its speech worker.\n"
        "VST is a registered trademark of Steinberg Media Technologies GmbH.\n"
        "Wavelot, Auto Edit and Sidebeam are trademarks of Orvanel.");
    return text;
}
