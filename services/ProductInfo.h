#pragma once

#include <juce_core/juce_core.h>

/** The product's own settings: its web addresses and the texts the About box
    shows about it and its maker. Kept in one place so a release can change
    them without touching the code that shows them. */

/** The bare version number the program reports and the update check
    compares, such as "0.7.3"; set once, by the project version in the build. */
juce::String versionNumber();

/** The version number with the build id, such as "0.7.3 (2ve0035)". */
juce::String versionText();

namespace wavelot::detail
{
/** versionText() for a given build id; an empty id gives the bare number. */
juce::String versionTextFor (const juce::String& buildId);
} // namespace wavelot::detail

/** The maker's web site; the About box and "Visit Orvanel" open it. It is
    also the prefix a download address from the update feed must start with. */
const juce::String& makerWebSite();

/** The web site of the maker's other product, Sidebeam. */
const juce::String& siblingWebSite();

/** The built-in address of the update feed (HTTPS, on the maker's site). */
const juce::String& builtInUpdateFeed();

/** The download page the update dialog's Download button opens when the
    feed names no page of the maker's own site. */
const juce::String& defaultDownloadPage();

/** The host name of an address, as a button names it ("orvanel.com"). */
juce::String webSiteHostName (const juce::String& address);

/** One line about Wavelot, under its version. */
const juce::String& productDescription();

/** About 150 characters about Sidebeam, for its card. */
const juce::String& siblingDescription();

/** The maker's notice line. */
const juce::String& makerNotice();

/** The credits, four lines: the libraries built in, the speech engine the
    Auto Edit worker is built on, the VST notice and the maker's own
    trademarks. Helper programs the user may add are not part of the build
    and are not credited here. */
const juce::String& creditsText();
