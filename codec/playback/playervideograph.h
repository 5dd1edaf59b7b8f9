#pragma once

#include <memory>
#include <string>

#include "pass/planarrgbrows.h"
#include "picturepool.h"
#include "source/mediasource.h"

class FrameFilter;

struct AVFilterGraph;
struct AVFilterContext;
struct AVBufferRef;

// Which subtitles the picture carries.
struct SubtitleChoice
{
    // -1 none, else the index among the media's subtitle streams; ignored with a file.
    int track = -1;
    std::string file;

    bool none() const { return track < 0 && file.empty(); }
    bool operator==(const SubtitleChoice &other) const { return track == other.track && file == other.file; }
};

// The player's video graph: upright turn, conversion to limited-range BT.601 4:2:0 when
// the decoder gives anything else, then the subtitles. Every filter is made and set
// through the API, so paths with any character work. Pictures of wider colours or HDR
// are turned and shown in sRGB first, by the outputs' own colour steps, and reach the
// view as BGRA; or, with lookups and where a ColourLookup carries their steps, pass in
// their own matrix and range carrying it, for a view that converts them on the GPU.
class PlayerVideoGraph
{
public:
    PlayerVideoGraph();
    ~PlayerVideoGraph();
    PlayerVideoGraph(const PlayerVideoGraph &) = delete;
    PlayerVideoGraph &operator=(const PlayerVideoGraph &) = delete;

    // mediaPath feeds an embedded subtitle track.
    bool build(const VideoParams &input, int rotation, const std::string &mediaPath,
               const SubtitleChoice &subtitles, AVColorSpace matrix, AVColorRange range, bool lookups);
    bool push(AVFrame *frame);
    // False where the pictures carry a lookup that does not give the steps' colours for
    // frame: the graph is to be built again without lookups.
    bool lookupFits(const AVFrame *frame) const;
    // 1 a frame, 0 none yet, negative at the end or on error.
    int pull(AVFrame *frame);
    AVRational outputTimeBase() const;

private:
    // toBt601: converts the pictures to the view's limited-range BT.601 4:2:0.
    bool buildGraph(const VideoParams &input, int rotation, const std::string &mediaPath,
                    const SubtitleChoice &subtitles, bool toBt601);
    // The frame in sRGB, packed as BGRA; null on failure.
    FramePtr inSrgb(const AVFrame *frame);
    AVFilterContext *add(const char *filter, const char *options);
    bool chain(AVFilterContext *&last, AVFilterContext *next);
    bool addSubtitles(AVFilterContext *&last, const std::string &mediaPath, const SubtitleChoice &subtitles);

    // Turns and converts to sRGB before the graph, in planar RGB that m_bgra packs as
    // stills and GIFs pack it; null where the colours need no step.
    std::unique_ptr<FrameFilter> m_colours;
    PlanarRgbRows m_bgra;
    PicturePool m_pool;
    // The ColourLookup every picture carries where the view converts; null otherwise.
    AVBufferRef *m_lookup = nullptr;
    AVFilterGraph *m_graph = nullptr;
    AVFilterContext *m_source = nullptr;
    AVFilterContext *m_sink = nullptr;
};
