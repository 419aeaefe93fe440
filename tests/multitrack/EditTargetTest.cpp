// The two edit targets answer the same questions the same way: the
// transport, the commands and the timer ask whichever one shows.
#include "document/DocumentEditTarget.h"
#include "multitrack/SessionEditTarget.h"
#include "tests/multitrack/SessionFixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace wavelot::test;

namespace
{
/** A document or a session of 10,000 samples at 44.1 kHz with one undo step
    behind it (the clip's adding, or a named step), and its target. */
struct Subject
{
    const char* name;
    AudioDocument document;
    Session session;
    std::unique_ptr<EditTarget> target;
    int wrapped = 0;

    explicit Subject (bool isSession) : name (isSession ? "session" : "document")
    {
        if (isSession)
        {
            keepTracks (session, 2);
            addStoreClip (session, constantStore (10000, 0.5f), 0, 0);
            session.setVisibleRange (100, 5100);
            target = std::make_unique<SessionEditTarget> (session);
        }
        else
        {
            document.loadStore (constantStore (10000, 0.5f), 44100.0, 16, juce::File(), false);
            document.setViewStart (100);
            document.setViewEnd (5100);
            document.pushUndo ("Step");
            target = std::make_unique<DocumentEditTarget> (document, [this] (const std::function<void()>& edit)
            {
                ++wrapped;
                edit();
            });
        }
    }
};
} // namespace

TEST (EditTarget, BothTargetsKeepPositionsPlayRangesAndUndoAlike)
{
    for (const bool isSession : { false, true })
    {
        Subject subject (isSession);
        auto& target = *subject.target;
        SCOPED_TRACE (subject.name);

        EXPECT_EQ (target.getView(), isSession ? EditorView::multitrack : EditorView::edit);
        EXPECT_EQ (target.getViewName(), isSession ? "Multitrack View" : "Edit View");
        EXPECT_TRUE (target.hasAudio());
        EXPECT_EQ (target.getLength(), 10000);
        EXPECT_EQ (target.getVisibleRange(), juce::Range<juce::int64> (100, 5100));

        // Without a selection Play runs from the cursor to the end; with one, the selection.
        target.setPositions (2500, 2500, 2500);
        EXPECT_FALSE (target.hasSelection());
        EXPECT_EQ (target.getPlayRange(), juce::Range<juce::int64> (2500, 10000));
        target.setPositions (3000, 1000, 4000);
        EXPECT_TRUE (target.hasSelection());
        EXPECT_EQ (target.getPlayRange(), juce::Range<juce::int64> (1000, 4000));
        target.setCursor (7000);
        EXPECT_EQ (target.getCursor(), 7000);
        EXPECT_EQ (target.getSelectionStart(), 1000);
        EXPECT_EQ (target.getSelectionEnd(), 4000);

        const auto positions = target.getPositions();
        EXPECT_EQ (positions.cursor, 7000);
        EXPECT_EQ (positions.viewStart, 100);
        EXPECT_EQ (positions.viewEnd, 5100);
        EXPECT_EQ (positions.length, 10000);

        // A cursor past the end plays nothing rather than backwards.
        target.setPositions (12000, 12000, 12000);
        EXPECT_TRUE (target.getPlayRange().isEmpty());

        ASSERT_TRUE (target.canUndo());
        EXPECT_FALSE (target.canRedo());
        target.undo();
        EXPECT_FALSE (target.canUndo());
        EXPECT_TRUE (target.canRedo());
        target.redo();
        EXPECT_TRUE (target.canUndo());
        EXPECT_EQ (subject.wrapped, isSession ? 0 : 2) << "the document's undo and redo go through the edit road";
    }
}

TEST (EditTarget, NothingToPlayIsSaidByEachTargetItsOwnWay)
{
    AudioDocument empty;
    Session session;
    keepTracks (session, 1);
    EXPECT_FALSE (DocumentEditTarget (empty).hasAudio()) << "no file loaded";
    EXPECT_FALSE (SessionEditTarget (session).hasAudio()) << "tracks without a clip";
}
