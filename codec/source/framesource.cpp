/*
 * Turns one avcodec_receive_frame result into the Decoded cases, keeping the error code.
 */
#include "source/framesource.h"

FrameSource::Decoded FrameSource::receive(AVCodecContext *decoder, AVFrame *frame, int *error)
{
    const int received = avcodec_receive_frame(decoder, frame);
    if (received >= 0) {
        // Stamps the decoder's best guess, so frames without pts still get a time.
        frame->pts = frame->best_effort_timestamp;
        return Decoded::Frame;
    }
    if (received == AVERROR_EOF)
        return Decoded::End;
    if (received == AVERROR(EAGAIN))
        return Decoded::NeedsInput;
    if (error)
        *error = received;
    return Decoded::Error;
}
