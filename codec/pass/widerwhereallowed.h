#pragma once

// Marks a function whose loops the compiler vectorises to be built twice, the wider build
// taken where the processor has AVX2.
// The dynamic loader runs a clone's resolver before ThreadSanitizer's runtime is up, which
// crashes its builds at start; they take the plain loop.
#ifdef __SANITIZE_THREAD__
#define WIDER_WHERE_ALLOWED
#else
#define WIDER_WHERE_ALLOWED __attribute__((target_clones("avx2", "default")))
#endif
