#pragma once

#include <cstdint>

class FramePass;
class WebpAnimationWriter;

// An animated WebP from a frame pass, into an animation writer the caller opened.
class WebpPipeline
{
public:
    // quality 0: libwebp's own.
    WebpPipeline(FramePass &pass, uint32_t quality);

    bool run(WebpAnimationWriter &animation);

private:
    FramePass &m_pass;
    const uint32_t m_quality;
};
