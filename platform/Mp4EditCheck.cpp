#include "platform/Mp4EditCheck.h"

#include <algorithm>

namespace
{
// A box: where its contents start and where it ends, in the file.
struct Box
{
    juce::uint32 type = 0;
    juce::int64 contents = 0, end = 0;
};

constexpr juce::uint32 fourCC (const char* name)
{
    return (juce::uint32) (juce::uint8) name[0] << 24 | (juce::uint32) (juce::uint8) name[1] << 16
         | (juce::uint32) (juce::uint8) name[2] << 8 | (juce::uint32) (juce::uint8) name[3];
}

juce::uint32 readU32 (juce::InputStream& in)
{
    return (juce::uint32) in.readIntBigEndian();
}

juce::uint64 readU64 (juce::InputStream& in)
{
    return (juce::uint64) in.readInt64BigEndian();
}

// The box starting at `at`, which must end by `limit`.
bool readBox (juce::FileInputStream& in, juce::int64 at, juce::int64 limit, Box& box)
{
    if (at + 8 > limit || ! in.setPosition (at))
        return false;

    juce::int64 size = readU32 (in);
    box.type = readU32 (in);
    juce::int64 header = 8;
    if (size == 1)
    {
        size = (juce::int64) readU64 (in);
        header = 16;
    }
    else if (size == 0)
    {
        size = limit - at;
    }

    if (size < header || size > limit - at)
        return false;
    box.contents = at + header;
    box.end = at + size;
    return true;
}

// Calls `visit` for each box inside [from, to) until it returns false; false
// when the boxes do not fill the range properly.
template <typename Visit>
bool forEachBox (juce::FileInputStream& in, juce::int64 from, juce::int64 to, Visit&& visit)
{
    // A hostile file may hold millions of tiny boxes; a real track's few
    // dozen are far inside this.
    for (int count = 0; from < to && count < 100000; ++count)
    {
        Box box;
        if (! readBox (in, from, to, box))
            return false;
        if (! visit (box))
            return true;
        from = box.end;
    }
    return from >= to;
}

struct Track
{
    int id = -1;
    juce::uint64 duration = 0;
    bool durationUnknown = true;
    bool hasEdits = false, editsMalformed = false;
    juce::uint32 editCount = 0;
    juce::int64 mediaTime = 0;
    juce::uint64 editDuration = 0;
    juce::uint32 rate = 0;

    // The media's own clock: its time scale, and the sum of its samples'
    // durations with the longest of them (from the time-to-sample table).
    juce::uint32 mediaTimescale = 0;
    juce::uint64 mediaHeaderDuration = 0, mediaDuration = 0, longestSample = 0, lastSample = 0;
};

void readTrackHeader (juce::FileInputStream& in, const Box& box, Track& track)
{
    in.setPosition (box.contents);
    const int version = in.readByte();
    in.skipNextBytes (3);
    in.skipNextBytes (version == 1 ? 16 : 8); // creation and modification times
    track.id = (int) readU32 (in);
    in.skipNextBytes (4);
    track.duration = version == 1 ? readU64 (in) : readU32 (in);
    const auto unknown = version == 1 ? ~(juce::uint64) 0 : (juce::uint64) 0xffffffffu;
    track.durationUnknown = track.duration == 0 || track.duration == unknown || box.end - box.contents < (version == 1 ? 36 : 24);
}

void readEditList (juce::FileInputStream& in, const Box& box, Track& track)
{
    track.hasEdits = true;
    in.setPosition (box.contents);
    const int version = in.readByte();
    in.skipNextBytes (3);
    track.editCount = readU32 (in);
    const juce::int64 entrySize = version == 1 ? 20 : 12;
    const auto entries = box.end - box.contents - 8;
    track.editsMalformed = version > 1 || entries < 0 || entries != (juce::int64) track.editCount * entrySize;
    if (track.editsMalformed || track.editCount != 1)
        return;

    track.editDuration = version == 1 ? readU64 (in) : readU32 (in);
    track.mediaTime = version == 1 ? (juce::int64) readU64 (in) : (juce::int64) (juce::int32) readU32 (in);
    track.rate = readU32 (in);
}

void readMediaHeader (juce::FileInputStream& in, const Box& box, Track& track)
{
    in.setPosition (box.contents);
    const int version = in.readByte();
    in.skipNextBytes (3 + (version == 1 ? 16 : 8));
    track.mediaTimescale = readU32 (in);
    track.mediaHeaderDuration = version == 1 ? readU64 (in) : readU32 (in);
}

void readSampleTimes (juce::FileInputStream& in, const Box& box, Track& track)
{
    in.setPosition (box.contents + 4);
    const auto entries = (juce::int64) readU32 (in);
    if (entries > (box.end - box.contents - 8) / 8)
        return;

    for (juce::int64 i = 0; i < entries; ++i)
    {
        const juce::uint64 count = readU32 (in), duration = readU32 (in);
        track.mediaDuration += count * duration;
        if (count > 0)
        {
            track.longestSample = std::max (track.longestSample, duration);
            track.lastSample = duration;
        }
    }
}

// Walks the media boxes down to the sample table.
void readMedia (juce::FileInputStream& in, const Box& box, Track& track)
{
    forEachBox (in, box.contents, box.end, [&] (const Box& inner)
    {
        if (inner.type == fourCC ("mdhd"))
            readMediaHeader (in, inner, track);
        else if (inner.type == fourCC ("minf") || inner.type == fourCC ("stbl"))
            readMedia (in, inner, track);
        else if (inner.type == fourCC ("stts"))
            readSampleTimes (in, inner, track);
        return true;
    });
}

Track readTrack (juce::FileInputStream& in, const Box& trak)
{
    Track track;
    forEachBox (in, trak.contents, trak.end, [&] (const Box& box)
    {
        if (box.type == fourCC ("tkhd"))
            readTrackHeader (in, box, track);
        else if (box.type == fourCC ("mdia"))
            readMedia (in, box, track);
        else if (box.type == fourCC ("edts"))
            forEachBox (in, box.contents, box.end, [&] (const Box& inner)
            {
                if (inner.type == fourCC ("elst"))
                    readEditList (in, inner, track);
                return true;
            });
        return true;
    });
    return track;
}
} // namespace

Mp4EditCheck::Verdict Mp4EditCheck::check (const juce::File& file, int trackId, double demuxedSeconds, double sampleRate)
{
    Verdict verdict;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return verdict;

    Box movie;
    forEachBox (in, 0, in.getTotalLength(), [&] (const Box& box)
    {
        if (box.type == fourCC ("moov"))
            movie = box;
        return box.type != fourCC ("moov");
    });
    if (movie.end == 0)
        return verdict;

    juce::uint32 timescale = 0;
    bool fragmented = false, found = false;
    Track track;
    forEachBox (in, movie.contents, movie.end, [&] (const Box& box)
    {
        if (box.type == fourCC ("mvhd"))
        {
            in.setPosition (box.contents);
            const int version = in.readByte();
            in.skipNextBytes (3 + (version == 1 ? 16 : 8));
            timescale = readU32 (in);
        }
        else if (box.type == fourCC ("mvex"))
        {
            fragmented = true;
        }
        else if (box.type == fourCC ("trak") && ! found)
        {
            auto candidate = readTrack (in, box);
            if (candidate.id == trackId)
            {
                track = candidate;
                found = true;
            }
        }
        return true;
    });

    if (! found)
        return verdict;
    verdict.editsDisagree = track.editsMalformed;
    if (track.editsMalformed)
        return verdict;

    // A movie needs a clock for its edits and durations to mean anything.
    if (timescale == 0 && ! fragmented)
    {
        verdict.editsDisagree = true;
        return verdict;
    }

    // Only the plain case is compared: no edits, or one that plays a
    // stretch of the media at normal speed.
    if (fragmented || track.durationUnknown
        || (track.hasEdits && (track.editCount != 1 || track.mediaTime < 0 || track.rate != 0x10000u || track.editDuration == 0)))
        return verdict;

    const auto tolerance = 1.0 / (double) timescale + 2.0 / std::max (1.0, sampleRate);
    if (demuxedSeconds >= 0.0)
        verdict.editsDisagree = std::abs ((double) track.duration / (double) timescale - demuxedSeconds) > tolerance;

    if (track.mediaTimescale == 0 || track.longestSample == 0)
        return verdict;

    // The media header's duration is the sum of its samples' durations.
    if (track.mediaHeaderDuration != track.mediaDuration)
        verdict.editsDisagree = true;

    // The edit must play the media to its end, short of the encoder's
    // padding: less than one frame, and none where the last sample's own
    // duration already leaves the padding out. An edit that runs past the
    // media's end, or stops well before it (a movie time scale that lies
    // makes it), does not belong to this media; one that stops early cuts
    // off audio that decodes.
    if (track.hasEdits)
    {
        const auto mediaSeconds = [&] (double ticks) { return ticks / (double) track.mediaTimescale; };
        const auto editEnd = mediaSeconds ((double) track.mediaTime) + (double) track.editDuration / (double) timescale;
        const auto mediaEnd = mediaSeconds ((double) track.mediaDuration);
        const auto padding = track.lastSample < track.longestSample ? 0.0 : mediaSeconds ((double) track.longestSample);

        if (editEnd > mediaEnd + tolerance)
            verdict.editsDisagree = true;

        if (mediaEnd - editEnd > padding + tolerance)
        {
            verdict.editsDisagree = true;

            // Only where the media's clock is the audio's own can its whole
            // length be read instead.
            verdict.cutsDecodableAudio = track.mediaTimescale == (juce::uint32) std::llround (sampleRate)
                                      && mediaSeconds ((double) track.mediaTime) < mediaEnd;
            verdict.mediaStart = mediaSeconds ((double) track.mediaTime);
            verdict.mediaEnd = mediaEnd;
        }
    }
    return verdict;
}
