/*
 * Generates the bench's synthetic movies and reads their colour tags by running the ffmpeg and
 * ffprobe command-line tools through runCommand. Each maker builds a lavfi source graph and
 * encoder arguments and hands them to makeMovieFrom. makeMovieFrom encodes to a temporary
 * ".coded.mov", stream-copies that into the final path with a rotate tag, and deletes the
 * temporary file. An existing non-empty output is reused, so only missing movies cost encoding
 * time. colourSteps probes a movie's tags and returns the filter steps that show its colours in
 * sRGB. makeBt709Twin rewrites a copy's bitstream and container tags so the same pictures read as
 * BT.709.
 */
#include "benchmovie.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

#include "benchprocess.h"

// The arguments are taken by value, so the fixed prefix can be put in front without touching the
// caller's vector. The prefix gives quiet logging, no reading of stdin, and -y to overwrite
// existing outputs. Success is only runCommand's ok flag.
bool ffmpeg(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"});
    return runCommand(arguments).ok;
}

namespace {

// 8-bit HEVC in an hvc1-tagged track. The portrait rotation is not set here; makeMovieFrom adds it
// during the copy.
const std::vector<std::string> kPortraitHevc{"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1",
                                             "-preset", "fast", "-pix_fmt", "yuv420p"};
const std::vector<std::string> kAac{"-c:a", "aac"};
const std::vector<std::string> kAvc{"-c:v", "libx264", "-preset", "fast", "-pix_fmt", "yuv420p"};
// 16-bit little-endian PCM in one channel, the LPCM of the phone-like movies.
const std::vector<std::string> kLpcmMono{"-c:a", "pcm_s16le", "-ac", "1"};
// Frames alternately 1/30 and 1/24 s apart in a 1/600 time base, as phones time them.
const char kPhoneTiming[] = ",settb=1/600,setpts=floor(N/2)*45+mod(N\\,2)*20";
// B-frames make the muxer write edit lists; the copy adds a second timecode track.
const std::vector<std::string> kPhoneRemux{"-map", "0:v", "-map", "0:a", "-map", "0:d", "-map", "0:d", "-c", "copy",
                                           "-video_track_timescale", "600"};
// Tags as phones write for Display P3.
const std::vector<std::string> kDisplayP3Tags{"-color_primaries", "smpte432", "-color_trc", "bt709", "-colorspace",
                                              "smpte170m", "-color_range", "pc"};

// Noise survives coding only at a phone's high bitrates, not at the encoders' defaults.
std::vector<std::string> withQuality(std::vector<std::string> video, int crf)
{
    // crf is appended after the codec arguments; a lower value keeps more detail, e.g. 16 for the
    // bars and 26 for the dark movie.
    video.insert(video.end(), {"-crf", std::to_string(crf)});
    return video;
}

std::vector<std::string> withArguments(std::vector<std::string> video, const std::vector<std::string> &more)
{
    // Appends the extra arguments after the given ones. The vector is a copy, so the shared
    // constants stay unchanged.
    video.insert(video.end(), more.begin(), more.end());
    return video;
}

// `source` is a lavfi graph of the given length; `sound` the encoder arguments of a
// tone beside it, none when empty. `remux` comes before the output of the final copy.
bool makeMovieFrom(const std::string &path, const std::string &source, int seconds,
                   const std::vector<std::string> &video, const std::vector<std::string> &sound,
                   const std::string &rotate, const std::vector<std::string> &remux = {"-c", "copy"})
{
    // A non-empty file at path counts as made and is returned without checking its contents; a
    // zero-size file is made again.
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && info.st_size > 0)
        return true;
    // The same length bounds the tone, so sound and picture end together.
    const std::string length = std::to_string(seconds);
    // The picture graph is input 0. When sound is wanted, the sine tone becomes input 1 and its
    // encoder arguments come before the video ones.
    std::vector<std::string> arguments{"-f", "lavfi", "-i", source};
    if (!sound.empty()) {
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + length});
        arguments.insert(arguments.end(), sound.begin(), sound.end());
    }
    arguments.insert(arguments.end(), video.begin(), video.end());
    // The first pass encodes to a side file next to path. The second pass copies the streams
    // without re-encoding, applying remux (a plain copy by default) and writing the rotate
    // metadata on the first video stream, so rotation never changes the coded pictures.
    const std::string coded = path + ".coded.mov";
    arguments.push_back(coded);
    std::vector<std::string> copy{"-i", coded};
    copy.insert(copy.end(), remux.begin(), remux.end());
    copy.insert(copy.end(), {"-metadata:s:v:0", "rotate=" + rotate, path});
    // The copy runs only if encoding succeeded, and the side file is removed either way.
    const bool made = ffmpeg(arguments) && ffmpeg(copy);
    std::remove(coded.c_str());
    return made;
}

} // namespace

// A noisy test pattern at 1920x1440 and 30 fps. rotate is the text written into the rotate tag,
// and sound adds an AAC tone.
bool makeMovie(const std::string &path, int seconds, const std::vector<std::string> &video, bool sound,
               const std::string &rotate)
{
    const std::string source =
        "testsrc2=size=1920x1440:rate=30:duration=" + std::to_string(seconds) + ",noise=alls=30:allf=t+u";
    return makeMovieFrom(path, source, seconds, video, sound ? kAac : std::vector<std::string>(), rotate);
}

bool makePortraitMovie(const std::string &path, int seconds)
{
    // Coded landscape and tagged with rotation 90, with AAC sound.
    return makeMovie(path, seconds, kPortraitHevc, true, "90");
}

bool makeSmoothMovie(const std::string &path, int seconds)
{
    // Slow gradients give the encoder little detail, unlike the noisy test pattern.
    const std::string source =
        "gradients=size=1920x1440:rate=30:nb_colors=4:seed=7:speed=0.02:duration=" + std::to_string(seconds);
    return makeMovieFrom(path, source, seconds, kPortraitHevc, kAac, "90");
}

bool makeStillBackgroundMovie(const std::string &path, int seconds)
{
    // The background is the first gradient frame looped endlessly, with timestamps rebuilt at 30
    // fps. A 240x240 test pattern crosses it at 500 px/s; at t = 2 its left edge sits at x = 1000.
    // The final trim bounds the otherwise endless loop.
    const std::string source =
        "gradients=size=1920x1440:rate=30,trim=end_frame=1,loop=loop=-1:size=1,setpts=N/30/TB[background];"
        "testsrc2=size=240x240:rate=30[subject];[background][subject]overlay=x=t*500:y=600,trim=duration="
        + std::to_string(seconds);
    return makeMovieFrom(path, source, seconds, kPortraitHevc, {}, "90");
}

bool makeTexturedStillMovie(const std::string &path, int seconds)
{
    // The noise is added before the first frame is frozen, so the texture stands still. Two copies
    // of the subject cross in opposite directions at 300 px/s: one from x = 0 and the other from x
    // = 1600.
    const std::string source =
        "testsrc2=size=1920x1440:rate=30,noise=alls=20:allf=u,trim=end_frame=1,loop=loop=-1:size=1,"
        "setpts=N/30/TB[background];testsrc2=size=240x240:rate=30,split[first][second];"
        "[background][first]overlay=x=t*300:y=50[one];[one][second]overlay=x=1600-t*300:y=1100,trim=duration="
        + std::to_string(seconds);
    return makeMovieFrom(path, source, seconds, kPortraitHevc, {}, "90");
}

namespace {

std::string noisyStillGraph(int seconds)
{
    // The first noise pass happens before freezing, so it stands still. A second, temporal pass
    // over the composite makes each frame's grain differ, as a camera's sensor noise would.
    return "mandelbrot=size=1920x1440:rate=30,trim=end_frame=1,noise=alls=10:allf=u,"
           "loop=loop=-1:size=1,setpts=N/30/TB[background];testsrc2=size=240x240:rate=30[subject];"
           "[background][subject]overlay=x=t*400:y=500,noise=alls=6:allf=t,trim=duration="
           + std::to_string(seconds);
}

// Phone-like timing, sound and tracks: variable frame times, LPCM mono, timecode tracks.
std::vector<std::string> phoneVideo(const std::vector<std::string> &video)
{
    // passthrough keeps the variable frame times instead of forcing a constant rate, and 600
    // matches the time base kPhoneTiming sets. -timecode asks the muxer for a timecode track.
    return withArguments(video,
                         {"-fps_mode", "passthrough", "-video_track_timescale", "600", "-timecode", "00:00:00:00"});
}

} // namespace

bool makeNoisyStillMovie(const std::string &path, int seconds)
{
    // crf 20 keeps the moving grain that the noisy still graph adds.
    return makeMovieFrom(path, noisyStillGraph(seconds), seconds, withQuality(kPortraitHevc, 20), kAac, "90");
}

bool makeDarkNoisyMovie(const std::string &path, int seconds)
{
    // lutyuv darkens luma to a quarter plus 8, so a value of 200 becomes 58. Strong temporal noise
    // is then added over the dark picture.
    const std::string source = "testsrc2=size=1920x1440:rate=30:duration=" + std::to_string(seconds)
                               + ",lutyuv=y=val*0.25+8,noise=alls=24:allf=t";
    return makeMovieFrom(path, source, seconds, withQuality(kPortraitHevc, 26), kAac, "90");
}

bool makeScreenMovie(const std::string &path, int seconds)
{
    // A desktop-like frame of flat boxes: a light background, a dark top bar, a blue panel and a
    // white page.
    std::string screen = "color=c=0xe8e8e8:size=1920x1440:rate=30,"
                         "drawbox=x=0:y=0:w=1920:h=60:color=0x303840:t=fill,"
                         "drawbox=x=80:y=140:w=760:h=1180:color=0x2f6fd0:t=fill,"
                         "drawbox=x=920:y=140:w=920:h=1180:color=white:t=fill";
    for (int line = 0; line < 12; ++line)
        screen += ",drawtext=font=DejaVu Sans:fontsize=36:fontcolor=0x202020:x=960:y=" + std::to_string(180 + line * 90)
                  + ":text=Line " + std::to_string(line + 1) + " of a document on the screen";
    // Only a small black pointer moves, so each frame changes in a small region. The trim ends the
    // otherwise endless color source.
    const std::string source = screen + "[screen];color=c=black:size=18x28:rate=30[pointer];"
                                        "[screen][pointer]overlay=x=200+t*400:y=300+t*150,trim=duration="
                               + std::to_string(seconds);
    return makeMovieFrom(path, source, seconds, kAvc, {}, "0");
}

bool makeNoisyBarsMovie(const std::string &path, int seconds)
{
    // Already portrait at 1080x1920, so its rotation is "0". It runs at 60 fps with crf 16.
    const std::string source =
        "smptehdbars=size=1080x1920:rate=60:duration=" + std::to_string(seconds) + ",noise=alls=8:allf=t+u";
    return makeMovieFrom(path, source, seconds, withQuality(kAvc, 16), {}, "0");
}

bool makePhoneLikeMovie(const std::string &path, int seconds)
{
    // kPhoneTiming is appended after the noise and retimes the frames, which phoneVideo's
    // passthrough keeps.
    const std::string source =
        "testsrc2=size=1920x1440:rate=30:duration=" + std::to_string(seconds) + ",noise=alls=12:allf=t" + kPhoneTiming;
    return makeMovieFrom(path, source, seconds, phoneVideo(kPortraitHevc), kLpcmMono, "90", kPhoneRemux);
}

bool makeRecordedLikePhoneMovie(const std::string &path, int seconds)
{
    // Coded in full range, as the tags say.
    const std::string source = noisyStillGraph(seconds) + ",scale=out_range=pc" + kPhoneTiming;
    // The Display P3 tags follow the phone arguments and crf 20, so the stream is tagged P3 and
    // full range over the noisy still picture.
    const std::vector<std::string> video = withArguments(phoneVideo(withQuality(kPortraitHevc, 20)), kDisplayP3Tags);
    return makeMovieFrom(path, source, seconds, video, kLpcmMono, "90", kPhoneRemux);
}

bool makeDisplayP3Movie(const std::string &path, int seconds)
{
    const std::string source =
        "testsrc2=size=1920x1440:rate=30:duration=" + std::to_string(seconds) + ",noise=alls=8:allf=t";
    // The same kind of test pattern as the other portrait movies, but tagged as Display P3;
    // colourSteps later finds smpte432 among its tags.
    return makeMovieFrom(path, source, seconds, withArguments(kPortraitHevc, kDisplayP3Tags), kAac, "90");
}

bool makeHlgMovie(const std::string &path, int seconds)
{
    const std::string source =
        "testsrc2=size=1920x1440:rate=30:duration=" + std::to_string(seconds) + ",noise=alls=8:allf=t";
    // 10-bit HEVC tagged with BT.2020 and the HLG transfer. No filter converts the pictures, so
    // only the tags say HLG.
    const std::vector<std::string> video{"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1",
                                         "-preset", "fast", "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020",
                                         "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc", "-color_range", "tv"};
    return makeMovieFrom(path, source, seconds, video, kAac, "90");
}

namespace {

// Values of the first video stream's entries, ffprobe's names, one each; frame entries
// are its first picture's, as a decoder reads them.
std::vector<std::string> probed(const std::string &path, const std::string &entries)
{
    std::string output;
    const RunFigures run = runCommand({"ffprobe", "-v", "error", "-select_streams", "v:0", "-read_intervals", "%+#1",
                                       "-show_entries", entries, "-of", "default=nw=1:nk=1", path},
                                      &output);
    std::vector<std::string> values;
    // Splits the output on line feeds. A last line without a newline is still taken, and a
    // trailing newline ends the loop because start then equals the size. For example,
    // "bt709\nbt709\n" gives two values. A failed run gives none.
    for (size_t start = 0, end = 0; run.ok && start < output.size(); start = end + 1) {
        end = std::min(output.find('\n', start), output.size());
        values.push_back(output.substr(start, end - start));
    }
    return values;
}

bool anyOf(const std::vector<std::string> &values, const std::vector<std::string> &wanted)
{
    // True when any value equals any wanted string.
    return std::find_first_of(values.begin(), values.end(), wanted.begin(), wanted.end()) != values.end();
}

// Three stream-level and three frame-level entries, so a fully tagged movie yields six values.
const char kColourTags[] = "stream=color_primaries,color_transfer,color_space:"
                           "frame=color_primaries,color_transfer,color_space";

bool readsAsBt709(const std::string &path)
{
    const std::vector<std::string> tags = probed(path, kColourTags);
    // All six must read bt709. A missing entry leaves fewer than six values and fails the check.
    return tags.size() == 6 && std::count(tags.begin(), tags.end(), "bt709") == 6;
}

// What rewrites the colour tags in the coded stream; "" for a codec without one.
std::string bt709Tagging(const std::string &path)
{
    // 1 is the BT.709 code in each of the three fields the metadata bitstream filters set.
    const std::string tags = "colour_primaries=1:transfer_characteristics=1:matrix_coefficients=1";
    const std::vector<std::string> codec = probed(path, "stream=codec_name");
    // An unreadable file or one with no video stream yields "", and makeBt709Twin then makes
    // nothing.
    if (codec.empty())
        return "";
    if (codec[0] == "h264")
        return "h264_metadata=" + tags;
    // The prefix SEIs go too: an HLG stream names its transfer there again, and a decoder
    // prefers that to the parameter sets.
    return codec[0] == "hevc" ? "hevc_metadata=" + tags + ",filter_units=remove_types=39" : "";
}

// The command line turns pictures upright before any filter, and the steps would then read
// 4:2:0 chroma on the wrong side of its pixels: they take the picture back as it is coded,
// and turn it again after.
std::string onCodedPicture(const std::string &steps, const std::string &path)
{
    // The rotation comes from the display-matrix side data; when it is absent, turn is "" and the
    // steps stay unwrapped.
    const std::vector<std::string> rotation = probed(path, "stream_side_data=rotation");
    const std::string turn = rotation.empty() ? "" : rotation[0];
    // Each branch wraps the steps in one turn and its inverse, so the output keeps the input's
    // orientation; "90", for example, gives transpose=clock, the steps, then transpose=cclock.
    if (turn == "90")
        return "transpose=clock," + steps + ",transpose=cclock";
    if (turn == "-90" || turn == "270")
        return "transpose=cclock," + steps + ",transpose=clock";
    if (turn == "180" || turn == "-180")
        return "hflip,vflip," + steps + ",hflip,vflip";
    return steps;
}

} // namespace

std::string colourSteps(const std::string &path)
{
    const std::vector<std::string> tags = probed(path, kColourTags);
    // HLG or PQ transfer: go to linear light with a nominal peak of 100, work in float RGB,
    // convert to BT.709 primaries, tone-map with Hable without desaturation, then apply the BT.709
    // transfer into planar 8-bit RGB. This branch is checked first, so an HLG movie with BT.2020
    // primaries takes it rather than the next.
    if (anyOf(tags, {"arib-std-b67", "smpte2084"}))
        return onCodedPicture("zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=709,tonemap=tonemap=hable:desat=0,"
                              "zscale=t=709:m=gbr,format=gbrp",
                              path);
    // Wide-gamut primaries with an SDR transfer need only the conversion of primaries, transfer
    // and matrix to BT.709 RGB. The tags come from both the stream and the first frame, so a match
    // in either one triggers this branch.
    if (anyOf(tags, {"smpte431", "smpte432", "bt2020"}))
        return onCodedPicture("zscale=p=709:t=709:m=gbr,format=gbrp", path);
    // Anything else, BT.709 or untagged included, needs no steps.
    return "";
}

bool makeBt709Twin(const std::string &tagged, const std::string &twin)
{
    struct stat info {};
    // An existing twin is reused only if it reads as BT.709. Otherwise the result is false, and
    // the twin is not remade.
    if (stat(twin.c_str(), &info) == 0 && info.st_size > 0)
        return readsAsBt709(twin);
    const std::string tagging = bt709Tagging(tagged);
    // Codecs other than h264 and hevc give an empty tagging, which returns false without running
    // ffmpeg. Otherwise the copy rewrites both the bitstream and the container tags. The result is
    // probed again, so a twin that still reads as anything else counts as a failure.
    return !tagging.empty()
           && ffmpeg({"-i", tagged, "-map", "0", "-c", "copy", "-bsf:v", tagging, "-color_primaries", "bt709",
                      "-color_trc", "bt709", "-colorspace", "bt709", twin})
           && readsAsBt709(twin);
}
