// A random real signal per order with its double-precision Perm spectrum,
// each computed at most once per process, and the switch for the very large
// orders.
#pragma once
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "ref_dft.h"

namespace rfftref {

struct Reference {
    std::vector<float> x;
    std::vector<double> xd;
    // The double-precision Perm spectrum of x, computed when first asked for:
    // the tests that compare variants bit for bit never ask.
    const std::vector<double>& spectrum() const {
        if (X.empty()) X = refdft::realForwardPerm(xd);
        return X;
    }

private:
    mutable std::vector<double> X;
};

inline const Reference& reference(int m) {
    static std::map<int, Reference> cache;
    auto it = cache.find(m);
    if (it != cache.end()) return it->second;
    Reference r;
    std::mt19937 rng(1000 + m);
    refdft::UniformFloats u{-1.0f, 1.0f};
    r.x.resize(std::size_t(1) << m);
    for (float& v : r.x) v = u(rng);
    r.xd.assign(r.x.begin(), r.x.end());
    return cache.emplace(m, std::move(r)).first->second;
}

// Orders above the default range run with LURVANTO_LARGE_FFT_TESTS=1.
inline bool largeFftTestsEnabled() {
    const char* opt = std::getenv("LURVANTO_LARGE_FFT_TESTS");
    return opt && std::strcmp(opt, "1") == 0;
}

}  // namespace rfftref
