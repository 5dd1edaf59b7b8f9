/*
 * Builds the bench's test material and the work run on it. makeMovies asks the generators in
 * benchmovie for sixteen movies and returns them in a fixed order, which moviesOfTwoLengths
 * indexes into. manageColours fills a movie's colour steps and, where needed, its BT.709 twin.
 * jobsFor gives each output format the reference ffmpeg arguments and the ratios our run is held
 * to. stillPattern turns a still job's output folder into a numbered-file pattern. The movies list
 * and the chain of make calls must stay in step, since each call writes to movies[i].path by
 * position.
 */
#include "benchjobs.h"

#include "benchmovie.h"

std::vector<Movie> makeMovies(const std::string &folder)
{
    // Encoder arguments for the 10-bit HEVC movie only; the 8-bit portrait arguments live in
    // benchmovie as kPortraitHevc.
    const std::vector<std::string> hevc10{"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1",
                                          "-preset", "fast", "-pix_fmt", "yuv420p10le"};
    const std::vector<std::string> avc{"-c:v", "libx264", "-preset", "fast", "-pix_fmt", "yuv420p"};
    // Shared description prefix for the two recorded-like-phone movies, so their kinds differ only
    // in length.
    const std::string phone = "recorded like a phone: noisy still, subject, variable rate, P3, LPCM, timecode, ";
    // The third field marks a mostly still background and the fourth limits the jobs run to those
    // whose name starts with it. The positions here are the indices used by the make calls below
    // and by moviesOfTwoLengths.
    std::vector<Movie> movies{
        {"portrait HEVC with sound, 3 s", folder + "/portrait-3s.mov"},
        {"landscape H.264, 3 s", folder + "/landscape-3s.mov"},
        {"10-bit HEVC turned 270, 3 s", folder + "/tenbit-3s.mov"},
        {"portrait HEVC with sound, 10 s", folder + "/portrait-10s.mov"},
        {"smooth portrait HEVC with sound, 3 s", folder + "/smooth-3s.mov"},
        {"still background, portrait HEVC, 3 s", folder + "/still-3s.mov", true},
        {"still textured background, two subjects, portrait HEVC, 3 s", folder + "/textured-3s.mov", true},
        {"noisy still background, portrait HEVC with sound, 3 s", folder + "/noisystill-3s.mov", true},
        {"dark noisy low light, portrait HEVC with sound, 3 s", folder + "/dark-3s.mov"},
        {"screen-like flat colours, landscape H.264, 3 s", folder + "/screen-3s.mov", true},
        {"noisy bars, 1080x1920 H.264 at 60 fps, 3 s", folder + "/bars60-3s.mov"},
        {"phone-like variable rate, LPCM, timecode tracks, portrait HEVC, 3 s", folder + "/phone-3s.mov"},
        {"P3-tagged portrait HEVC with sound, 3 s", folder + "/p3-3s.mov"},
        {"HLG 10-bit portrait HEVC with sound, 3 s", folder + "/hlg-3s.mov"},
        {phone + "3 s", folder + "/recorded-3s.mov", true},
        // For its memory at ten times the length; the GIF jobs at 10 fps are what it asks.
        {phone + "30 s", folder + "/recorded-30s.mov", true, "GIF, 10 fps"},
    };
    // The && chain stops at the first generator that fails, so later movies are not attempted.
    // Each generator returns true at once for an existing non-empty file, so a rerun only makes
    // what is missing. Movie 1 gets sound and rotation "0"; movie 2 gets no sound and rotation
    // "270".
    const bool made = makePortraitMovie(movies[0].path, 3) && makeMovie(movies[1].path, 3, avc, true, "0")
                      && makeMovie(movies[2].path, 3, hevc10, false, "270")
                      && makePortraitMovie(movies[3].path, 10) && makeSmoothMovie(movies[4].path, 3)
                      && makeStillBackgroundMovie(movies[5].path, 3) && makeTexturedStillMovie(movies[6].path, 3)
                      && makeNoisyStillMovie(movies[7].path, 3) && makeDarkNoisyMovie(movies[8].path, 3)
                      && makeScreenMovie(movies[9].path, 3) && makeNoisyBarsMovie(movies[10].path, 3)
                      && makePhoneLikeMovie(movies[11].path, 3) && makeDisplayP3Movie(movies[12].path, 3)
                      && makeHlgMovie(movies[13].path, 3) && makeRecordedLikePhoneMovie(movies[14].path, 3)
                      && makeRecordedLikePhoneMovie(movies[15].path, 30);
    // Any failure yields an empty vector rather than a partial list.
    return made ? movies : std::vector<Movie>();
}

// Index pairs into makeMovies' order: 0 and 3 are the portrait HEVC movie at 3 s and 10 s, and 14
// and 15 the recorded-like-phone movie at 3 s and 30 s.
std::vector<Lengths> moviesOfTwoLengths()
{
    return {{0, 3}, {14, 15}};
}

// Empty colour steps mean the tags need no conversion, so no twin is made and the movie counts as
// handled.
bool manageColours(Movie &movie, const std::string &folder)
{
    movie.managed = colourSteps(movie.path);
    if (movie.managed.empty())
        return true;
    // The twin drops the source's extension, so ".../hlg-3s.mov" becomes folder +
    // "/hlg-3s-bt709.mov". With no '/' in the path, npos + 1 wraps to 0 and the whole path is the
    // name.
    const std::string name = movie.path.substr(movie.path.find_last_of('/') + 1);
    movie.twin = folder + "/" + name.substr(0, name.find_last_of('.')) + "-bt709.mov";
    return makeBt709Twin(movie.path, movie.twin);
}

std::vector<Job> jobsFor(const std::string &ours, const std::string &ref, const std::string &managed)
{
    // shown carries the colour steps plus a comma, so it can prefix a GIF filter chain; it is
    // empty when there are no steps.
    const std::string shown = managed.empty() ? "" : managed + ",";
    // Splits the stream, builds one palette from statistics of all frames, and maps every frame to
    // that palette.
    const std::string graph = "split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse";
    // filter stands alone after -vf and falls back to ffmpeg's pass-through "null". In each Job
    // below, the trailing numbers follow the struct's field order: time, memory and size targets,
    // quality margin, rate, yardstick and start-up seconds. For the first GIF job that reads: time
    // at most 1.3 times the yardstick, memory 0.6, no size target, margin 0.001, 10 fps,
    // NeededFrames, 0.1 s. Fields left out keep their defaults, so the PNG job has rate 0 and is
    // timed against CommandLine.
    const std::string filter = managed.empty() ? "null" : managed;
    // Stills keep the source's frames: at a constant rate the image muxer would repeat
    // and drop frames of a variable-rate movie.
    return {
        // As the program asks for GIFs: 10 frames a second at the source's size. It needs
        // the pictures it shows decoded, those they refer to, and no more.
        {"GIF, 10 fps", "gif", false, {"-an", "-lavfi", "fps=10," + shown + graph, "-loop", "0"}, ours + "10fps.gif",
         ref + "10fps.gif", Quality::Ssim, 1.3, 0.6, 0, 0.001, 10, Yardstick::NeededFrames, 0.1},
        {"GIF, 10 fps, 480 px", "gif", true,
         {"-an", "-lavfi", "fps=10," + shown + "scale=480:-1:flags=lanczos," + graph, "-loop", "0"},
         ours + "10fps-480.gif", ref + "10fps-480.gif", Quality::Ssim, 1.3, 1.2, 0, 0.001, 10, Yardstick::NeededFrames,
         0.1},
        {"GIF, source size", "gif", false, {"-an", "-lavfi", shown + graph, "-loop", "0"}, ours + "source.gif",
         ref + "source.gif", Quality::Ssim, 0.12, 0.25, 0, 0.001},
        {"GIF, 480 px wide", "gif", true,
         {"-an", "-lavfi", shown + "scale=480:-1:flags=lanczos," + graph, "-loop", "0"}, ours + "480.gif",
         ref + "480.gif", Quality::Ssim, 0.5, 1.2, 0, 0.001},
        {"WebP", "webp", false,
         {"-an", "-vf", filter, "-pix_fmt", "yuv420p", "-c:v", "libwebp_anim", "-quality", "80", "-compression_level",
          "4", "-loop", "0"},
         ours + "anim.webp", ref + "anim.webp", Quality::WebpSsim, 0.3, 0.8, 1.1, 0.001},
        {"JPEG stills", "jpeg", false,
         {"-an", "-vf", filter, "-fps_mode", "passthrough", "-pix_fmt", "yuvj420p", "-q:v", "7"}, ours + "jpeg",
         ref + "jpeg/%03d.jpg", Quality::Psnr, 1.15, 1.0, 0, 0, 0, Yardstick::PlainDecode},
        {"PNG stills", "png", false, {"-an", "-vf", filter, "-fps_mode", "passthrough", "-pix_fmt", "rgb24"},
         ours + "png", ref + "png/%03d.png", Quality::SamePixels, 0.5, 1.0, 1.05},
    };
}

// Still jobs name only a folder for our output. This appends a three-digit numbered pattern like
// refOutput's: .jpg for "jpeg", .png for any other format.
std::string stillPattern(const Job &job)
{
    return job.format == "jpeg" ? job.ourOutput + "/%03d.jpg" : job.ourOutput + "/%03d.png";
}
