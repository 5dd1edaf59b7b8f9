// Plays one movie from start to end at 1x, three times through our library (its frame
// callback copying every frame as the view does) and three times through ffplay, each
// in a child process, and prints CPU time, peak memory and frames for both.
// --play <movie> [--cpu-colours] plays once here and prints the frame counters; wide
// colours are left to the view's lookup, as with the OpenGL view, unless --cpu-colours
// converts them in the player, as for a view that cannot.
// --view <movie> [--cpu-colours] plays once into the program's own video window (OpenGL
// where it can be made, e.g. under Xvfb), at 540x720, and prints the player's and the
// view's counters.

#include "mmc.h"
#include "playback/playerstats.h"
#include "qvideoshowwidget.h"
#include "videoimagewindow.h"
#include "videoview.h"

#include <QApplication>
#include <QThread>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// This is the POSIX process environment. measure copies it into each child's environment.
extern char **environ;

namespace {

// The number of runs for each side. CPU totals and peak memory are gathered across them.
const int kRuns = 3;

// Wall and CPU seconds, and peak resident memory as getrusage reports it, which Linux gives in
// kilobytes. A counter stays -1 when the run printed nothing for it: ffplay reports only drops.
struct Run
{
    double seconds = 0;
    double cpu = 0;
    long peakKb = 0;
    long shown = -1;
    long dropped = -1;
    long late = -1;
};

// Copies the frame as the view does: every plane, row by row; BGRA in one plane.
int copyFrame(void *context, void *frame)
{
    auto *copy = static_cast<std::vector<unsigned char> *>(context);
    const int height = MMC_FrameGetHeight(frame);
    const int width = MMC_FrameGetWidth(frame);
    const bool packed = MMC_FrameGetPixelFormat(frame) == MMC_PIX_BGRA;
    // BGRA needs 4 bytes a pixel. For planar frames, 2 bytes a pixel plus 4 bytes a column covers
    // the full-size plane and two half planes rounded up. At 1920x1080 this reserves 4,154,880
    // bytes for the 3,110,400 copied.
    copy->resize(size_t(width) * height * (packed ? 4 : 2) + 4 * size_t(width));
    size_t offset = 0;
    for (int plane = 0; plane < (packed ? 1 : 3); ++plane) {
        // The second and third planes have half the rows and half the width, rounded up, as in
        // 4:2:0. Each row copies only its visible bytes, not the padding in the stride.
        const int rows = plane ? (height + 1) / 2 : height;
        const int bytes = packed ? 4 * width : plane ? (width + 1) / 2 : width;
        for (int y = 0; y < rows; ++y, offset += size_t(bytes))
            std::memcpy(copy->data() + offset, MMC_FrameGetPlane(frame, plane) + y * MMC_FrameGetStride(frame, plane),
                        size_t(bytes));
    }
    return 1;
}

struct PlayerCounters
{
    unsigned long long shown = 0;
    unsigned long long dropped = 0;
    unsigned long long late = 0;
};

// The player's frame counters at the end of a run; the player is closed and destroyed.
PlayerCounters closePlayer(MMC_Handle player)
{
    uint64_t shown = 0;
    uint64_t dropped = 0;
    uint64_t late = 0;
    // The counters are read before close and destroy, while the handle is still valid.
    mmcPlayerStatistics(player, &shown, &dropped, &late);
    MMC_PlayerClose(player);
    MMC_DestroyPlayer(player);
    return {shown, dropped, late};
}

// The child side of our run: plays to the end and reports its counters on stdout.
int playHere(const char *movie, bool lookups)
{
    std::vector<unsigned char> copy;
    const MMC_Handle player = MMC_CreatePlayer(-1);
    // With lookups on, wide colours reach the frame callback unconverted; with them off, the
    // player converts them.
    MMC_PlayerSetColourLookups(player, lookups ? 1 : 0);
    if (!MMC_PlayerOpen(player, movie, 0, 0, 0, 0)) {
        std::fprintf(stderr, "cannot open %s\n", movie);
        return 1;
    }
    MMC_PlayerSetFrameCallback(player, &copyFrame, &copy);
    MMC_PlayerPlay(player);
    // A 50 ms poll bounds how late the end of playback is noticed.
    while (!MMC_PlayerIsEnded(player))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const PlayerCounters counters = closePlayer(player);
    // The parent parses these names through counter, so they must stay exactly "shown=",
    // "dropped=" and "late=".
    std::printf("shown=%llu dropped=%llu late=%llu\n", counters.shown, counters.dropped, counters.late);
    return 0;
}

// Hands a frame to the window as the program's player object does.
int showFrame(void *context, void *frame)
{
    auto *window = static_cast<VideoImageWindow *>(context);
    const int width = MMC_FrameGetWidth(frame);
    const int height = MMC_FrameGetHeight(frame);
    // BGRA frames go to the window as one plane with its stride. Every other format is passed as
    // three planes together with the frame's colour lookup.
    if (MMC_FrameGetPixelFormat(frame) == MMC_PIX_BGRA)
        return window->showImage(MMC_FrameGetPlane(frame, 0), unsigned(width), unsigned(height),
                                 unsigned(MMC_FrameGetStride(frame, 0)));
    unsigned char *planes[3];
    int strides[3];
    for (int i = 0; i < 3; ++i) {
        planes[i] = MMC_FrameGetPlane(frame, i);
        strides[i] = MMC_FrameGetStride(frame, i);
    }
    return window->showYUVImage(planes, width, height, strides, MMC_FrameGetColourLookup(frame));
}

int playInView(int argc, char **argv, const char *movie, bool lookups)
{
    QApplication application(argc, argv);
    VideoImageWindow window;
    window.resize(540, 720);
    window.SetOpenGl(true);
    window.show();
    const MMC_Handle player = MMC_CreatePlayer(-1);
    // Lookups are kept only when the widget can draw them; otherwise the player converts the
    // colours, as with --cpu-colours.
    lookups = lookups && QVideoShowWidget::drawsColourLookups();
    MMC_PlayerSetColourLookups(player, lookups ? 1 : 0);
    if (!MMC_PlayerOpen(player, movie, 0, 0, 0, 0)) {
        std::fprintf(stderr, "cannot open %s\n", movie);
        return 1;
    }
    // The window learns the video's size before the first frame is delivered.
    window.setVideoScale(int(MMC_PlayerGetVideoWidth(player)), int(MMC_PlayerGetVideoHeight(player)));
    MMC_PlayerSetFrameCallback(player, &showFrame, &window);
    MMC_PlayerPlay(player);
    // Events are processed for up to 5 ms, then the thread sleeps 1 ms, so the window keeps
    // painting in this thread while the player delivers frames.
    while (!MMC_PlayerIsEnded(player)) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    const PlayerCounters counters = closePlayer(player);
    // One more round of events lets pending paints land before the view's counters are read.
    QApplication::processEvents();
    const VideoViewCounters view = window.videoShowWidget()->view()->counters();
    std::printf("shown=%llu dropped=%llu late=%llu lookups=%d view admitted=%d dropped=%d uploaded=%d painted=%d\n",
                counters.shown, counters.dropped, counters.late, lookups ? 1 : 0, view.admitted, view.dropped,
                view.uploaded, view.painted);
    return 0;
}

// Runs a program with extra environment variables; its stdout and stderr go to text.
Run measure(const std::vector<std::string> &arguments, const std::vector<std::string> &environment, std::string &text)
{
    // The extra variables come first in the list, followed by every inherited one.
    std::vector<std::string> variables = environment;
    for (char **entry = environ; *entry; ++entry)
        variables.emplace_back(*entry);
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &variable : variables)
        envp.push_back(const_cast<char *>(variable.c_str()));
    envp.push_back(nullptr);

    int pipeEnds[2];
    Run run;
    if (pipe(pipeEnds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both the child's stdout and its stderr go to the pipe's write end. Closing the read end in
    // the child means only the parent holds it.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Without this close, the parent would keep a write end open and the read loop would never see
    // end of file.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t got = 0;
    // All output is read until end of file before the child is reaped. The read loop is skipped
    // when the spawn failed.
    while (spawned == 0 && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    close(pipeEnds[0]);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    // wait4 gives this child's own resource usage, which supplies its CPU time and peak memory.
    wait4(child, &status, 0, &usage);
    // The wall time runs from just before the spawn to the reap, so it includes reading the
    // output.
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    run.peakKb = usage.ru_maxrss;
    return run;
}

long counter(const std::string &text, const char *name)
{
    // The last occurrence is taken, so among repeated status lines the final value is read. For
    // "shown=300 dropped=2" and "dropped=", the result is 2; a name that is missing gives -1.
    const size_t at = text.rfind(name);
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + std::strlen(name));
}

bool makeClip(const std::string &folder, std::string &movie)
{
    const std::string coded = folder + "/bench-coded.mov";
    movie = folder + "/bench.mov";
    // Makes a 10-second 1920x1440 HEVC clip at 30 fps with noise that changes every frame, plus a
    // 440 Hz tone.
    const std::string make = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                             "\"testsrc2=size=1920x1440:rate=30:duration=10,noise=alls=40:allf=t+u\" -f lavfi -i "
                             "sine=frequency=440:sample_rate=44100:duration=10 -c:v libx265 -preset ultrafast "
                             "-x265-params log-level=error -tag:v hvc1 -pix_fmt yuv420p -c:a aac \"" + coded + "\"";
    // The second pass copies the streams without re-encoding and only adds rotation metadata.
    const std::string rotate = "ffmpeg -hide_banner -loglevel error -nostdin -y -i \"" + coded
                               + "\" -c copy -metadata:s:v:0 rotate=90 \"" + movie + "\"";
    // Either command returning a non-zero status fails the clip.
    return std::system(make.c_str()) == 0 && std::system(rotate.c_str()) == 0;
}

void print(const char *side, const Run &run)
{
    // The core column is CPU over wall time as a percentage: 5 CPU seconds in 10 wall seconds
    // prints 50%. Peak memory is printed in MB.
    std::printf("%-8s %8.2f %8.2f %7.0f%% %9.1f %7ld %8ld %6ld\n", side, run.seconds, run.cpu,
                run.seconds > 0 ? 100.0 * run.cpu / run.seconds : 0.0, run.peakKb / 1024.0, run.shown, run.dropped,
                run.late);
}

} // namespace

int main(int argc, char **argv)
{
    // With three or four arguments whose first starts with '-', the program plays once. Lookups
    // stay on unless a fourth argument is "--cpu-colours": "--play m.mov --cpu-colours" turns them
    // off.
    const bool once = (argc == 3 || argc == 4) && argv[1][0] == '-';
    const bool lookups = argc == 3 || (argc == 4 && std::strcmp(argv[3], "--cpu-colours") != 0);
    if (once && std::strcmp(argv[1], "--view") == 0)
        return playInView(argc, argv, argv[2], lookups);
    if (once && std::strcmp(argv[1], "--play") == 0)
        return playHere(argv[2], lookups);
    std::string movie;
    // mkdtemp fills in the XXXXXX in place, which is why the path is a writable array.
    char folder[] = "/tmp/glintora-player-bench-XXXXXX";
    // Any first argument is taken as the movie; without one, a clip is made in a new temporary
    // folder.
    if (argc >= 2) {
        movie = argv[1];
    } else if (!mkdtemp(folder) || !makeClip(folder, movie)) {
        std::fprintf(stderr, "could not make the benchmark clip\n");
        return 1;
    }
    // Dummy SDL drivers let ffplay run with no sound device or window.
    const std::vector<std::string> silent{"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy"};
    std::printf("movie: %s\n", movie.c_str());
    std::printf("%-8s %8s %8s %8s %9s %7s %8s %6s\n", "side", "wall s", "cpu s", "core", "peak MB", "shown", "dropped",
                "late");
    Run ours[kRuns];
    Run theirs[kRuns];
    for (int i = 0; i < kRuns; ++i) {
        std::string text;
        // /proc/self/exe reruns this same program in --play mode, so our side is measured as a
        // separate child, just as ffplay is.
        ours[i] = measure({"/proc/self/exe", "--play", movie}, silent, text);
        ours[i].shown = counter(text, "shown=");
        ours[i].dropped = counter(text, "dropped=");
        ours[i].late = counter(text, "late=");
        print("ours", ours[i]);
        text.clear();
        theirs[i] = measure({"ffplay", "-hide_banner", "-autoexit", "-x", "360", "-y", "480", movie}, silent, text);
        // ffplay reports only dropped frames, as fd=, so its shown and late stay -1.
        theirs[i].dropped = counter(text, "fd=");
        print("ffplay", theirs[i]);
    }
    double cpuOurs = 0;
    double cpuTheirs = 0;
    long peakOurs = 0;
    long peakTheirs = 0;
    // CPU time is summed over the runs, while peak memory takes the highest run on each side.
    for (int i = 0; i < kRuns; ++i) {
        cpuOurs += ours[i].cpu;
        cpuTheirs += theirs[i].cpu;
        peakOurs = std::max(peakOurs, ours[i].peakKb);
        peakTheirs = std::max(peakTheirs, theirs[i].peakKb);
    }
    // A ratio prints 0 when ffplay's figure is zero.
    std::printf("ratio ours/ffplay: cpu %.2f, peak memory %.2f (ffplay also converts and scales every frame for its "
                "window)\n",
                cpuTheirs > 0 ? cpuOurs / cpuTheirs : 0.0, peakTheirs > 0 ? double(peakOurs) / peakTheirs : 0.0);
    return 0;
}
