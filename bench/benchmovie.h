#pragma once

#include <string>
#include <vector>

// Runs the ffmpeg tool quietly; true when it succeeded.
bool ffmpeg(std::vector<std::string> arguments);

// Makes (unless it exists) a 30 fps movie coded 1920x1440 from a noisy test picture, so
// no encoder gets an easy ride, with the given video encoder arguments, optionally a
// sine tone, and turned by `rotate` degrees.
bool makeMovie(const std::string &path, int seconds, const std::vector<std::string> &video, bool sound,
               const std::string &rotate);

// A Live Photo's usual kind: HEVC with sound, shown portrait.
bool makePortraitMovie(const std::string &path, int seconds);

// Like a phone's movie: smooth gradients in slow motion, with little noise for an
// encoder to fight; HEVC with sound, shown portrait.
bool makeSmoothMovie(const std::string &path, int seconds);

// A still gradient behind a 240 px test picture that crosses it, as from a phone on a
// stand; HEVC without sound, shown portrait.
bool makeStillBackgroundMovie(const std::string &path, int seconds);

// A still textured background, noise frozen over a test pattern, with two 240 px test
// pictures apart crossing it: what lies between them stays, and would cost much to paint
// again; HEVC without sound, shown portrait.
bool makeTexturedStillMovie(const std::string &path, int seconds);

// A photo-like still background, smooth and detailed areas under a frozen grain,
// carrying a camera's sensor noise of a few levels in every frame, with a 240 px subject
// crossing it: a phone on a steady hand; HEVC with sound, shown portrait.
bool makeNoisyStillMovie(const std::string &path, int seconds);

// Low light: a dark moving test picture under strong noise, coded at a high bitrate as
// phones do in the dark; HEVC with sound, shown portrait.
bool makeDarkNoisyMovie(const std::string &path, int seconds);

// A screen recording: flat colours, boxes and text standing still while a pointer
// moves; H.264 without sound, landscape.
bool makeScreenMovie(const std::string &path, int seconds);

// Noisy colour bars at 60 fps, coded 1080x1920: every still's rows noisy; H.264 without sound.
bool makeNoisyBarsMovie(const std::string &path, int seconds);

// Like a real phone's movie: variable frame times in a 1/600 time base (27 fps on
// average), 16-bit LPCM mono sound, two timed-metadata (timecode) tracks and edit lists;
// HEVC, shown portrait.
bool makePhoneLikeMovie(const std::string &path, int seconds);

// Recorded as a phone records a Live Photo: a still background with sensor noise and a
// moving subject, variable frame times in a 1/600 time base, 16-bit LPCM mono sound,
// timed-metadata (timecode) tracks and edit lists, tagged Display P3 in full range;
// HEVC, shown portrait.
bool makeRecordedLikePhoneMovie(const std::string &path, int seconds);

// Colourful, tagged as phones tag Display P3: primaries smpte432, transfer bt709,
// matrix smpte170m, full range; HEVC with sound, shown portrait.
bool makeDisplayP3Movie(const std::string &path, int seconds);

// Colourful 10-bit HEVC tagged BT.2020 with the HLG transfer, as phones record HDR;
// with sound, shown portrait.
bool makeHlgMovie(const std::string &path, int seconds);

// The ffmpeg tool's steps that show the movie's colours in sRGB, as its tags ask: tone
// mapping for an HDR transfer, a change of primaries for wider ones; "" where none are
// needed.
std::string colourSteps(const std::string &path);

// The same coded pictures as `tagged`, tagged BT.709 in the stream and the container, so
// timing both shows what converting the colours costs. Keeps an existing twin; false
// when the twin does not read as BT.709 or the codec's tags cannot be rewritten (H.264
// and HEVC can).
bool makeBt709Twin(const std::string &tagged, const std::string &twin);
