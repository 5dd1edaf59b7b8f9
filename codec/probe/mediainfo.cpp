/*
 * Opens a media file through a MediaSource and caches its format name, chapters, video facts,
 * lowered tags, cover bytes and audio and subtitle tracks once per open; every query then answers
 * from those caches under one mutex, or empty while no source is open. close raises the cancel
 * flag before taking the lock, so an open or grab in progress stops through the source's read
 * interrupt and releases it. grabBmp decodes forward to a time, runs the frame through an upright,
 * sRGB and optional scale chain into BGR24, and returns it encoded as a BMP. Returned pointers
 * point into the caches, so they hold only until the next open refills them.
 */
#include "probe/mediainfo.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "codecids.h"
#include "pass/colourchain.h"
#include "pass/framechains.h"
#include "pass/framefilter.h"
#include "still/stillencoder.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace {

// Tag keys are stored and looked up lowered, so tag() matches any case; the cast through unsigned
// char keeps tolower defined for bytes above 127.
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Used for the format name, so a demuxer named "matroska,webm" shows as "MATROSKA".
std::string upperCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// An absent key and a null value both give an empty string.
std::string dictValue(const AVDictionary *dict, const char *key)
{
    const AVDictionaryEntry *entry = av_dict_get(dict, key, nullptr, 0);
    return entry && entry->value ? entry->value : "";
}

// Zero and negatives, which FFmpeg uses for unknown, give 0; values past UINT32_MAX saturate.
uint32_t clampToU32(int64_t value)
{
    return value <= 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(value, UINT32_MAX));
}

// Non-positive durations, unknown to FFmpeg, give 0; 90000 ticks at 1/90000 give 1000000.
uint64_t microseconds(int64_t value, AVRational timeBase)
{
    return value <= 0 ? 0 : static_cast<uint64_t>(av_rescale_q(value, timeBase, {1, 1000000}));
}

// Decodes from the current position until the frame shown at target; past the end the
// last frame stands in.
bool decodeAt(MediaSource &source, uint64_t target, const std::atomic<bool> &cancel, AVFrame *result)
{
    // Each decoded frame replaces result, so it keeps the latest one; the loop stops at the first
    // frame whose time is at or past target. A cancel, or a failed allocation, gives false even
    // where a frame was found.
    AVFrame *frame = av_frame_alloc();
    bool found = false;
    while (frame && !cancel.load() && source.nextFrame(frame) > 0) {
        av_frame_unref(result);
        av_frame_move_ref(result, frame);
        found = true;
        if (source.frameTimeUs(result) >= static_cast<int64_t>(target))
            break;
    }
    av_frame_free(&frame);
    return found && !cancel.load();
}

bool filterFrame(const VideoParams &params, const std::string &chain, AVFrame *frame)
{
    // The encoder afterwards reads frame as BGR24 at the size the chain gives it.
    FrameFilter filter;
    return filter.build(params, chain, AV_PIX_FMT_BGR24) && filter.transform(frame);
}

// Upright and in sRGB as the outputs show the movie, then at the size asked for.
std::string grabChain(const VideoParams &params, int rotation, uint32_t width, uint32_t height)
{
    const std::string chain = FrameChains::upright(ColourChain::toSrgb(params), rotation);
    // A zero width or height keeps the upright size; otherwise the picture is scaled to exactly
    // width by height, so 320x0 means no scaling.
    if (width == 0 || height == 0)
        return chain;
    return FrameChains::chained(chain, "scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=bicubic");
}

} // namespace

bool MediaInfo::open(const std::string &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The new source replaces any old one under the lock; on failure it is reset, so every getter
    // answers empty.
    m_source = std::make_unique<MediaSource>();
    m_path = path;
    // The first grab at time 0 then needs no seek, as the decoder starts at the beginning.
    m_decodedSinceOpen = false;
    if (!m_source->open(path, &m_cancel)) {
        m_source.reset();
        return false;
    }
    cacheFacts();
    cacheTags();
    cacheTracks();
    return true;
}

void MediaInfo::close()
{
    // Set before the lock so a holder of it sees the cancel through the source's interrupt and
    // returns; cleared afterwards so the next open is not cancelled.
    m_cancel.store(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_source.reset();
    m_cancel.store(false);
}

void MediaInfo::cacheFacts()
{
    const AVFormatContext *format = m_source->format();
    // An animated WebP is named before format is read; the chapter loop also checks format for
    // null.
    if (m_source->isAnimatedWebp())
        m_formatName = "WEBP";
    else {
        const std::string name = format->iformat->name;
        const std::string first = name.substr(0, name.find(','));
        // "mov,mp4,m4a,3gp,3g2,mj2" keeps its first name "mov" and shows as "MP4".
        m_formatName = first == "mov" ? "MP4" : upperCase(first);
    }
    m_chapters.clear();
    // Chapter times count from the media's start, as every other time of the library.
    const int64_t mediaStart = format && format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
    for (unsigned i = 0; format && i < format->nb_chapters; ++i) {
        const AVChapter *source = format->chapters[i];
        Chapter chapter;
        // Both sides are microseconds: a chapter at 10 s in media starting at 1.4 s gets 8.6 s;
        // one before the start clamps to 0.
        const int64_t start = av_rescale_q(source->start, source->time_base, {1, 1000000}) - mediaStart;
        chapter.startUs = start > 0 ? static_cast<uint64_t>(start) : 0;
        chapter.durationUs = microseconds(source->end - source->start, source->time_base);
        const AVDictionaryEntry *title = av_dict_get(source->metadata, "title", nullptr, 0);
        // An empty title still counts as a title; only an absent one does not.
        chapter.hasTitle = title && title->value;
        chapter.title = chapter.hasTitle ? title->value : "";
        m_chapters.push_back(chapter);
    }
    m_video = VideoFacts();
    const AVStream *stream = m_source->videoStream();
    if (!stream)
        return;
    const AVCodecParameters *codec = stream->codecpar;
    m_video.codec = CodecIds::fromAv(codec->codec_id);
    // The container's bit rate stands in where the stream does not give one.
    m_video.bitRate = clampToU32(codec->bit_rate > 0 ? codec->bit_rate : format->bit_rate);
    // An unknown sample aspect counts as square pixels.
    const AVRational sar = codec->sample_aspect_ratio.num > 0 ? codec->sample_aspect_ratio : AVRational{1, 1};
    int num = 0;
    int den = 0;
    // The display size is already turned, so for quarter turns the sample aspect is swapped too:
    // 1440x1080 at 4:3 gives 16:9, and turned 90 degrees gives 9:16.
    av_reduce(&num, &den, int64_t(m_source->displayWidth()) * (m_source->rotation() % 180 ? sar.den : sar.num),
              int64_t(m_source->displayHeight()) * (m_source->rotation() % 180 ? sar.num : sar.den), INT32_MAX);
    m_video.aspectNum = clampToU32(num);
    m_video.aspectDen = clampToU32(den);
    // 0 where the container does not count the frames.
    m_video.frameCount = clampToU32(stream->nb_frames);
    // The raw base rate stands in when the average rate is unknown.
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    m_video.rateNum = clampToU32(rate.num);
    m_video.rateDen = clampToU32(rate.den);
}

void MediaInfo::cacheTags()
{
    m_tags.clear();
    m_coverBytes.clear();
    const AVFormatContext *format = m_source->format();
    const AVStream *video = m_source->videoStream();
    // emplace keeps the first value, so a container tag wins over the video stream's, and keys
    // that differ only in case keep the first.
    for (const AVDictionary *dict : {format ? format->metadata : nullptr, video ? video->metadata : nullptr}) {
        const AVDictionaryEntry *entry = nullptr;
        while ((entry = av_dict_get(dict, "", entry, AV_DICT_IGNORE_SUFFIX)))
            m_tags.emplace(lowerCase(entry->key), entry->value ? entry->value : "");
    }
    const auto date = m_tags.find("date");
    // A date tag of four characters or more gives its first four as the year, unless a year tag
    // exists.
    if (!m_tags.count("year") && date != m_tags.end() && date->second.size() >= 4)
        m_tags.emplace("year", date->second.substr(0, 4));
    if (const AVStream *picture = m_source->attachedPicture())
        m_coverBytes.assign(picture->attached_pic.data, picture->attached_pic.data + picture->attached_pic.size);
    // Set even when empty; tag() checks emptiness before handing it out.
    m_cover = {m_coverBytes.data(), static_cast<unsigned>(m_coverBytes.size())};
}

void MediaInfo::cacheTracks()
{
    // Selections reset with each open; indices count among tracks of that kind only, so streams
    // video, audio, subtitle, audio give audio tracks 0 and 1.
    m_audio.clear();
    m_subtitles.clear();
    m_selectedAudio = 0;
    m_selectedSubtitle = 0;
    const AVFormatContext *format = m_source->format();
    for (unsigned i = 0; format && i < format->nb_streams; ++i) {
        const AVStream *stream = format->streams[i];
        const AVCodecParameters *codec = stream->codecpar;
        Track track;
        track.language = dictValue(stream->metadata, "language");
        track.title = dictValue(stream->metadata, "title");
        track.codec = avcodec_get_name(codec->codec_id);
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
            track.sampleRate = clampToU32(codec->sample_rate);
            track.channels = clampToU32(codec->ch_layout.nb_channels);
            track.bitRate = clampToU32(codec->bit_rate);
            // Falls back to the sample format's width; an unknown format gives 0.
            track.bitsPerSample = clampToU32(codec->bits_per_coded_sample > 0
                                                 ? codec->bits_per_coded_sample
                                                 : av_get_bytes_per_sample(AVSampleFormat(codec->format)) * 8);
            track.durationUs = microseconds(stream->duration, stream->time_base);
            m_audio.push_back(track);
        } else if (codec->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            m_subtitles.push_back(track);
        }
    }
}

const char *MediaInfo::formatName()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_source ? m_formatName.c_str() : nullptr;
}

uint64_t MediaInfo::durationUs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_source ? m_source->durationUs() : 0;
}

uint32_t MediaInfo::width()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_source ? clampToU32(m_source->displayWidth()) : 0;
}

uint32_t MediaInfo::height()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_source ? clampToU32(m_source->displayHeight()) : 0;
}

bool MediaInfo::hasVideo()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_source && m_source->hasVideo();
}

bool MediaInfo::hasAudio()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_source && m_source->audioStreamCount() > 0;
}

const char *MediaInfo::tag(const std::string &key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_source)
        return nullptr;
    const std::string name = lowerCase(key);
    // The cover is returned as the address of m_cover, a data-and-size pair, not as a string; null
    // without a cover.
    if (name == "cover_image")
        return m_coverBytes.empty() ? nullptr : reinterpret_cast<const char *>(&m_cover);
    const auto it = m_tags.find(name);
    return it == m_tags.end() ? nullptr : it->second.c_str();
}

// Runs under grabBmp's lock: a fresh source at the same path replaces the old one, with reads
// bounded as for a grab; the caller opens its decoder, and the caches stay as they were.
bool MediaInfo::reopenForGrab()
{
    m_source = std::make_unique<MediaSource>();
    if (!m_source->open(m_path, &m_cancel))
        return false;
    m_source->boundReads();
    return true;
}

unsigned char *MediaInfo::grabBmp(uint64_t t, uint32_t width, uint32_t height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // openDecoder returns true at once when the decoder is already open.
    if (!m_source || !m_source->hasVideo() || !m_source->openDecoder())
        return nullptr;
    // One picture reads the file once at most, however its sample table sends the reader about.
    m_source->boundReads();
    // Only the first grab after open at time 0 skips the seek. Where the seek fails, the file is
    // reopened and decoded from its start up to t.
    if ((t > 0 || m_decodedSinceOpen) && !m_source->seek(t) && !(reopenForGrab() && m_source->openDecoder()))
        return nullptr;
    // A later grab at time 0 then seeks back, as the decoder has moved on.
    m_decodedSinceOpen = true;
    AVFrame *frame = av_frame_alloc();
    unsigned char *result = nullptr;
    const VideoParams params = m_source->videoParams();
    if (frame && decodeAt(*m_source, t, m_cancel, frame)) {
        // The frame's own size and format are used, since they can differ from the decoder's.
        VideoParams actual = params;
        actual.width = frame->width;
        actual.height = frame->height;
        actual.format = AVPixelFormat(frame->format);
        StillEncoder encoder;
        std::vector<uint8_t> bmp;
        if (filterFrame(actual, grabChain(actual, m_source->rotation(), width, height), frame)
            && encoder.open(AV_CODEC_ID_BMP, frame->width, frame->height, AV_PIX_FMT_BGR24, 0)
            && encoder.encode(frame, bmp) && (result = static_cast<unsigned char *>(av_malloc(bmp.size()))))
            std::memcpy(result, bmp.data(), bmp.size());
    }
    av_frame_free(&frame);
    return result;
}

uint32_t MediaInfo::chapterCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_source ? static_cast<uint32_t>(m_chapters.size()) : 0;
}

const MediaInfo::Chapter *MediaInfo::chapter(uint32_t index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Points into m_chapters, valid until the next open clears it.
    return m_source && index < m_chapters.size() ? &m_chapters[index] : nullptr;
}

MediaInfo::VideoFacts MediaInfo::videoFacts()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_source ? m_video : VideoFacts();
}

int MediaInfo::audioTrackCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_source ? static_cast<int>(m_audio.size()) : 0;
}

bool MediaInfo::selectAudioTrack(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The index counts among audio tracks only.
    if (!m_source || index < 0 || index >= static_cast<int>(m_audio.size()))
        return false;
    m_selectedAudio = index;
    return true;
}

const MediaInfo::Track *MediaInfo::selectedAudioTrack()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // With no audio tracks the selected index 0 fails the check and gives null.
    return m_source && m_selectedAudio < static_cast<int>(m_audio.size()) ? &m_audio[m_selectedAudio] : nullptr;
}

int MediaInfo::subtitleTrackCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_source ? static_cast<int>(m_subtitles.size()) : 0;
}

bool MediaInfo::selectSubtitleTrack(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_source || index < 0 || index >= static_cast<int>(m_subtitles.size()))
        return false;
    m_selectedSubtitle = index;
    return true;
}

const MediaInfo::Track *MediaInfo::selectedSubtitleTrack()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_source && m_selectedSubtitle < static_cast<int>(m_subtitles.size()) ? &m_subtitles[m_selectedSubtitle]
                                                                                  : nullptr;
}
