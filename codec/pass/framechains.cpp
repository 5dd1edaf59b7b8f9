#include "pass/framechains.h"

#include "pass/framefilter.h"

FrameChains::FrameChains(uint32_t rateNum, uint32_t rateDen, uint32_t width, uint32_t height, bool keepAspect,
                         int rotation, const std::string &colours)
    : m_rateNum(rateNum), m_rateDen(rateDen), m_width(width), m_height(height), m_keepAspect(keepAspect),
      m_rotation(rotation), m_colours(colours)
{
}

std::string FrameChains::rateChain() const
{
    if (m_rateNum > 0 && m_rateDen > 0)
        return "fps=" + std::to_string(m_rateNum) + "/" + std::to_string(m_rateDen);
    return "";
}

bool FrameChains::resizes() const
{
    return m_width > 0 && m_height > 0;
}

std::string FrameChains::pictureChain() const
{
    // Colours are converted at full size, so the resize sees full chroma in RGB.
    return chained(upright(m_colours, m_rotation), resizeChain());
}

std::string FrameChains::upright(const std::string &colours, int rotation)
{
    // The colour steps read 4:2:0 chroma where the picture's tags site it, beside its pixels'
    // left column: turned first, that column would lie on another side, a pixel from where
    // the steps look for it.
    return chained(colours, FrameFilter::rotationChain(rotation));
}

std::string FrameChains::resizeChain() const
{
    if (!resizes())
        return "";
    if (!m_colours.empty())
        return planarRgbResizeChain();
    const std::string size = std::to_string(m_width) + ":" + std::to_string(m_height);
    return "scale=" + size + (m_keepAspect ? ":force_original_aspect_ratio=decrease" : "") + ":flags=lanczos";
}

// After the colour steps the picture is planar RGB, which zimg resizes by the same Lanczos
// filter as the scaler in a third of its time. It cannot fit a picture inside a size:
// the expressions fit it as the scaler does, to the nearest pixel.
std::string FrameChains::planarRgbResizeChain() const
{
    const std::string width = std::to_string(m_width);
    const std::string height = std::to_string(m_height);
    const std::string size = m_keepAspect ? "w='min(" + width + ",round(" + height + "*iw/ih))':h='min(" + height
                                                + ",round(" + width + "*ih/iw))'"
                                          : "w=" + width + ":h=" + height;
    // Planar RGB out too: the step after it converts to the output's format, as the scaler did.
    return "zscale=" + size + ":filter=lanczos,format=gbrp";
}

std::string FrameChains::workerChain() const
{
    // A resize converts in the same step, interpolating chroma at full size.
    const std::string chain = pictureChain();
    return resizes() ? chain : FrameFilter::convertingAfter(chain);
}

std::string FrameChains::afterColoursChain() const
{
    return resizes() ? resizeChain() : "scale";
}

std::string FrameChains::videoChain() const
{
    // Choosing frames by time before turning them gives the same frames, and the
    // worker passes split the chain there.
    return chained(rateChain(), pictureChain());
}

std::string FrameChains::chained(const std::string &first, const std::string &second)
{
    return first.empty() ? second : second.empty() ? first : first + "," + second;
}
