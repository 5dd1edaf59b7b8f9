#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "job/encodeconfig.h"
#include "job/jobprogress.h"
#include "mmc.h"
#include "orderedworkers.h"
#include "still/exifblock.h"

struct DecoderThreads;
class FrameChains;
class FramePass;
class FrameSource;
class Track;
class MovieWriter;
class SideStreams;

// One conversion: a source (a media file or a fed video track), an output (a file
// through a muxer, or stills through a write callback), and the thread that runs it.
//
// Flags as the drivers poll them: total is at least 1 from a successful open; a normal
// end sets done = total, then finished; a job that fails on its own sets failed, then
// finished; a cancel sets failed and leaves finished 0. Only a normal end leaves a file
// under the output's name (see outputPath).
class ConversionJob : public JobProgress
{
public:
    struct StillTarget
    {
        MMC_ImageWriteFn callback = nullptr;
        void *context = nullptr;
    };

    explicit ConversionJob(bool ignoresConfig);
    ~ConversionJob();
    ConversionJob(const ConversionJob &) = delete;
    ConversionJob &operator=(const ConversionJob &) = delete;

    bool openFile(const std::string &src, const std::string &dst, const std::string &format,
                  const EncodeSettings &settings);
    bool openStills(const std::string &src, StillTarget target, const std::string &format,
                    const EncodeSettings &settings);
    bool openStillFile(const std::string &src, const std::string &dst, const std::string &format,
                       const EncodeSettings &settings);
    // The sound track, when given, is decoded and encoded beside the picture.
    bool openTrackFile(std::shared_ptr<Track> video, std::shared_ptr<Track> sound, const std::string &dst,
                       const std::string &format, const EncodeSettings &settings);
    // Every track's packets go into the file as they come, nothing decoded.
    bool openTrackCopy(const std::vector<std::shared_ptr<Track>> &tracks, const std::string &dst,
                       const std::string &format, const EncodeSettings &settings);
    bool openTrackStills(std::shared_ptr<Track> video, StillTarget target, const std::string &format,
                         const EncodeSettings &settings);
    bool setTimeRange(uint64_t start, uint64_t length);
    // Bytes of a GIF's pictures that may wait at once for their group's palette.
    void setGifPictureLimit(size_t bytes) { m_gifPictureLimit = bytes; }
    bool start();

    bool cancel();
    void close();
    // Where a finished job's file went: the destination, or the next free name when
    // something took the destination meanwhile. Empty until then.
    std::string outputPath();
    // A descriptor of its own, open for reading, on the file a finished job wrote, wherever
    // it is now; the caller closes it. -1 until the job has finished well, and for stills.
    int openOutput();

    static bool isStillFormat(const std::string &format);

private:
    enum class Output { None, File, Stills, StillFile, TrackCopy };

    // Takes the settings and runs open, once per job; a failed open leaves no source.
    bool openOnce(const EncodeSettings &settings, const std::function<bool()> &open);
    // decoderThreads: the counts for usual, light and heavy content.
    bool openSource(const std::string &src, bool needsPicture, const DecoderThreads &decoderThreads);
    void chooseSettings(const EncodeSettings &settings);
    bool openTrackSource(std::shared_ptr<Track> video);
    bool prepareOutput(Output output, const std::string &dst, const std::string &format);
    bool createWorkingFile(const std::string &dst);
    void updateTotal();
    void run();
    // The output's pictures follow the frames' times.
    bool timed() const;
    // timed, and the source made its times up.
    bool timesMadeUp() const;
    bool runFile();
    bool runSound(MovieWriter &writer, SideStreams &side);
    bool runTrackCopy();
    bool runStills();
    bool runWebp();
    bool runGif();
    // Microseconds the job should cover, 0 when unknown; the frames at the output rate.
    uint64_t expectedLengthUs() const;
    // The frames the job should give at its rate, the source's where it sets none; 0 when
    // unknown. The source must be open.
    uint64_t expectedFrames() const;
    // The chains the settings ask for, the source's turn included once it is open.
    FrameChains chains() const;
    // A pass over the range, moving the job's progress; the source must be open.
    FramePass framePass();
    // Notes why the pass's source failed: the system's reason as the source's fault, a
    // reader's or decoder's code as the pictures' (0: none known).
    void sourceFailed(int error);
    bool deliverStill(const std::vector<uint8_t> &image);
    // Notes an output fault and logs the system's reason (0: none known); false.
    bool writeFailed(int systemError);
    // ok, noting the output fault when a writer saw a system error.
    bool written(bool ok, int systemError);
    void discardOutput();

    std::mutex m_mutex;
    // Orders a job's own ending against a cancel, so exactly one of them ends it.
    std::mutex m_endMutex;
    std::thread m_worker;
    bool m_ignoresConfig;
    bool m_started = false;

    std::unique_ptr<FrameSource> m_source;
    std::string m_sourcePath;
    bool m_withPicture = true;
    bool m_withSound = false;
    std::shared_ptr<Track> m_track;
    std::vector<std::shared_ptr<Track>> m_copiedTracks;
    std::shared_ptr<Track> m_soundTrack;
    uint64_t m_sourceDuration = 0;
    uint64_t m_rangeStart = 0;
    uint64_t m_rangeLength = 0;

    Output m_output = Output::None;
    std::string m_format;
    std::string m_destination;
    std::string m_partPath;
    std::string m_outputPath;
    int m_partDescriptor = -1;
    // The named output's, kept until close so that it can be read back as written.
    int m_outputDescriptor = -1;
    EncodeSettings m_settings;
    StillTarget m_target;
    // Groups of thirty frames at 480 px; at full size, of five BGRA pictures.
    size_t m_gifPictureLimit = size_t(96) << 20;
    // Empty unless the settings keep EXIF and the source carries capture metadata.
    ExifBlock m_exif;
};
