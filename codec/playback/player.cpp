/*
 * Drives one PlayerSession at a time. Control calls (open, close, play, pause, seek, step, track
 * and subtitle choices) run under m_control, while queries take a shared_ptr copy of the session
 * under m_sessionLock and never wait on control. Frames from the session's threads pass through
 * deliver, which, under m_callbackLock, checks the delivery mode, keeps a reference to the last
 * frame for capture and calls the frame callback. The modes are Open (every frame passes), OneShot
 * (one frame passes, then Closed) and Closed (none pass). Control calls made from inside the
 * callback are refused.
 */
#include "playback/player.h"

#include "playback/audiospectrum.h"
#include "playback/colourlookup.h"
#include "playback/playerframe.h"
#include "playback/playersession.h"
#include "playback/subtitlecheck.h"
#include "still/stillencoder.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// The player whose frame callback runs on this thread, if any.
thread_local const Player *t_inCallback = nullptr;

// A capture larger than 16384 on either side or 64 million pixels in all is refused; 16384 by
// 16384 is over 268 million, so it fails.
constexpr uint32_t kLargestCaptureSide = 16384;
constexpr uint64_t kLargestCapturePixels = 64ull * 1000 * 1000;

// Scales the frame bicubically to width by height in BGR24 and encodes it as BMP into image. The
// scaler and frame are freed whichever step fails.
bool encodeBmp(const AVFrame *source, int width, int height, std::vector<uint8_t> &image)
{
    SwsContext *scaler = sws_getContext(source->width, source->height, static_cast<AVPixelFormat>(source->format),
                                        width, height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    AVFrame *converted = av_frame_alloc();
    bool ok = scaler && converted;
    if (ok) {
        converted->format = AV_PIX_FMT_BGR24;
        converted->width = width;
        converted->height = height;
        ok = av_frame_get_buffer(converted, 0) >= 0
             && sws_scale(scaler, source->data, source->linesize, 0, source->height, converted->data,
                          converted->linesize) == height;
    }
    StillEncoder encoder;
    ok = ok && encoder.open(AV_CODEC_ID_BMP, width, height, AV_PIX_FMT_BGR24, 0) && encoder.encode(converted, image);
    av_frame_free(&converted);
    sws_freeContext(scaler);
    return ok;
}

} // namespace

Player::Player() = default;

// Closing here joins the session's threads before the members they use go.
Player::~Player()
{
    std::lock_guard<std::mutex> lock(m_control);
    closeLocked();
}

bool Player::inOwnCallback() const
{
    return t_inCallback == this;
}

std::shared_ptr<PlayerSession> Player::session() const
{
    std::lock_guard<std::mutex> lock(m_sessionLock);
    return m_session;
}

// deliver holds m_callbackLock for the whole callback, so once this returns no frame is being
// delivered under the old mode.
void Player::setDelivery(Delivery delivery)
{
    // Taking the lock waits for a callback in flight.
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_delivery = delivery;
}

// Returns false when delivery is closed. OneShot turns to Closed before the frame is kept, so only
// the first frame passes.
bool Player::deliver(const AVFrame *frame)
{
    std::lock_guard<std::mutex> lock(m_callbackLock);
    if (m_delivery == Delivery::Closed)
        return false;
    if (m_delivery == Delivery::OneShot)
        m_delivery = Delivery::Closed;
    {
        // The last frame has its own lock so capture can take a reference without waiting for the
        // callback. If allocation fails it stays null and capture returns null.
        std::lock_guard<std::mutex> frameLock(m_frameLock);
        if (!m_lastFrame)
            m_lastFrame = av_frame_alloc();
        else
            av_frame_unref(m_lastFrame);
        if (m_lastFrame)
            av_frame_ref(m_lastFrame, frame);
    }
    if (m_callback) {
        PlayerFrame view = PlayerFrame::of(frame);
        // The thread is marked so control calls from inside the callback are refused: close and
        // seek call setDelivery, whose m_callbackLock this thread already holds.
        t_inCallback = this;
        m_callback(m_callbackContext, &view);
        t_inCallback = nullptr;
    }
    return true;
}

void Player::setAudioDevice(const std::string &name)
{
    std::lock_guard<std::mutex> lock(m_control);
    m_device = name;
}

bool Player::open(const std::string &path)
{
    if (inOwnCallback())
        return false;
    std::lock_guard<std::mutex> lock(m_control);
    // The old session is closed even if the new one fails to open, leaving none.
    closeLocked();
    auto opened = std::make_shared<PlayerSession>();
    // Device, volume and lookup choice are read once here. The delivery lambda captures this,
    // which the destructor's close keeps valid.
    if (!opened->open(path, m_device, m_volume, m_lookups, [this](const AVFrame *frame) { return deliver(frame); }))
        return false;
    std::lock_guard<std::mutex> sessionLock(m_sessionLock);
    m_session = std::move(opened);
    return true;
}

bool Player::close()
{
    if (inOwnCallback())
        return false;
    std::lock_guard<std::mutex> lock(m_control);
    closeLocked();
    return true;
}

// Delivery is closed first, so no frame reaches the callback or m_lastFrame while the session
// stops. The session is released outside m_sessionLock, so joining its threads does not block
// queries.
void Player::closeLocked()
{
    setDelivery(Delivery::Closed);
    std::shared_ptr<PlayerSession> closing;
    {
        std::lock_guard<std::mutex> sessionLock(m_sessionLock);
        closing.swap(m_session);
    }
    // The session's threads are joined here, unless a query still holds it; then they
    // are joined when that query returns. Either way delivery is already closed.
    closing.reset();
    m_playing = false;
    {
        std::lock_guard<std::mutex> endLock(m_endLock);
        m_ended = false;
    }
    std::lock_guard<std::mutex> frameLock(m_frameLock);
    av_frame_free(&m_lastFrame);
}

// audioBlock sizes the spectrum window from this interval.
void Player::setInterval(uint64_t interval)
{
    m_interval = interval;
}

void Player::setVolume(int volume)
{
    // Clamped to 0 through 200, e.g. 250 becomes 200. It is kept for the next open and applied to
    // the current output.
    m_volume = std::clamp(volume, 0, 200);
    if (auto current = session(); current && current->output)
        current->output->setVolume(m_volume);
}

bool Player::setFrameCallback(MMC_FrameFn callback, void *context)
{
    if (inOwnCallback())
        return false;
    std::lock_guard<std::mutex> lock(m_callbackLock);
    m_callback = callback;
    m_callbackContext = context;
    return true;
}

void Player::setColourLookups(bool on)
{
    m_lookups = on;
}

// False from inside the callback, with no session, or when the action fails.
template <class Action> bool Player::withMedia(Action action)
{
    if (inOwnCallback())
        return false;
    std::lock_guard<std::mutex> lock(m_control);
    auto current = session();
    return current && action(*current);
}

bool Player::play()
{
    return withMedia([this](PlayerSession &current) {
        // Delivery opens before the video runs, so its first frames are not dropped.
        setDelivery(Delivery::Open);
        m_playing = true;
        if (current.video)
            current.video->fillAhead();
        current.clock->setRunning(true);
        if (current.output)
            current.output->setPaused(false);
        if (current.video)
            current.video->setRunning(true);
        return true;
    });
}

void Player::pauseLocked(PlayerSession &current)
{
    // Delivery closes first, so no frame is shown after pause returns.
    setDelivery(Delivery::Closed);
    m_playing = false;
    if (current.video)
        current.video->setRunning(false);
    if (current.output)
        current.output->setPaused(true);
    current.clock->setRunning(false);
}

bool Player::pause()
{
    return withMedia([this](PlayerSession &current) {
        pauseLocked(current);
        return true;
    });
}

bool Player::stop()
{
    return withMedia([this](PlayerSession &current) {
        pauseLocked(current);
        if (current.video)
            current.video->seek(0, false);
        if (current.audio)
            current.audio->seek(0);
        current.clock->set(0);
        clearEnded();
        return true;
    });
}

void Player::clearEnded()
{
    std::lock_guard<std::mutex> endLock(m_endLock);
    m_ended = false;
}

bool Player::seek(uint64_t position)
{
    return withMedia([&](PlayerSession &current) {
        // The target is capped at the duration before turning signed, e.g. 9000 in a 5000 movie
        // seeks to 5000.
        const auto target = static_cast<int64_t>(std::min(position, current.duration));
        const bool playing = m_playing;
        // A paused player shows the frame at the new position, and only that one. A
        // playing one holds its picture until the clock stands at the target.
        setDelivery(playing ? Delivery::Open : Delivery::OneShot);
        // Paused, OneShot lets the one frame at the target through during the seek. Closing
        // afterwards keeps any later frame from showing.
        if (current.video) {
            current.video->setRunning(false);
            current.video->seek(target, !playing);
        }
        if (!playing)
            setDelivery(Delivery::Closed);
        if (current.audio)
            current.audio->seek(target);
        current.clock->set(target);
        if (current.video)
            current.video->setRunning(playing);
        clearEnded();
        return true;
    });
}

bool Player::step(int direction)
{
    // A zero direction is refused before any lock is taken.
    return direction != 0 && withMedia([&](PlayerSession &current) {
        if (!current.video)
            return false;
        pauseLocked(current);
        setDelivery(Delivery::OneShot);
        // Only the stepped frame is shown; audio and clock are then moved to the video's new time.
        // Ended is cleared only when stepping back.
        const bool stepped = current.video->step(direction);
        setDelivery(Delivery::Closed);
        if (!stepped)
            return false;
        const int64_t time = current.video->currentTime();
        if (current.audio)
            current.audio->seek(time);
        current.clock->set(time);
        if (direction < 0)
            clearEnded();
        return true;
    });
}

// Once set, ended stays until stop, seek, a backward step or close clears it, and it is only
// worked out while playing. With video it needs the video finished; with audio, also the audio
// finished and the output's queue empty. With neither, the clock must reach the duration.
bool Player::computeEnded(PlayerSession &current)
{
    std::lock_guard<std::mutex> endLock(m_endLock);
    if (m_ended || !m_playing)
        return m_ended;
    bool ended = true;
    if (current.video)
        ended = current.video->finished();
    if (current.audio)
        ended = ended && current.audio->finished() && current.output->queuedUs() == 0;
    else if (!current.video)
        ended = current.clock->now() >= static_cast<int64_t>(current.duration);
    m_ended = ended;
    return m_ended;
}

bool Player::refresh()
{
    // Returns false instead of waiting while a control call holds the lock.
    std::unique_lock<std::mutex> lock(m_control, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    if (auto current = session())
        computeEnded(*current);
    return true;
}

bool Player::isEnded()
{
    auto current = session();
    return current && computeEnded(*current);
}

uint64_t Player::duration() const
{
    auto current = session();
    return current ? current->duration : 0;
}

uint64_t Player::position() const
{
    auto current = session();
    if (!current)
        return 0;
    const int64_t now = current->clock->now();
    // The clock is clamped to 0 through the duration, e.g. -20 gives 0.
    return static_cast<uint64_t>(std::clamp<int64_t>(now, 0, static_cast<int64_t>(current->duration)));
}

bool Player::hasVideo() const
{
    auto current = session();
    return current && current->hasVideo;
}

bool Player::hasAudio() const
{
    auto current = session();
    return current && current->hasAudio;
}

uint32_t Player::videoWidth() const
{
    auto current = session();
    return current ? current->width : 0;
}

uint32_t Player::videoHeight() const
{
    auto current = session();
    return current ? current->height : 0;
}

uint32_t Player::aspectX() const
{
    auto current = session();
    return current ? current->aspectX : 0;
}

uint32_t Player::aspectY() const
{
    auto current = session();
    return current ? current->aspectY : 0;
}

void *Player::audioBlock() const
{
    auto current = session();
    // Null without audio or while paused.
    if (!current || !current->audio || !m_playing)
        return nullptr;
    const AudioOutput &output = *current->output;
    std::vector<float> samples;
    int64_t heard = 0;
    // The window is sized from the interval and sample rate; heard is the output's clock in
    // microseconds.
    if (!output.clockUs(&heard)
        || !output.heardSamples(AudioSpectrum::windowFor(m_interval, output.sampleRate()), samples))
        return nullptr;
    return AudioSpectrum::makeBlock(samples, output.sampleRate(), heard);
}

MMC_Capture *Player::capture(uint32_t width, uint32_t height) const
{
    AVFrame *frame = av_frame_alloc();
    {
        // A reference is taken under the lock, so deliver can replace the last frame while this
        // converts.
        std::lock_guard<std::mutex> frameLock(m_frameLock);
        if (!frame || !m_lastFrame || av_frame_ref(frame, m_lastFrame) < 0) {
            av_frame_free(&frame);
            return nullptr;
        }
    }
    // Zero width or height means the picture's own size.
    if (width == 0 || height == 0) {
        width = static_cast<uint32_t>(frame->width);
        height = static_cast<uint32_t>(frame->height);
    }
    std::vector<uint8_t> image;
    // Sizes are checked before any scaling is attempted.
    const bool fits = width <= kLargestCaptureSide && height <= kLargestCaptureSide
                      && uint64_t(width) * height <= kLargestCapturePixels;
    // A picture left to the view's lookup is converted here, as the view shows it.
    const bool encoded = fits && ColourLookup::toSrgb(frame)
                         && encodeBmp(frame, static_cast<int>(width), static_cast<int>(height), image);
    av_frame_free(&frame);
    if (!encoded)
        return nullptr;
    // The record and its pixels are two allocations; both are freed if either fails.
    auto *record = static_cast<MMC_Capture *>(av_mallocz(sizeof(MMC_Capture)));
    auto *data = static_cast<unsigned char *>(av_malloc(image.size()));
    if (!record || !data) {
        av_free(record);
        av_free(data);
        return nullptr;
    }
    std::copy(image.begin(), image.end(), data);
    *record = {data, static_cast<unsigned>(image.size()), width, height};
    return record;
}

bool Player::selectAudioTrack(int index)
{
    return withMedia([index](PlayerSession &current) {
        // The index is checked against the session's audio track count.
        return current.audio && index >= 0 && index < current.audioCount && current.audio->selectTrack(index);
    });
}

bool Player::changeSubtitles(PlayerSession &current, int track, const std::string &file)
{
    if (!current.video)
        return false;
    // An unchanged choice returns before OneShot is set, so no frame is shown again.
    if (track == current.subtitleTrack && file == current.subtitleFile)
        return true; // re-applied by every menu choice: nothing to redo
    current.subtitleTrack = track;
    current.subtitleFile = file;
    // Paused, the current frame is shown again with the new subtitles.
    if (!m_playing && current.video->hasCurrent())
        setDelivery(Delivery::OneShot);
    SubtitleChoice choice;
    choice.track = track;
    choice.file = file;
    current.video->setSubtitles(choice);
    return true;
}

bool Player::selectSubtitle(int index)
{
    return withMedia([&](PlayerSession &current) {
        // A negative index turns subtitles off.
        if (index < 0)
            return changeSubtitles(current, -1, std::string());
        // An embedded track is switched to only if it was checked as showable.
        return index < current.subtitleCount && SubtitleCheck::embeddedTrackShowable(current.path, index)
               && changeSubtitles(current, index, std::string());
    });
}

bool Player::loadSubtitleFile(const std::string &path)
{
    if (inOwnCallback() || path.empty())
        return false;
    std::error_code error;
    // The filter reads "name:..." as a protocol; an absolute path never is one.
    const std::string absolute = std::filesystem::absolute(path, error).string();
    // A path that cannot be made absolute is refused.
    if (error || !SubtitleCheck::sideFileShowable(absolute))
        return false;
    return withMedia([&](PlayerSession &current) { return changeSubtitles(current, -1, absolute); });
}

PresentationStats Player::stats() const
{
    auto current = session();
    return current && current->video ? current->video->stats() : PresentationStats();
}

void Player::simulateAudioStall(bool on)
{
    if (auto current = session(); current && current->output)
        current->output->simulateStall(on);
}
