/*
 * Builds small synthetic media files for tests by running the ffmpeg command-line tool on lavfi
 * test sources. livePhoto turns a LivePhoto spec into arguments through the helpers videoSource,
 * videoCodec and metadataKeys, encodes, remuxes portrait clips to add rotation, then passes the
 * file to QuickTimeMeta and PhoneLayout and may append a box. The other generators each make one
 * kind of file; wideColourClip and still build on encodedClip and runFfmpeg. Failures from
 * runFfmpeg and the rewriters land in one file-wide string that lastError returns, shared by every
 * caller.
 */
#include "testmedia.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <utility>

#include "phonelayout.h"
#include "quicktimemeta.h"

const char *const TestMedia::kContentIdentifier = "8F3C2A71-0B1E-4C55-9D1A-2B6A7E0C1D23";
const char *const TestMedia::kCreationDate = "2023-06-05T14:30:12+0200";
const char *const TestMedia::kLocation = "+37.3349-122.0090+010.000/";
const char *const TestMedia::kMake = "Glintora Labs";
const char *const TestMedia::kModel = "Test Phone 7";
const char *const TestMedia::kSoftware = "17.1.2";

namespace {

// Only failures write this, so lastError is meaningful right after a call that failed through
// runFfmpeg, QuickTimeMeta or PhoneLayout. An SRT or chapter file that can't be written leaves it
// as it was.
QString g_lastError;

// The filters that follow the source take its length from it.
QString videoSource(const TestMedia::LivePhoto &spec)
{
    // With the defaults this yields "testsrc2=size=320x240:rate=30:duration=3", since
    // QString::number(3.0) prints "3".
    QString source = QString("testsrc2=size=%1x%2:rate=%3:duration=%4")
                         .arg(spec.width)
                         .arg(spec.height)
                         .arg(spec.fps)
                         .arg(QString::number(spec.seconds));
    // Noise on all planes at strength 40 that changes from frame to frame, so no two frames are
    // alike.
    if (spec.noisy)
        source += ",noise=alls=40:allf=t+u";
    // Converts the sRGB picture's primaries into P3, keeping the BT.709 transfer, then back to
    // limited-range BT.709 YUV. These are the values the P3 tags from videoCodec describe.
    if (spec.displayP3)
        source += ",format=gbrp,zscale=p=smpte432:t=709:pin=709:tin=709,format=gbrp,"
                  "scale=out_color_matrix=bt709:out_range=tv";
    // Only the YUV matrix becomes BT.2020 here; the HLG transfer exists only in the tags
    // videoCodec adds. If displayP3 is also set, both chains are appended.
    if (spec.hlg)
        source += ",format=gbrp,scale=out_color_matrix=bt2020:out_range=tv";
    return source;
}

QStringList videoCodec(const TestMedia::LivePhoto &spec)
{
    // HLG always forces 10-bit, even when tenBit is false.
    const QString pixelFormat = spec.tenBit || spec.hlg ? "yuv420p10le" : "yuv420p";
    // P3 is checked before HLG, so a spec with both gets only the P3 tags; with neither, no colour
    // tags are passed.
    const QStringList tags = spec.displayP3 ? QStringList{"-color_primaries", "smpte432", "-color_trc", "bt709",
                                                          "-colorspace", "bt709", "-color_range", "tv"}
                             : spec.hlg     ? QStringList{"-color_primaries", "bt2020", "-color_trc", "arib-std-b67",
                                                      "-colorspace", "bt2020nc", "-color_range", "tv"}
                                            : QStringList();
    if (spec.codec == TestMedia::Codec::Hevc)
        return QStringList{"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1", "-preset",
                           "ultrafast", "-pix_fmt", pixelFormat}
               + tags;
    return QStringList{"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", pixelFormat} + tags;
}

// android takes precedence over identifier. With neither set, the list is empty, so -movflags is
// not passed at all.
QStringList metadataKeys(const TestMedia::LivePhoto &spec)
{
    if (spec.android)
        return {"-metadata", "com.android.version=13", "-movflags", "use_metadata_tags"};
    if (spec.identifier) {
        QStringList arguments{"-movflags", "use_metadata_tags"};
        const QString prefix("com.apple.quicktime.");
        // Each pair becomes one argument such as "com.apple.quicktime.make=" followed by kMake.
        for (const auto &key : {std::make_pair("content.identifier", TestMedia::kContentIdentifier),
                                std::make_pair("creationdate", TestMedia::kCreationDate),
                                std::make_pair("location.ISO6709", TestMedia::kLocation),
                                std::make_pair("make", TestMedia::kMake), std::make_pair("model", TestMedia::kModel),
                                std::make_pair("software", TestMedia::kSoftware)})
            arguments += {"-metadata", prefix + key.first + "=" + key.second};
        return arguments;
    }
    return {};
}

bool appendDigitBox(const QString &path)
{
    QFile file(path);
    // The explicit length 8 is needed because the literal begins with zero bytes, where a plain
    // char pointer would end. The result is a 4-byte big-endian size of 8 followed by the
    // four-character type, with no payload.
    const QByteArray box("\x00\x00\x00\x08" "2024", 8);
    // Fails if the file can't be opened or fewer than 8 bytes are written.
    return file.open(QIODevice::Append) && file.write(box) == box.size();
}

} // namespace

// -nostdin keeps ffmpeg from reading the terminal and -y lets it overwrite an existing output.
bool TestMedia::runFfmpeg(const QStringList &arguments)
{
    QProcess process;
    // Merged channels let readAll below capture the error messages ffmpeg prints on stderr.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
    // Waits at most 300000 ms (5 minutes). A timeout, a crash and a non-zero exit all count as
    // failure.
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        g_lastError = QString::fromLocal8Bit(process.readAll()) + process.errorString();
        return false;
    }
    return true;
}

QString TestMedia::lastError()
{
    return g_lastError;
}

QString TestMedia::livePhoto(const QString &folder, const QString &name)
{
    // The default spec gives a 3 s, 320x240, 30 fps H.264 .mov with audio, identifier keys and the
    // muxer's own layout.
    return livePhoto(folder, name, LivePhoto());
}

QString TestMedia::livePhoto(const QString &folder, const QString &name, const LivePhoto &spec)
{
    const QString path = QDir(folder).filePath(name);
    // Android clips are MP4; the others are QuickTime.
    const QString container = spec.android ? "mp4" : "mov";
    // Reused for the tone so audio and video last equally long.
    const QString seconds = QString::number(spec.seconds);
    QStringList arguments{"-f", "lavfi", "-i", videoSource(spec)};
    if (spec.audio)
        arguments += {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + seconds, "-c:a", "aac"};
    arguments += videoCodec(spec);
    // A portrait clip is encoded to a temporary sibling, e.g. "clip.mov.landscape.mov", and
    // remuxed into path.
    const QString encoded = spec.portrait ? path + ".landscape." + container : path;
    // Portrait clips get their keys in the remux pass instead, where they are written only once.
    if (!spec.portrait)
        arguments += metadataKeys(spec);
    // The format is given explicitly because path's suffix need not name the container.
    if (!runFfmpeg(arguments + QStringList{"-f", container, encoded}))
        return {};
    if (spec.portrait) {
        // Encoders drop the rotation; a stream copy writes it.
        const bool remuxed = runFfmpeg(QStringList{"-i", encoded, "-c", "copy", "-metadata:s:v:0", "rotate=90"}
                                       + metadataKeys(spec) + QStringList{"-f", container, path});
        // The temporary file is removed whether or not the remux succeeded.
        QFile::remove(encoded);
        if (!remuxed)
            return {};
    }
    // Runs only when metadataKeys wrote keys, i.e. for identifier or Android clips.
    if ((spec.identifier || spec.android) && !QuickTimeMeta::moveToMovieBox(path, &g_lastError))
        return {};
    // The flag is true only for Layout::Phone and false for PhoneWithoutFtyp.
    if (spec.layout != Layout::Muxer && !PhoneLayout::rewrite(path, spec.layout == Layout::Phone, &g_lastError))
        return {};
    // Appended after every rewrite, so the digit box ends up as the file's last top-level box.
    if (spec.android && !appendDigitBox(path))
        return {};
    return path;
}

QString TestMedia::coverArtMovie(const QString &folder, const QString &name, QString *coverPath)
{
    // The 64x64 cover is written as "<name>.cover.png" beside the movie and stays there.
    const QString cover = still(folder, name + ".cover.png", 64, 64);
    const QString path = QDir(folder).filePath(name);
    // Maps the test video and the picture as two video streams: the first is H.264, the second
    // stays PNG and is flagged as attached picture.
    if (cover.isEmpty()
        || !runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=1", "-i", cover, "-map", "0",
                       "-map", "1", "-c:v:0", "libx264", "-pix_fmt", "yuv420p", "-c:v:1", "png", "-disposition:v:1",
                       "attached_pic", "-metadata", "title=Cover Test", "-metadata", "artist=Glintora",
                       "-metadata", "date=2021-06-05", "-f", "mp4", path}))
        return {};
    // coverPath is filled only on success.
    if (coverPath)
        *coverPath = cover;
    return path;
}

QString TestMedia::multiTrackMovie(const QString &folder, const QString &name)
{
    const QString subtitles = QDir(folder).filePath(name + ".srt");
    QFile srt(subtitles);
    // A failed write returns "" without setting lastError.
    if (!srt.open(QIODevice::WriteOnly)
        || srt.write("1\n00:00:00,000 --> 00:00:02,000\nHello\n\n2\n00:00:02,000 --> 00:00:03,000\nWorld\n\n") < 0)
        return {};
    // Closed so the subtitle text is flushed before ffmpeg reads it.
    srt.close();
    const QString path = QDir(folder).filePath(name);
    // Stream tags address output streams by type and index: a:0 comes from input 1, a:1 from input
    // 2 and s:0 from the SRT. Matroska is used because it carries SRT subtitles.
    if (!runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=3", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=44100:duration=3", "-f", "lavfi", "-i",
                    "sine=frequency=880:sample_rate=44100:duration=3", "-i", subtitles, "-map", "0", "-map", "1",
                    "-map", "2", "-map", "3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-c:s", "srt",
                    "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fre", "-metadata:s:a:1",
                    "title=Director", "-metadata:s:s:0", "language=eng", "-metadata:s:s:0", "title=Forced",
                    "-f", "matroska", path}))
        return {};
    return path;
}

QString TestMedia::chapterMovie(const QString &folder, const QString &name)
{
    const QString chapters = QDir(folder).filePath(name + ".chapters.txt");
    QFile file(chapters);
    // TIMEBASE=1/1000 makes START and END milliseconds, so 0–1000 is the first second.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=Intro\n"
                      "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=3000\ntitle=Main\n") < 0)
        return {};
    file.close();
    const QString path = QDir(folder).filePath(name);
    // Global metadata and chapters are both taken from input 1, the metadata file.
    if (!runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=3", "-i", chapters, "-map", "0",
                    "-map_metadata", "1", "-map_chapters", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                    "-f", "mp4", path}))
        return {};
    return path;
}

QString TestMedia::still(const QString &folder, const QString &name, int width, int height)
{
    const QString path = QDir(folder).filePath(name);
    // The image muxer with update=1 writes exactly one file, whatever the name holds.
    if (!runFfmpeg({"-f", "lavfi", "-i", QString("testsrc2=size=%1x%2:rate=1:duration=1").arg(width).arg(height),
                    "-frames:v", "1", "-f", "image2", "-update", "1", path}))
        return {};
    return path;
}

QString TestMedia::audioOnly(const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    // Always AAC in MP4, whatever suffix name has.
    if (!runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:a", "aac",
                    "-f", "mp4", path}))
        return {};
    return path;
}

QString TestMedia::audioWithCover(const QString &folder, const QString &name)
{
    const QString cover = still(folder, name + ".cover.png", 64, 64);
    const QString path = QDir(folder).filePath(name);
    // The PNG is kept as a video stream flagged as attached picture, not re-encoded.
    if (cover.isEmpty()
        || !runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-i", cover, "-map",
                       "0", "-map", "1", "-c:a", "aac", "-c:v", "png", "-disposition:v", "attached_pic", "-f", "mp4",
                       path}))
        return {};
    return path;
}

QString TestMedia::wideColourClip(const QString &folder, const QString &kind)
{
    // Both are 8-bit and lossless (-qp 0), so pixels survive coding. Only p3 converts primaries,
    // and the two differ in their primaries tag.
    if (kind == "p3" || kind == "bt709") {
        const bool p3 = kind == "p3";
        return encodedClip(folder, kind + ".mkv",
                           QString("testsrc2=size=320x240:rate=10:duration=1,format=gbrp,")
                               + (p3 ? "zscale=p=smpte432:t=709:pin=709:tin=709,format=gbrp," : "")
                               + "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
                           {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p", "-colorspace",
                            "bt709", "-color_primaries", p3 ? "smpte432" : "bt709", "-color_trc", "bt709"});
    }
    // Lossless FFV1 in 10 bits, with the primaries converted to BT.2020.
    if (kind == "bt2020")
        return encodedClip(folder, "bt2020.mkv",
                           "testsrc2=size=320x240:rate=10:duration=1,format=gbrp,zscale=p=2020:t=709:pin=709:tin=709,"
                           "format=gbrp,scale=out_color_matrix=bt2020:out_range=tv,format=yuv420p10le",
                           {"-c:v", "ffv1", "-colorspace", "bt2020nc", "-color_primaries", "bt2020", "-color_trc",
                            "bt2020-10", "-color_range", "tv"});
    // hlg and pq share one picture and differ only in the transfer tag.
    if (kind == "hlg" || kind == "pq")
        return encodedClip(folder, kind + ".mkv",
                           "testsrc2=size=320x240:rate=10:duration=1,format=gbrp,"
                           "scale=out_color_matrix=bt2020:out_range=tv,format=yuv420p10le",
                           {"-c:v", "ffv1", "-colorspace", "bt2020nc", "-color_primaries", "bt2020", "-color_trc",
                            kind == "hlg" ? "arib-std-b67" : "smpte2084", "-color_range", "tv"});
    if (kind == "hlg-cll") // light levels in every frame
        return encodedClip(folder, "hlg-cll.mkv",
                           "testsrc2=size=320x240:rate=10:duration=1,format=gbrp,"
                           "scale=out_color_matrix=bt2020:out_range=tv,format=yuv420p10le",
                           {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                            "lossless=1:max-cll=400,100:repeat-headers=1:log-level=error", "-colorspace", "bt2020nc",
                            "-color_primaries", "bt2020", "-color_trc", "arib-std-b67", "-color_range", "tv"});
    // An unknown kind yields "" and leaves lastError untouched.
    return {};
}

QString TestMedia::managedToSrgb(const QString &kind)
{
    // The HDR kinds go to linear light at a nominal peak of 100, are tone-mapped in float with
    // Hable and no desaturation, and are then given the BT.709 transfer.
    if (kind == "hlg" || kind == "pq" || kind == "hlg-cll")
        return "zscale=p=709:t=linear:npl=100,format=gbrpf32le,tonemap=tonemap=hable:desat=0,zscale=t=709:m=0,"
               "format=gbrp";
    // Every other kind, unknown ones included, only gets BT.709 primaries and transfer.
    return "zscale=p=709:t=709:m=0,format=gbrp";
}

QByteArray TestMedia::firstFrameRgb(const QString &path, int width, int height, const QString &filters)
{
    // Runs ffmpeg directly rather than through runFfmpeg, so failures never reach lastError.
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-nostdin", "-i", path, "-frames:v", "1"};
    if (!filters.isEmpty())
        arguments << "-vf" << filters;
    QProcess process;
    // Stderr stays on its own channel, so messages can't mix into the raw pixels read from stdout.
    process.start("ffmpeg", arguments + QStringList{"-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
    // The wait result is ignored; the size check below rejects partial or missing output.
    process.waitForFinished(60000);
    const QByteArray bytes = process.readAllStandardOutput();
    // A 320x240 frame must be exactly 230400 bytes; a frame of any other size also yields an empty
    // array.
    return bytes.size() == width * height * 3 ? bytes : QByteArray();
}

QString TestMedia::encodedClip(const QString &folder, const QString &name, const QString &videoSource,
                               const QStringList &encoding, double audioSeconds)
{
    const QString path = QDir(folder).filePath(name);
    QStringList arguments{"-f", "lavfi", "-i", videoSource};
    // The tone is input 1; e.g. 1.5 gives "duration=1.5".
    if (audioSeconds > 0)
        arguments += {"-f", "lavfi", "-i",
                      "sine=frequency=440:sample_rate=44100:duration=" + QString::number(audioSeconds), "-c:a", "aac"};
    // No -f is passed, so ffmpeg picks the container from the suffix of path.
    if (!runFfmpeg(arguments + encoding + QStringList{path}))
        return {};
    return path;
}
