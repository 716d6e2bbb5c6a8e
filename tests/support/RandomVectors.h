// Vectors of random values for the transforms' tests, repeatable from the generator's seed.
#pragma once

#include <random>
#include <vector>

// n values drawn evenly from [-1, 1).
inline std::vector<double> RandomVector(std::mt19937& rng, int n)
{
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v)
        x = dist(rng);
    return v;
}
