/*
 * Exposes Player to C callers through handles in the Player family. Each entry point resolves its
 * handle through with, which runs the call only on a live player and otherwise returns the call's
 * neutral value: 0, false or null. yes turns the player's booleans into 1 or 0. Audio blocks and
 * frame captures are handed to the caller, who releases them through the matching release call.
 * Those calls free them with av_free, so they rely on the player allocating them with FFmpeg's
 * allocator. The two lower-case functions read presentation counters and switch on a simulated
 * audio stall.
 */
#include <memory>

#include "api/handletable.h"
#include "mmc.h"
#include "playback/player.h"
#include "playback/playerstats.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace {

std::shared_ptr<Player> player(MMC_Handle h)
{
    return HandleTable::get<Player>(HandleTable::Family::Player, h);
}

// The local shared pointer keeps the player alive while call runs, even if another thread destroys
// the handle meanwhile.
template <class Result, class Call> Result with(MMC_Handle h, Result none, Call call)
{
    const auto object = player(h);
    return object ? call(*object) : none;
}

int yes(bool value)
{
    return value ? 1 : 0;
}

} // namespace

extern "C" {

MMC_Handle MMC_CreatePlayer(int)
{
    return HandleTable::insert(HandleTable::Family::Player, std::make_shared<Player>());
}

void MMC_DestroyPlayer(MMC_Handle h)
{
    // The player is looked up without being removed, so a refused close leaves the handle usable
    // and the caller can destroy it again later.
    const auto object = player(h);
    // From inside its own frame callback the player cannot wait for that callback.
    if (!object || !object->close())
        return;
    // The handle is removed only after close succeeded.
    HandleTable::remove<Player>(HandleTable::Family::Player, h);
}

int MMC_PlayerSetAudioDevice(MMC_Handle h, const char *name)
{
    return with(h, 0, [&](Player &p) {
        // A null name becomes an empty one before it reaches the player.
        p.setAudioDevice(name ? name : "");
        return 1;
    });
}

int MMC_PlayerOpen(MMC_Handle h, const char *path, uint32_t, uint32_t, int, int)
{
    // The size and mode arguments are not read. A null path fails without calling open.
    return with(h, 0, [&](Player &p) { return yes(path && p.open(path)); });
}

void MMC_PlayerClose(MMC_Handle h)
{
    // The close result is thrown away. Only DestroyPlayer acts on it.
    with(h, false, [](Player &p) { return p.close(); });
}

int MMC_PlayerSetInterval(MMC_Handle h, uint64_t interval)
{
    return with(h, 0, [&](Player &p) {
        p.setInterval(interval);
        return 1;
    });
}

int MMC_PlayerSetVolume(MMC_Handle h, int volume)
{
    return with(h, 0, [&](Player &p) {
        p.setVolume(volume);
        return 1;
    });
}

int MMC_PlayerSetFrameCallback(MMC_Handle h, MMC_FrameFn callback, void *ctx)
{
    return with(h, 0, [&](Player &p) { return yes(p.setFrameCallback(callback, ctx)); });
}

int MMC_PlayerSetColourLookups(MMC_Handle h, int on)
{
    return with(h, 0, [&](Player &p) {
        p.setColourLookups(on != 0);
        return 1;
    });
}

int MMC_PlayerPlay(MMC_Handle h)
{
    return with(h, 0, [](Player &p) { return yes(p.play()); });
}

int MMC_PlayerPause(MMC_Handle h)
{
    return with(h, 0, [](Player &p) { return yes(p.pause()); });
}

int MMC_PlayerStop(MMC_Handle h)
{
    return with(h, 0, [](Player &p) { return yes(p.stop()); });
}

int MMC_PlayerIsEnded(MMC_Handle h)
{
    return with(h, 0, [](Player &p) { return yes(p.isEnded()); });
}

int MMC_PlayerSeek(MMC_Handle h, uint64_t position)
{
    return with(h, 0, [&](Player &p) { return yes(p.seek(position)); });
}

int MMC_PlayerStepFrame(MMC_Handle h, int direction)
{
    return with(h, 0, [&](Player &p) { return yes(p.step(direction)); });
}

uint64_t MMC_PlayerGetDuration(MMC_Handle h)
{
    return with(h, uint64_t(0), [](Player &p) { return p.duration(); });
}

uint64_t MMC_PlayerGetPosition(MMC_Handle h)
{
    return with(h, uint64_t(0), [](Player &p) { return p.position(); });
}

int MMC_PlayerHasVideo(MMC_Handle h)
{
    return with(h, 0, [](Player &p) { return yes(p.hasVideo()); });
}

int MMC_PlayerHasAudio(MMC_Handle h)
{
    return with(h, 0, [](Player &p) { return yes(p.hasAudio()); });
}

uint32_t MMC_PlayerGetVideoWidth(MMC_Handle h)
{
    return with(h, 0u, [](Player &p) { return p.videoWidth(); });
}

uint32_t MMC_PlayerGetVideoHeight(MMC_Handle h)
{
    return with(h, 0u, [](Player &p) { return p.videoHeight(); });
}

uint32_t MMC_PlayerGetAspectX(MMC_Handle h)
{
    return with(h, 0u, [](Player &p) { return p.aspectX(); });
}

uint32_t MMC_PlayerGetAspectY(MMC_Handle h)
{
    return with(h, 0u, [](Player &p) { return p.aspectY(); });
}

int MMC_PlayerRefresh(MMC_Handle h)
{
    return with(h, 0, [](Player &p) { return yes(p.refresh()); });
}

void *MMC_PlayerGetAudioData(MMC_Handle h, int)
{
    // The caller owns the block and must hand it to MMC_PlayerReleaseAudioData. A null result
    // means either an unknown handle or no block.
    return with(h, static_cast<void *>(nullptr), [](Player &p) { return p.audioBlock(); });
}

void MMC_PlayerReleaseAudioData(MMC_Handle, void *block)
{
    // The handle is not read. av_free accepts null, so releasing a null block does nothing.
    av_free(block);
}

void *MMC_PlayerCaptureFrame(MMC_Handle h, uint32_t width, uint32_t height, int)
{
    // The trailing int is not read. The capture is an MMC_Capture whose pixel data is a separate
    // allocation.
    return with(h, static_cast<void *>(nullptr), [&](Player &p) { return static_cast<void *>(p.capture(width, height)); });
}

void MMC_PlayerReleaseCapture(MMC_Handle, void *capture)
{
    // Unlike av_free, this dereferences capture to reach its data, so null must be filtered out
    // first.
    if (!capture)
        return;
    // The pixel data goes first, while the struct that points to it still exists.
    av_free(static_cast<MMC_Capture *>(capture)->data);
    av_free(capture);
}

int MMC_PlayerSelectAudioTrack(MMC_Handle h, int index)
{
    return with(h, 0, [&](Player &p) { return yes(p.selectAudioTrack(index)); });
}

int MMC_PlayerSelectSubtitle(MMC_Handle h, int index)
{
    return with(h, 0, [&](Player &p) { return yes(p.selectSubtitle(index)); });
}

int MMC_PlayerLoadSubtitleFile(MMC_Handle h, const char *path)
{
    // A null path fails before the player is asked to load anything.
    return with(h, 0, [&](Player &p) { return yes(path && p.loadSubtitleFile(path)); });
}

int mmcPlayerStatistics(MMC_Handle h, uint64_t *presented, uint64_t *dropped, uint64_t *late)
{
    // Each output pointer is optional: a null one is skipped and the others are still filled.
    return with(h, 0, [&](Player &p) {
        const PresentationStats stats = p.stats();
        if (presented)
            *presented = stats.presented;
        if (dropped)
            *dropped = stats.dropped;
        if (late)
            *late = stats.late;
        return 1;
    });
}

int mmcPlayerStallAudio(MMC_Handle h, int on)
{
    return with(h, 0, [&](Player &p) {
        p.simulateAudioStall(on != 0);
        return 1;
    });
}

} // extern "C"
