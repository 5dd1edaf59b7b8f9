/*
 * Hands out FFmpeg buffers of one byte size, reusing memory that earlier buffers gave back and
 * allocating anew only when none is spare. The pool holds one Spares, a locked list of free
 * blocks, and each buffer out holds its own shared_ptr to the Spares it came from, passed as the
 * buffer's opaque. When FFmpeg drops a buffer's last reference, giveBack puts the block on that
 * list, on whatever thread that happens. A request of another size replaces the pool's Spares.
 */
#include "picturepool.h"

#include <new>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

struct PicturePool::Spares
{
    explicit Spares(size_t size) : bytes(size) {}
    ~Spares()
    {
        for (uint8_t *data : free)
            av_free(data);
    }

    const size_t bytes;
    std::mutex mutex;
    std::vector<uint8_t *> free;
};

AVBufferRef *PicturePool::take(size_t bytes)
{
    std::shared_ptr<Spares> spares;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Buffers still out keep the old Spares alive and return to it; its destructor frees their
        // blocks once the last one is back.
        if (!m_spares || m_spares->bytes != bytes)
            m_spares = std::make_shared<Spares>(bytes);
        spares = m_spares;
    }
    uint8_t *data = nullptr;
    {
        std::lock_guard<std::mutex> lock(spares->mutex);
        if (!spares->free.empty()) {
            data = spares->free.back();
            spares->free.pop_back();
        }
    }
    if (!data)
        data = static_cast<uint8_t *>(av_malloc(bytes));
    // If the holder or av_buffer_create fails, the holder and the block are freed and null is
    // returned.
    auto *holder = data ? new (std::nothrow) std::shared_ptr<Spares>(spares) : nullptr;
    AVBufferRef *buffer = holder ? av_buffer_create(data, bytes, &PicturePool::giveBack, holder, 0) : nullptr;
    if (!buffer) {
        delete holder;
        av_free(data);
    }
    return buffer;
}

bool PicturePool::takePicture(AVFrame *picture, AVPixelFormat format, int width, int height)
{
    constexpr int kAlign = 64;
    // Rows are padded to a multiple of 64 pixels, e.g. width 1000 gives 1024, so every row starts
    // on a 64-byte boundary.
    const int rowWidth = FFALIGN(width, kAlign);
    const int size = av_image_get_buffer_size(format, rowWidth, height, kAlign);
    if (size <= 0 || !(picture->buf[0] = take(size_t(size))))
        return false;
    picture->format = format;
    picture->width = width;
    picture->height = height;
    return av_image_fill_arrays(picture->data, picture->linesize, picture->buf[0]->data, format, rowWidth, height,
                                kAlign)
           >= 0;
}

void PicturePool::giveBack(void *opaque, uint8_t *data)
{
    // Called on whichever thread lets the buffer go.
    auto *holder = static_cast<std::shared_ptr<Spares> *>(opaque);
    Spares &spares = **holder;
    // If push_back throws, the block is freed instead of kept.
    try {
        std::lock_guard<std::mutex> lock(spares.mutex);
        spares.free.push_back(data);
    } catch (...) {
        av_free(data);
    }
    delete holder;
}
