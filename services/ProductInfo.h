#pragma once

#include <juce_core/juce_core.h>

/** The product's own settings: its web addresses and the texts the About box
    shows about it and its maker. Kept in one place so a release can change
    them without touching the code that shows them. */

/** The maker's web site; the About box and "Visit Orvanel" open it. */
const juce::String& makerWebSite();

/** The web site of the maker's other product, Sidebeam. */
const juce::String& siblingWebSite();

/** The host name of an address, as a button names it ("orvanel.com"). */
juce::String webSiteHostName (const juce::String& address);

/** One line about Wavelot, under its version. */
const juce::String& productDescription();

/** About 150 characters about Sidebeam, for its card. */
const juce::String& siblingDescription();

/** The maker's notice line. */
const juce::String& makerNotice();

/** The credits, four lines: the libraries, the speech tools, the VST notice
    and the maker's own trademarks. */
const juce::String& creditsText();
