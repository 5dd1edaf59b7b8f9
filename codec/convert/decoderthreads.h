#pragma once

#include <string>

class MediaSource;

// How many threads a job's decoder gets: the pace is set by what follows the decoder,
// which differs by output and by how heavy the content is.
struct DecoderThreads
{
    int usual = 1;
    int light = 1; // for content coded in a few hundredths of a bit a pixel
    int heavy = 1; // for content coded in over a bit a pixel
    int sparse = 0; // for content coded in under a tenth of a bit a pixel, whatever its depth; 0: as the content
    int deep = 0;   // for samples of more than 8 bits, whatever the content; 0: as the content
    int hevc = 0;   // for HEVC content not sparse, whatever its depth; 0: as the content
};

// Still encoders are quick, so decoding sets the pace: it gets every core.
DecoderThreads stillDecoderThreads();

// A file output's; changesRate: the output keeps fewer frames; resizes: to another size.
DecoderThreads fileDecoderThreads(const std::string &format, bool changesRate, bool resizes);

// The count for the source's content.
int decoderThreadsFor(const MediaSource &source, const DecoderThreads &threads);
