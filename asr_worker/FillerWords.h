#pragma once

#include <array>

/** The hesitation words, in a fixed order: the worker puts back the ones its
    second listen heard, and Auto Edit offers them as cuts. Plain C++ with no
    library, so both programs include this one table. */
namespace hesitation
{
constexpr std::array<const char*, 16> fillerWords { "um", "umm", "ummm", "uh", "uhh", "uhm", "er",  "err",
                                                    "erm", "ah", "ahh",  "eh", "hmm", "hm",  "mm", "mmm" };
} // namespace hesitation
