// Vectors of 2, 4 or 8 doubles for the code that runs in several widths (the synthesis and the
// hybrid filterbank). Each lane follows IEEE double arithmetic on its own, so a computation
// written lane by lane gives the same bits whatever the width. The helpers are always inlined,
// so they take on the instruction set of the function that uses them.
#pragma once

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VIRELMO_WIDE_VECTORS 1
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
