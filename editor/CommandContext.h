#pragma once

#include "document/EditTarget.h"

/** Everything the enabling and ticking rules read, gathered by the command
    registry's state sources, each part by its owner. */
struct CommandContext
{
    EditorView view = EditorView::edit; // the view that shows
    bool audio = false;                 // the live document holds audio
    bool documentSelection = false;
    int channels = 2;
    int editChannels = 3;
    bool documentHasCues = false;
    bool documentCanUndo = false;
    bool documentCanRedo = false;

    bool clips = false;                 // some track of the session holds a clip
    bool selectedClip = false;
    bool sessionSelection = false;
    int sessionTracks = 0;
    bool sessionCanUndo = false;
    bool sessionCanRedo = false;
    int envelopeMode = 0;               // 0 off, 1 volume, 2 pan

    bool recording = false;
    bool monitoring = false;
    bool automaticUpdateChecks = true;
    bool noiseProfile = false;          // a captured noise profile is held
    int lastEffect = 0;                 // the effect command that ran last, 0 for none
    bool currentClipboardEmpty = true;
    int currentClipboard = 0;
    bool cueListOpen = false;
    bool spectralView = false;
    bool undoHistoryVisible = false;

    bool ready() const noexcept         { return view == EditorView::edit && audio; }
    bool viewSelection() const noexcept { return view == EditorView::edit ? documentSelection : sessionSelection; }
};

/** A command's state right now. */
struct CommandState
{
    bool enabled = true;
    bool ticked = false;
};
