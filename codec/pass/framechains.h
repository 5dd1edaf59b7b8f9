#pragma once

#include <cstdint>
#include <string>

// The filter chains that give decoded frames the shape an output asks for: a rate, chosen
// from the frames in order, then showing in sRGB, turning upright and resizing, which take
// each frame alone.
class FrameChains
{
public:
    // A rate of 0 keeps the source's; a width or height of 0 its size. colours: the steps
    // that show the source in sRGB, as ColourChain gives them.
    FrameChains(uint32_t rateNum, uint32_t rateDen, uint32_t width, uint32_t height, bool keepAspect, int rotation,
                const std::string &colours);

    // The temporal part of the chain, which sees every frame in order.
    std::string rateChain() const;
    bool resizes() const;
    // The size resized to; 0 where it keeps the source's.
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    // The per-frame part: showing in sRGB, turning upright and resizing.
    std::string pictureChain() const;
    // The per-frame part as workers run it, each on whole frames.
    std::string workerChain() const;
    // What workers run after the colour steps and the turn, on upright pictures in sRGB:
    // the resize, or else the conversion to the output format.
    std::string afterColoursChain() const;
    std::string videoChain() const;
    // Clockwise turn that makes the source's picture upright.
    int rotation() const { return m_rotation; }
    // Shows the source's colours in sRGB; "" where they already are.
    const std::string &colours() const { return m_colours; }

    static std::string chained(const std::string &first, const std::string &second);
    // The colour steps, then the turn upright (FrameFilter::rotationChain).
    static std::string upright(const std::string &colours, int rotation);

private:
    std::string resizeChain() const;
    std::string planarRgbResizeChain() const;

    uint32_t m_rateNum;
    uint32_t m_rateDen;
    uint32_t m_width;
    uint32_t m_height;
    bool m_keepAspect;
    int m_rotation;
    std::string m_colours;
};
