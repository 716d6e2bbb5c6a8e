// Vectors of 2, 4 or 8 doubles for the code that runs in several widths (the synthesis and the
// hybrid filterbank). Each lane follows IEEE double arithmetic on its own, so a computation
// written lane by lane gives the same bits whatever the width. The helpers are always inlined,
// so they take on the instruction set of the function that uses them.
#pragma once

#include <cstring>

#if defined(VIRELMO_EMULATE_WIDE_VECTORS) && (defined(__GNUC__) || defined(__clang__))
// A build for the tests only: the four- and eight-lane paths are compiled as plain code (the
// compiler splits the wide vectors into narrow ones) and always offered, so that a processor
// without the wide registers still checks their arithmetic against the two-lane path.
#define VIRELMO_WIDE_VECTORS 1
#define VIRELMO_TARGET_AVX2
#define VIRELMO_TARGET_AVX512
#elif defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VIRELMO_WIDE_VECTORS 1
// The wide paths may also use the instruction sets' own operations (intrinsics, registers).
#define VIRELMO_WIDE_INSTRUCTIONS 1
// Functions that use four- and eight-lane vectors are compiled for the processors that have
// them and called only after WidestVectorPath has found them.
#define VIRELMO_TARGET_AVX2 [[gnu::target("avx2")]]
#define VIRELMO_TARGET_AVX512 [[gnu::target("avx2,avx512f")]]
#endif

template <int W> struct LaneTypes;
template <> struct LaneTypes<2>
{
    using V = double __attribute__((vector_size(16)));
    using I = long long __attribute__((vector_size(16)));
};
template <> struct LaneTypes<4>
{
    using V = double __attribute__((vector_size(32)));
    using I = long long __attribute__((vector_size(32)));
};
template <> struct LaneTypes<8>
{
    using V = double __attribute__((vector_size(64)));
    using I = long long __attribute__((vector_size(64)));
};

// W doubles in one vector.
template <int W> using Lanes = typename LaneTypes<W>::V;

template <int W> [[gnu::always_inline]] inline Lanes<W> LoadLanes(const double* p)
{
    Lanes<W> v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

template <int W> [[gnu::always_inline]] inline void StoreLanes(double* p, Lanes<W> v)
{
    std::memcpy(p, &v, sizeof(v));
}

// The lanes in reverse order.
template <int W> [[gnu::always_inline]] inline Lanes<W> ReverseLanes(Lanes<W> v)
{
#if defined(__clang__)
    if constexpr (W == 2) {
        return __builtin_shufflevector(v, v, 1, 0);
    } else if constexpr (W == 4) {
        return __builtin_shufflevector(v, v, 3, 2, 1, 0);
    } else {
        return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
    }
#else
    using I = typename LaneTypes<W>::I;
    if constexpr (W == 2) {
        return __builtin_shuffle(v, I{1, 0});
    } else if constexpr (W == 4) {
        return __builtin_shuffle(v, I{3, 2, 1, 0});
    } else {
        return __builtin_shuffle(v, I{7, 6, 5, 4, 3, 2, 1, 0});
    }
#endif
}

// Lanes of a and b picked by index (0..W-1 from a, W..2W-1 from b) into a vector of W lanes.
#if defined(__clang__)
#define VIRELMO_SHUFFLE(W, a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define VIRELMO_SHUFFLE(W, a, b, ...) __builtin_shuffle(a, b, typename LaneTypes<W>::I{__VA_ARGS__})
#endif

// Turns W rows of W lanes into W columns: afterwards lane l of r[i] is what lane i of r[l] was.
// Moves values only, so it changes no bits.
template <int W> [[gnu::always_inline]] inline void TransposeLanes(Lanes<W> (&r)[W])
{
    if constexpr (W == 2) {
        const Lanes<2> t0 = VIRELMO_SHUFFLE(W, r[0], r[1], 0, 2);
        r[1] = VIRELMO_SHUFFLE(W, r[0], r[1], 1, 3);
        r[0] = t0;
    } else if constexpr (W == 4) {
        // Pairs of rows interleaved, then pairs of pairs.
        const Lanes<4> t0 = VIRELMO_SHUFFLE(W, r[0], r[1], 0, 4, 2, 6);
        const Lanes<4> t1 = VIRELMO_SHUFFLE(W, r[0], r[1], 1, 5, 3, 7);
        const Lanes<4> t2 = VIRELMO_SHUFFLE(W, r[2], r[3], 0, 4, 2, 6);
        const Lanes<4> t3 = VIRELMO_SHUFFLE(W, r[2], r[3], 1, 5, 3, 7);
        r[0] = VIRELMO_SHUFFLE(W, t0, t2, 0, 1, 4, 5);
        r[1] = VIRELMO_SHUFFLE(W, t1, t3, 0, 1, 4, 5);
        r[2] = VIRELMO_SHUFFLE(W, t0, t2, 2, 3, 6, 7);
        r[3] = VIRELMO_SHUFFLE(W, t1, t3, 2, 3, 6, 7);
    } else {
        // Lanes interleaved one, two and then four at a time.
        Lanes<8> t[8];
#pragma GCC unroll 4
        for (int i = 0; i < 8; i += 2) {
            t[i] = VIRELMO_SHUFFLE(W, r[i], r[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
            t[i + 1] = VIRELMO_SHUFFLE(W, r[i], r[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
        }
        Lanes<8> u[8];
#pragma GCC unroll 2
        for (int i = 0; i < 8; i += 4) {
#pragma GCC unroll 2
            for (int j = 0; j < 2; ++j) {
                u[i + j] = VIRELMO_SHUFFLE(W, t[i + j], t[i + j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
                u[i + j + 2] =
                    VIRELMO_SHUFFLE(W, t[i + j], t[i + j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            }
        }
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            r[j] = VIRELMO_SHUFFLE(W, u[j], u[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            r[j + 4] = VIRELMO_SHUFFLE(W, u[j], u[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
}
