#include "gif/gifpipeline.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <mutex>
#include <thread>
#include <vector>

#include "gif/gifframeencoder.h"
#include "gif/gifworker.h"
#include "gif/nearentries.h"
#include "gif/palettegroups.h"
#include "gif/shownpicture.h"
#include "gif/temporaldenoise.h"
#include "pass/framepass.h"
#include "picturepool.h"
#include "sidebyside.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

// Frames that wait for admission while the decoder makes the next: each is a picture as the
// decoder gives it, and one more waiting gained no time.
constexpr int kFramesWaitingAdmission = 1;

// A picture's place in the clip rides on the frame while it is converted and counted; while
// it is encoded, whether it or a frame before it may take a near entry.
void *asOpaque(uint64_t index)
{
    return reinterpret_cast<void *>(uintptr_t(index));
}

uint64_t indexOf(const AVFrame *frame)
{
    return uint64_t(reinterpret_cast<uintptr_t>(frame->opaque));
}

bool samePalette(const AVFrame *a, const AVFrame *b)
{
    for (int y = 0; y < 16; ++y)
        if (std::memcmp(a->data[0] + ptrdiff_t(y) * a->linesize[0], b->data[0] + ptrdiff_t(y) * b->linesize[0], 16 * 4))
            return false;
    return true;
}

// What a picture takes to its mapping: its group's mapper, which goes with its 16 MB of
// answers once its last picture is mapped, and the picture its noise is judged against
// (none: nothing), let go once judged: held until mapped, each picture outlived its
// settling and the window of pictures admitted by one.
struct ToMap
{
    std::shared_ptr<const PaletteMapper> mapper;
    FramePtr before;
};

bool hangToMap(AVFrame *picture, std::shared_ptr<const PaletteMapper> mapper, const AVFrame *before)
{
    auto *toMap = new (std::nothrow) ToMap{std::move(mapper), FramePtr(before ? av_frame_clone(before) : nullptr)};
    const auto letGo = [](void *, uint8_t *data) { delete reinterpret_cast<ToMap *>(data); };
    av_buffer_unref(&picture->opaque_ref);
    picture->opaque_ref = toMap && (toMap->before || !before)
                              ? av_buffer_create(reinterpret_cast<uint8_t *>(toMap), sizeof(ToMap), letGo, nullptr, 0)
                              : nullptr;
    if (!picture->opaque_ref)
        delete toMap;
    return picture->opaque_ref != nullptr;
}

ToMap &toMapOf(AVFrame *picture)
{
    return *reinterpret_cast<ToMap *>(picture->opaque_ref->data);
}

// Maps the worker's picture, judging its noise first, its colours before mapping hung on
// the mapped frame. Their tolerances are measured beside the mapping: each picture mapped
// holds its group's pictures, and the decoding after them, waiting.
bool map(GifWorker &worker, AVFrame *bgra, AVFrame *mapped)
{
    ToMap &toMap = toMapOf(bgra);
    const PaletteMapper &mapper = *toMap.mapper;
    if (!mapper.start(worker.mapping, bgra->width, bgra->height, bgra, mapped))
        return false;
    bool done[2] = {};
    runSideBySide(2, [&](int part) {
        if (part == 1) {
            done[1] = worker.source.attach(bgra, mapped);
            return;
        }
        mapper.judgeNoise(worker.mapping, bgra, toMap.before.get());
        toMap.before.reset();
        done[0] = mapper.addRows(worker.mapping, bgra) && mapper.finish(worker.mapping);
    });
    return done[0] && done[1];
}

// An encoded frame is written from its bytes, its time and its size alone: its pictures go
// back to their pools instead of waiting for the frames before it to be written.
void letPicturesGo(AVFrame *frame)
{
    for (AVBufferRef *&buffer : frame->buf)
        av_buffer_unref(&buffer);
    av_buffer_unref(&frame->opaque_ref);
    std::fill(std::begin(frame->data), std::end(frame->data), nullptr);
}

} // namespace

GifPipeline::GifPipeline(FramePass &pass, size_t pictureLimit, uint64_t expectedFrames)
    : m_pass(pass), m_pictureLimit(pictureLimit), m_expectedFrames(expectedFrames)
{
    // A resize comes first and ends in small BGRA pictures in sRGB; without one, workers
    // turn and convert their pictures a band at a time.
    const FrameChains &chains = m_pass.chains();
    m_chain = chains.resizes() ? chains.pictureChain() : std::string();
    m_rotation = chains.resizes() ? 0 : chains.rotation();
}

// The item's frame becomes its picture upright, in sRGB and at its size in BGRA.
bool GifPipeline::convert(GifWorker &worker, PicturePool &pictures, OrderedWorkers::Item &item) const
{
    const FrameChains &chains = m_pass.chains();
    if (!m_chain.empty())
        return chains.colours().empty() ? FramePass::convertPicture(worker.picture, m_chain, AV_PIX_FMT_BGRA, item)
                                        : worker.colours.convert(chains, AV_PIX_FMT_BGRA, item);
    const bool quarterTurn = PictureBands::swapsSides(m_rotation);
    const int width = quarterTurn ? item.frame->height : item.frame->width;
    const int height = quarterTurn ? item.frame->width : item.frame->height;
    FramePtr picture(av_frame_alloc());
    if (!picture || !pictures.takePicture(picture.get(), AV_PIX_FMT_BGRA, width, height)
        || av_frame_copy_props(picture.get(), item.frame) < 0)
        return false;
    int rowsIn = 0;
    // Bands our own rows write from the colour steps are written in the picture itself.
    const bool read = worker.bands.read(item.frame, item.timeBase, m_rotation, [&](const AVFrame *band) {
        if (band->width != width || band->height > height - rowsIn)
            return false;
        uint8_t *at = picture->data[0] + ptrdiff_t(rowsIn) * picture->linesize[0];
        if (band->data[0] != at)
            av_image_copy_plane(at, picture->linesize[0], band->data[0], band->linesize[0], width * 4, band->height);
        rowsIn += band->height;
        return true;
    }, picture.get());
    if (!read || rowsIn != height)
        return false;
    av_frame_unref(item.frame);
    av_frame_move_ref(item.frame, picture.get());
    return true;
}

bool GifPipeline::prepare(PaletteGroups &groups, int threads)
{
    std::vector<GifWorker> workers(static_cast<size_t>(threads));
    // Shared: pictures are let go on other threads, and each comes back for whichever
    // worker needs one next.
    PicturePool pictures;
    for (GifWorker &worker : workers)
        worker.bands.setColours(m_chain.empty() ? m_pass.chains().colours() : std::string());
    OrderedWorkers converting(
        threads,
        [&](int index, OrderedWorkers::Item &item) {
            const uint64_t place = indexOf(item.frame);
            if (!convert(workers[static_cast<size_t>(index)], pictures, item))
                return false;
            item.frame->opaque = asOpaque(place);
            return groups.count(place, item.frame);
        },
        [&groups](OrderedWorkers::Item &item) {
            return groups.add(indexOf(item.frame), item.frame, item.timeBase);
        },
        false, OrderedWorkers::Delivery::OnAnyThread);
    // Frames wait for their place among the pictures admitted on a thread of their own, so
    // the decoder goes on with the next one meanwhile: stalled behind admission, it made
    // each group's last pictures, and so its palette, wait for their decoding too.
    OrderedWorkers admitting(
        1, [&groups](int, OrderedWorkers::Item &) { return groups.admit(); },
        [&converting](OrderedWorkers::Item &item) { return converting.submit(item.frame, item.timeBase); }, false,
        OrderedWorkers::Delivery::OnAnyThread, kFramesWaitingAdmission);
    uint64_t next = 0;
    const FrameChains &chains = m_pass.chains();
    TemporalDenoise denoise(
        [&](AVFrame *frame, AVRational timeBase) {
            frame->opaque = asOpaque(next++);
            return admitting.submit(frame, timeBase);
        },
        chains.resizes() ? chains.width() : 0, chains.resizes() ? chains.height() : 0);
    const bool passed = m_pass.runWorkers(0, [&denoise](AVFrame *frame, AVRational timeBase) {
        return denoise.push(frame, timeBase);
    }) && denoise.finish();
    // A worker may wait to count a picture for a group that a failed pass, or a failed
    // picture before it, never makes.
    const bool prepared = passed && admitting.finish() && converting.finish();
    if (!prepared)
        groups.abandon();
    return prepared;
}

bool GifPipeline::mapGroups(PaletteGroups &groups, int threads, const OrderedWorkers::Deliver &write)
{
    // Each frame maps on its own, so workers map whole frames side by side, a group's next
    // to the last of the group before. Each mapped frame then settles against the picture
    // shown before it, one after the other as they are delivered, and becomes the next
    // picture shown: settling takes a few milliseconds a frame, and a step of its own held
    // three more frames' source colours. Frames settle on the mapping workers, so the
    // pictures they let go make room for the next group while this thread waits for it.
    // A GIF frame depends only on its pixels and those of the frame before, so frames
    // encode side by side again. Mappers, encoders and the converting workers share the
    // cores.
    std::array<uint32_t, 256> fileColours{};
    // A frame and the one after it encode side by side, each holding the same picture, and
    // whichever lets it go last hands it back to its pool. Their buffers count references in
    // atomics the thread checker cannot see: letting go under one lock shows it that each
    // encoder was done reading before the picture was taken again.
    std::mutex lettingGo;
    OrderedWorkers encoding(
        std::max(1, threads / 2),
        [&](int, OrderedWorkers::Item &item) {
            const bool encoded = GifFrameEncoder::encode(item.frame, item.previous, item.bytes, fileColours.data(),
                                                         indexOf(item.frame) != 0);
            std::lock_guard<std::mutex> lock(lettingGo);
            av_frame_free(&item.previous);
            letPicturesGo(item.frame);
            return encoded;
        },
        write,
        true, // with the frame before each
        OrderedWorkers::Delivery::OnAnyThread);
    ShownPicture shown;
    const auto mappedPictures = std::make_shared<PicturePool>();
    std::vector<GifWorker> workers(static_cast<size_t>(std::max(1, threads / 2)));
    bool first = true;
    bool nearEntriesSoFar = false; // known exactly here, where frames settle in order
    OrderedWorkers mapping(
        static_cast<int>(workers.size()),
        [&](int index, OrderedWorkers::Item &item) {
            FramePtr mapped(av_frame_alloc());
            if (!mapped || !map(workers[static_cast<size_t>(index)], item.frame, mapped.get()))
                return false;
            av_frame_free(&item.frame);
            item.frame = mapped.release();
            return true;
        },
        [&](OrderedWorkers::Item &item) {
            if (first)
                std::memcpy(fileColours.data(), item.frame->data[1], sizeof(fileColours));
            first = false;
            // Settled, the frame lets its picture go.
            const bool settled = shown.settle(item.frame);
            nearEntriesSoFar = nearEntriesSoFar || NearEntries::anyAllowed(item.frame);
            item.frame->opaque = asOpaque(nearEntriesSoFar);
            groups.settled();
            return settled && encoding.submit(item.frame, item.timeBase);
        },
        false, OrderedWorkers::Delivery::OnAnyThread);
    FramePtr palette;
    std::shared_ptr<PaletteMapper> mapper;
    PaletteGroups::Group group;
    while (groups.next(group)) {
        if (!palette || !samePalette(palette.get(), group.palette.get())) {
            mapper = std::make_shared<PaletteMapper>(mappedPictures);
            if (!mapper->setPalette(group.palette.get(), std::move(group.zeros)))
                return false;
            palette = std::move(group.palette);
        }
        // Each picture's noise is judged against the one before it in its group; the first's,
        // against the second.
        FramePtr previous;
        while (!group.pictures.empty()) {
            PaletteGroups::Picture picture = PaletteGroups::take(group);
            const AVFrame *before = previous       ? previous.get()
                                    : group.pictures.empty() ? nullptr
                                                             : group.pictures.front().frame.get();
            if (!hangToMap(picture.frame.get(), mapper, before) || !mapping.submit(picture.frame.get(), picture.timeBase))
                return false;
            av_buffer_unref(&picture.frame->opaque_ref); // the picture submitted holds it
            previous = std::move(picture.frame);
        }
    }
    return mapping.finish() && encoding.finish();
}

bool GifPipeline::run(const OrderedWorkers::Deliver &write)
{
    // Pictures are decoded and counted on one side, and mapped and encoded on the other as
    // their groups' palettes are made.
    const int threads = OrderedWorkers::defaultThreads(8);
    PaletteGroups groups(m_pictureLimit, m_expectedFrames);
    bool mapped = false;
    std::thread mapping([&] {
        try {
            mapped = mapGroups(groups, threads, write);
        } catch (...) {
            mapped = false;
        }
        if (!mapped)
            groups.abandon();
    });
    const bool prepared = prepare(groups, std::max(1, threads / 2));
    groups.close(prepared);
    mapping.join();
    // A palette that could not be made ends the groups early, the last one's after every
    // picture was added.
    return prepared && mapped && groups.completed();
}
