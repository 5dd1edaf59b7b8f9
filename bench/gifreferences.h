#pragma once

#include "benchjobs.h"

// A GIF's figures as the references' rows show them.
struct GifFigures
{
    double mb = 0;
    double ssim = 0; // on YUV 4:4:4 against the upright source at the GIF's size
    double psnr = 0;
    double seconds = 0;
    double cpuSeconds = 0; // user and system, every thread
};

// Under a GIF job at a lower rate, what other GIF makers make of the same pictures, each
// run once: gifski at its quality 70 and its default 90, from the frames the job shows
// extracted as it takes them (the extraction untimed), and gifsicle -O3 over our GIF,
// which keeps our pixels and so shows only what our file leaves on the table. Each is
// looked for where bench/setup-references puts it, never fetched; a line says which is
// missing.
void printGifReferences(const Job &job, const Movie &movie, const GifFigures &ours);
