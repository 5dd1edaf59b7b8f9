#include "gif/gifpipeline.h"

#include <algorithm>
#include <future>
#include <memory>
#include <vector>

#include "gif/colourstatistics.h"
#include "gif/gifframeencoder.h"
#include "gif/gifworker.h"
#include "gif/keptframes.h"
#include "gif/shownpicture.h"
#include "pass/framepass.h"

namespace {

// Without a chain of their own, bands are turned and converted by the workers, colours included.
void convertColoursInBands(std::vector<GifWorker> &workers, const std::string &chain, const FrameChains &chains)
{
    for (GifWorker &worker : workers)
        worker.bands.setColours(chain.empty() ? chains.colours() : std::string());
}

// The worker's picture put through the chain that resizes it, when there is one.
bool resize(GifWorker &worker, const std::string &chain, const FrameChains &chains, OrderedWorkers::Item &item)
{
    if (chain.empty())
        return true;
    return chains.colours().empty() ? FramePass::convertPicture(worker.picture, chain, AV_PIX_FMT_BGRA, item)
                                    : worker.colours.convert(chains, AV_PIX_FMT_BGRA, item);
}

// Maps the worker's picture, its colours before mapping hung on the mapped frame.
bool map(GifWorker &worker, const PaletteMapper &mapper, PicturePool &colours, int rotation, OrderedWorkers::Item &item,
         AVFrame *mapped)
{
    const bool quarterTurn = PictureBands::swapsSides(rotation);
    const int width = quarterTurn ? item.frame->height : item.frame->width;
    const int height = quarterTurn ? item.frame->width : item.frame->height;
    return mapper.start(worker.mapping, width, height, item.frame, mapped) && worker.source.start(width, height, colours)
           && worker.bands.read(item.frame, item.timeBase, rotation,
                                [&](const AVFrame *band) {
                                    return mapper.addRows(worker.mapping, band) && worker.source.addRows(band);
                                })
           && mapper.finish(worker.mapping) && worker.source.attachTo(mapped);
}

} // namespace

GifPipeline::GifPipeline(FramePass &pass, size_t keptFrameLimit, double expectedFrames)
    : m_pass(pass), m_keptFrameLimit(keptFrameLimit), m_expectedFrames(expectedFrames)
{
}

bool GifPipeline::countColours(int threads, const std::string &chain, int rotation, ColourStatistics &statistics,
                               KeptFrames &kept)
{
    // Counting colours is as slow as mapping them, so workers count whole frames side by side.
    std::vector<GifWorker> counters(static_cast<size_t>(threads));
    convertColoursInBands(counters, chain, m_pass.chains());
    OrderedWorkers counting(
        threads,
        [&](int index, OrderedWorkers::Item &item) {
            GifWorker &worker = counters[static_cast<size_t>(index)];
            const bool counted =
                resize(worker, chain, m_pass.chains(), item)
                && worker.bands.read(item.frame, item.timeBase, rotation, [&](const AVFrame *band) { return statistics.add(band); });
            if (!kept.keeping())
                av_frame_unref(item.frame);
            return counted;
        },
        [&kept](OrderedWorkers::Item &item) {
            kept.keep(item.frame, item.timeBase);
            return true;
        });
    const bool measured =
        m_pass.runWorkers(0, [&](AVFrame *frame, AVRational timeBase) { return counting.submit(frame, timeBase); });
    return measured && counting.finish();
}

bool GifPipeline::run(const OrderedWorkers::Deliver &write)
{
    // The palette comes from the whole clip, counted in a pass of its own. That pass keeps
    // the pictures it counted, up to a limit, so a movie as short as a Live Photo is
    // decoded once; a longer one is decoded again for mapping, and then no graph ever
    // holds more than a frame or two however long the movie is.
    FramePtr palette(av_frame_alloc());
    const int threads = OrderedWorkers::defaultThreads(8);
    // A resize comes first and ends in small BGRA pictures in sRGB, which are what is kept;
    // without one, workers turn and convert their pictures a band at a time.
    const FrameChains &chains = m_pass.chains();
    const std::string chain = chains.resizes() ? chains.pictureChain() : std::string();
    const int rotation = chains.resizes() ? 0 : chains.rotation();
    auto statistics = std::make_unique<ColourStatistics>();
    KeptFrames kept(m_keptFrameLimit, m_expectedFrames);
    if (!palette || !countColours(threads, chain, rotation, *statistics, kept))
        return false;

    // The palette is cut and indexed while mapping starts (and the second pass decodes);
    // mappers wait for it before their first frame. The counters go as soon as the cut is done.
    PaletteMapper mapper;
    const std::shared_future<bool> paletteReady = std::async(std::launch::async, [&] {
        const bool made = statistics->makePalette(palette.get()) && mapper.setPalette(palette.get());
        statistics.reset();
        return made;
    });
    const bool decodeAgain = !kept.keeping();
    if (decodeAgain && !m_pass.rewind())
        return false;
    // Each frame maps on its own, so workers map whole frames side by side. Each mapped
    // frame then settles against the picture shown before it, one after the other as they
    // are delivered, and becomes the next picture shown: settling takes a few milliseconds
    // a frame, and a step of its own held three more frames' source colours. A GIF frame
    // depends only on its pixels and those of the frame before, so frames encode side by
    // side again. Fewer mappers than cores leave room for the encoders and hold fewer frames.
    OrderedWorkers encoding(
        std::max(1, threads / 2),
        [](int, OrderedWorkers::Item &item) { return GifFrameEncoder::encode(item.frame, item.previous, item.bytes); },
        write,
        true); // with the frame before each
    ShownPicture shown;
    PicturePool sourceColours;
    // Kept pictures went through the resize already.
    const std::string mappingChain = decodeAgain ? chain : std::string();
    const int mapperCount = std::max(1, threads - 2);
    std::vector<GifWorker> mappers(static_cast<size_t>(mapperCount));
    convertColoursInBands(mappers, chain, chains);
    OrderedWorkers mapping(
        mapperCount,
        [&](int index, OrderedWorkers::Item &item) {
            GifWorker &worker = mappers[static_cast<size_t>(index)];
            FramePtr mapped(av_frame_alloc());
            if (!paletteReady.get() || !mapped || !resize(worker, mappingChain, chains, item)
                || !map(worker, mapper, sourceColours, rotation, item, mapped.get()))
                return false;
            av_frame_free(&item.frame);
            item.frame = mapped.release();
            return true;
        },
        [&](OrderedWorkers::Item &item) { return shown.settle(item.frame) && encoding.submit(item.frame, item.timeBase); });
    const uint64_t half = m_pass.total() / 2;
    const bool passed = decodeAgain
                            ? m_pass.runWorkers(half, [&](AVFrame *frame, AVRational timeBase) { return mapping.submit(frame, timeBase); })
                            : kept.replay([&](AVFrame *frame, AVRational timeBase) {
                                  const auto time = static_cast<uint64_t>(std::max<int64_t>(0, av_rescale_q(frame->pts, timeBase, FramePass::kMicroseconds)));
                                  m_pass.reach(half + time);
                                  return !m_pass.cancelled() && mapping.submit(frame, timeBase);
                              });
    return passed && mapping.finish() && encoding.finish();
}
