/*
 * Builds small analyses for planner tests and compares the cuts that come back. Words are made
 * first, the level is then drawn from their times at 100 frames a second, and single frames can be
 * overridden after that. Checks go through a text form of each cut, which serves both as a failure
 * message and as a key for comparing whole plans.
 */
#pragma once

#include "autoedit/CutPlanner.h"
#include "autoedit/WordListAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace planner_test
{
inline autoedit::WordListLine P (const char* text) { return { juce::String::fromUTF8 (text), true }; }
inline autoedit::WordListLine C (const char* text) { return { juce::String::fromUTF8 (text), false }; }

/** One expected cut; times to the millisecond. */
struct Want
{
    int kind;
    double start, end;
    const char* label;
    bool on = true;
    float gainDb = 0.0f;
    bool bleep = false;
    bool applicable = true;
    bool offByDefault = false;
};

// Times are rounded to the millisecond, so two plans that differ by less can give the same text. A
// field left out here goes unnoticed by tests that compare plans through this text.
inline juce::String describe (const std::vector<autoedit::Cut>& cuts)
{
    juce::String text;
    for (auto& c : cuts)
        text << c.kind << " " << juce::String (c.start, 3) << "-" << juce::String (c.end, 3) << " [" << c.label << "] on "
             << (int) c.on << " app " << (int) c.applicable << " gain " << c.gainDb << " bleep " << (int) c.bleep
             << " off " << (int) c.offByDefault << " detail [" << c.detail << "]\n";
    return text;
}

inline void expectCuts (const std::vector<autoedit::Cut>& got, const std::vector<Want>& want)
{
    // Stops here on a size mismatch, which keeps got[i] in range below. Order matters: cuts are
    // matched by position.
    ASSERT_EQ (got.size(), want.size()) << describe (got);
    for (size_t i = 0; i < want.size(); ++i)
    {
        const auto& c = got[i];
        const auto& w = want[i];
        SCOPED_TRACE (describe ({ c }));
        EXPECT_EQ (c.kind, w.kind);
        EXPECT_NEAR (c.start, w.start, 0.0005);
        EXPECT_NEAR (c.end, w.end, 0.0005);
        EXPECT_EQ (c.label, juce::String::fromUTF8 (w.label));
        EXPECT_EQ (c.on, w.on);
        EXPECT_EQ (c.applicable, w.applicable);
        EXPECT_EQ (c.gainDb, w.gainDb);
        EXPECT_EQ (c.bleep, w.bleep);
        EXPECT_EQ (c.offByDefault, w.offByDefault);
    }
}

inline autoedit::PlanOptions options (bool swearingBleeped = true, bool personalBleeped = false, int breathsCutOut = 0)
{
    auto o = autoedit::selfTestPlanOptions();
    o.swearingBleeped = swearingBleeped;
    o.personalBleeped = personalBleeped;
    o.breathsCutOut = breathsCutOut;
    return o;
}

/** Frames from..to (end exclusive) of the level set to db. */
inline void setLevel (autoedit::Analysis& a, int from, int to, float db)
{
    // Frames past the end of the level are ignored, but from must not be negative.
    for (int k = from; k < to && k < (int) a.level.size(); ++k)
        a.level[(size_t) k] = db;
}

/** The level rebuilt as the word-list analysis makes it: -60 dB, words at -20 dB. */
inline void relevel (autoedit::Analysis& a)
{
    // The whole level is replaced, so setLevel calls made earlier are lost. A word from 0.5 to 1.0
    // s fills frames 50 to 99.
    const auto seconds = (double) a.length / a.rate;
    a.level.assign ((size_t) (int) (seconds * 100.0), -60.0f);
    for (auto& w : a.words)
        if (! w.untimed)
            setLevel (a, (int) (w.start * 100.0), (int) (w.end * 100.0), -20.0f);
}

/** Moves the words from index on later by seconds, the range growing with them. */
inline void shiftWords (autoedit::Analysis& a, size_t index, double seconds)
{
    // An index past the last word moves nothing but still lengthens the range, adding quiet at the
    // end. Turns, overlaps and second-listen words keep their times. The level is rebuilt last
    // because it depends on the new times and length.
    for (auto i = index; i < a.words.size(); ++i)
    {
        a.words[i].start += seconds;
        a.words[i].end += seconds;
    }
    a.length += (juce::int64) std::llround (seconds * a.rate);
    relevel (a);
}

inline autoedit::Word makeWord (const char* text, double start, double end, bool untimed = false)
{
    autoedit::Word w;
    w.text = text;
    w.norm = autoedit::normaliseWord (w.text);
    w.start = start;
    w.end = end;
    w.untimed = untimed;
    return w;
}
} // namespace planner_test
