#pragma once

#include <string>

// What a job at a lower frame rate must decode and no more, as the FFmpeg libraries do it
// on as many threads as they may use: every picture a rate filter at `rate` frames a second
// shows, and the pictures others refer to; unreferenced pictures it does not show are
// skipped. Decoding only the referenced ones would leave out shown pictures that nothing
// refers to, and decoding all would count pictures nothing needs.
struct NeededDecode
{
    bool ok = false;
    int frames = 0; // in the movie's video stream
    int shown = 0; // of those, the ones the rate filter shows
    int decoded = 0; // the shown ones and those they refer to
};

NeededDecode decodeNeeded(const std::string &path, int rate);
