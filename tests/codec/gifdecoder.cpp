/*
 * Wraps one libavcodec GIF decoder context with a frame and a packet that are reused on every
 * call. shown copies an input into the packet, sends it, receives one frame and returns its pixel
 * rows. The context lives across calls, so successive packets decode in order as one stream. If
 * the decoder fails to open, m_ok is false and every call returns an empty array.
 */
#include "gifdecoder.h"

#include <algorithm>

GifDecoder::GifDecoder()
{
    m_context = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_GIF));
    m_ok = m_context && avcodec_open2(m_context, m_context->codec, nullptr) >= 0;
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
}

GifDecoder::~GifDecoder()
{
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_context);
}

QByteArray GifDecoder::shown(const uint8_t *data, int size)
{
    // av_new_packet gives the packet a fresh buffer of the input's size on every call.
    if (!m_ok || av_new_packet(m_packet, size) < 0)
        return {};
    std::copy(data, data + size, m_packet->data);
    // Only one frame is received per packet, and a failure at either step yields an empty result.
    const bool decoded = avcodec_send_packet(m_context, m_packet) >= 0 && avcodec_receive_frame(m_context, m_frame) >= 0;
    av_packet_unref(m_packet);
    QByteArray pixels;
    // Each row copies width * 4 bytes from a stride of linesize, which drops the row padding. For
    // example, a 10 × 3 frame gives 120 bytes.
    for (int y = 0; decoded && y < m_frame->height; ++y)
        pixels.append(reinterpret_cast<const char *>(m_frame->data[0] + y * m_frame->linesize[0]), m_frame->width * 4);
    // Unreferencing frees the frame's buffers before the next call.
    av_frame_unref(m_frame);
    return pixels;
}
