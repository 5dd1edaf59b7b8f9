#pragma once

#include <QByteArray>

extern "C" {
#include <libavcodec/avcodec.h>
}

// Decodes GIF packets one after the other, as a player of the file shows them.
class GifDecoder
{
public:
    GifDecoder();
    ~GifDecoder();
    GifDecoder(const GifDecoder &) = delete;
    GifDecoder &operator=(const GifDecoder &) = delete;

    // The picture shown after the packet, as BGRA rows; empty when it does not decode.
    QByteArray shown(const uint8_t *data, int size);

private:
    AVCodecContext *m_context = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    bool m_ok = false;
};
