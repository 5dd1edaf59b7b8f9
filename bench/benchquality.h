#pragma once

#include <string>
#include <vector>

#include "benchjobs.h"

// How an output scores against the source: over all frames, and frame by frame in
// output order.
struct Scores
{
    double summary = 0;
    std::vector<double> frames;
};

// The job's own figure and, for GIFs, their PSNR beside their SSIM.
struct OutputScores
{
    Scores figure;
    Scores psnr;
};

// SSIM or PSNR of our output (`ours`) or the command line's against the upright source
// at the output's size; for PNG, whether our pixels are those of the command line's.
OutputScores quality(const Job &job, const Movie &movie, bool ours);

std::string qualityText(Quality kind, double value);

// Whether our first, middle and last frames each score within `margin` of the command
// line's same frames, which show what the format itself loses. A frame missing or extra
// at the end shows in the last frame's score.
bool framesMatch(const Scores &ours, const Scores &theirs, double margin);

// Megabytes of an output file, or of the stills in its folder (a still pattern names the folder).
double outputMb(const std::string &output);

// For movies whose colours are managed: the mean difference, in % of full scale, of our
// first picture from the source's first with the command line's colour management; "-"
// for other movies.
std::string colourText(const Job &job, const Movie &movie);
