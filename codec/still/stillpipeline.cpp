#include "still/stillpipeline.h"

#include <algorithm>
#include <memory>

#include "codecids.h"
#include "pass/colourbands.h"
#include "pass/framefilter.h"
#include "pass/framepass.h"
#include "still/exifblock.h"
#include "still/stillencoder.h"
#include "still/stillwriter.h"

AVCodecID StillPipeline::codecFor(const std::string &format)
{
    if (format == "jpeg")
        return AV_CODEC_ID_MJPEG;
    if (format == "png")
        return AV_CODEC_ID_PNG;
    if (format == "bmp")
        return AV_CODEC_ID_BMP;
    if (format == "tiff")
        return AV_CODEC_ID_TIFF;
    return AV_CODEC_ID_NONE;
}

StillPipeline::StillPipeline(FramePass &pass, AVCodecID codec, uint32_t pixelFormat, uint32_t quality,
                             const ExifBlock &exif)
    : m_pass(pass), m_codec(codec), m_pixelFormat(pixelFormat), m_quality(quality), m_exif(exif)
{
}

bool StillPipeline::run(bool firstOnly, const Write &write)
{
    StillWriter writer([&](std::vector<uint8_t> &image) { return m_exif.embed(m_codec, image) && write(image); });
    const bool encoded =
        encodeStills(firstOnly, [&](OrderedWorkers::Item &item) { return writer.push(std::move(item.bytes)); });
    if (!encoded)
        writer.stop();
    return writer.finish() && encoded;
}

bool StillPipeline::encodeStills(bool firstOnly, const OrderedWorkers::Deliver &deliver)
{
    const int quality = static_cast<int>(m_quality);
    // Stills do not depend on each other: each worker converts and encodes whole frames.
    struct Worker
    {
        std::unique_ptr<FrameFilter> converter;
        ColourBands colours;
        AVPixelFormat format = AV_PIX_FMT_NONE;
        StillEncoder encoder;
        bool opened = false;
    };
    // The encoders set the pace, not the decoder: its frame threads mostly wait for
    // them. So workers take every core but the one of the decoding thread, which also
    // filters; four left the decoder waiting on flat and smooth pictures.
    const int threads = firstOnly ? 1 : std::max(1, OrderedWorkers::defaultThreads(16) - 1);
    std::vector<Worker> workers(static_cast<size_t>(threads));
    const FrameChains &chains = m_pass.chains();
    const std::string chain = chains.workerChain();
    bool submitted = false;
    OrderedWorkers encoding(
        threads,
        [&](int index, OrderedWorkers::Item &item) {
            Worker &worker = workers[static_cast<size_t>(index)];
            const int64_t pts = item.frame->pts;
            if (!worker.converter)
                worker.format = inputFormat(item.frame);
            bool encoded = chains.colours().empty()
                               ? FramePass::convertPicture(worker.converter, chain, worker.format, item)
                               : worker.colours.convert(chains, worker.format, item);
            if (encoded && !worker.opened)
                encoded = worker.opened =
                    worker.encoder.open(m_codec, item.frame->width, item.frame->height, worker.format, quality);
            encoded = encoded && worker.encoder.encode(item.frame, item.bytes);
            // Only the time is kept; an encoded still may wait a while for its turn.
            av_frame_unref(item.frame);
            item.frame->pts = pts;
            return encoded;
        },
        deliver);
    const bool passed = m_pass.runWorkers(
        0, [&](AVFrame *frame, AVRational timeBase) {
            if (firstOnly && submitted)
                return true;
            submitted = true;
            return encoding.submit(frame, timeBase);
        });
    return passed && encoding.finish() && submitted;
}

AVPixelFormat StillPipeline::inputFormat(const AVFrame *decoded) const
{
    // Where the chain only turns pictures, their samples can reach the encoder as they are.
    const FrameChains &chains = m_pass.chains();
    const bool turnsOnly = !chains.resizes() && chains.colours().empty();
    return StillEncoder::inputFormat(m_codec, CodecIds::pixelFormatToAv(m_pixelFormat),
                                     turnsOnly ? AVPixelFormat(decoded->format) : AV_PIX_FMT_NONE);
}
