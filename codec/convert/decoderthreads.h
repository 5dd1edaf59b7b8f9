#pragma once

#include <string>

class MediaSource;

// How many threads a job's decoder gets: the pace is set by what follows the decoder,
// which differs by output and by how heavy the content is.

// Still encoders are quick, so decoding sets the pace: it gets every core.
int stillDecoderThreads();

// The usual count for a file output; changesRate: the output keeps fewer frames.
int fileDecoderThreads(const std::string &format, bool changesRate);

// Heavy content's count for a file output, when more than the usual; 0: as usual.
int heavyFileDecoderThreads(const std::string &format, bool resizes);

// usual, fewer for light content, or heavy when more for heavy content.
int decoderThreadsFor(const MediaSource &source, int usual, int heavy);
