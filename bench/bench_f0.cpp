// f0 analysis over a long voice-like signal: frames per second and the
// real-time factor (signal duration over analysis time), per sample rate.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/f0_estimation.h"

using namespace lurvanto;

namespace {

// A glide between 90 and 400 Hz with harmonics falling off as 1/h, and a
// short pause every second so that voicing changes too.
std::vector<float> voice_like(float fs, double seconds) {
    const int n = int(fs * seconds);
    std::vector<float> x(n);
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = i / double(fs);
        const double f0 = 245.0 + 155.0 * std::sin(2.0 * M_PI * 0.3 * t);
        phase += 2.0 * M_PI * f0 / fs;
        double v = 0.0;
        for (int h = 1; h <= 12 && h * f0 < fs / 2; ++h) v += std::sin(h * phase) / h;
        x[i] = std::fmod(t, 1.0) < 0.85 ? float(0.3 * v) : 0.0f;
    }
    return x;
}

}  // namespace

int main() {
    const double seconds = 60.0;
    std::printf("%8s %8s %6s %6s %10s %10s %12s %10s\n", "fs", "winlen", "hop", "fft", "frames", "time_s",
                "frames_per_s", "realtime_x");
    for (float fs : {16000.0f, 22050.0f, 44100.0f, 48000.0f}) {
        const auto x = voice_like(fs, seconds);
        SignalRingBuffer in;
        in.reset(int(x.size()));
        in.push_block(x.data(), int(x.size()));
        double best = 1e30;
        std::size_t frames = 0;
        FrameAnalyserParams applied;
        int fft = 0;
        for (int rep = 0; rep < 3; ++rep) {
            F0Analyser a;
            FrameAnalyserParams p{fs, -1, -1, true, 0, 0, 55.0f, 1760.0f};
            F0Analyser::configure(p, &a);  // plans are built here, outside the timing
            const auto t0 = std::chrono::steady_clock::now();
            a.feed(in);
            const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (dt < best) best = dt;
            frames = a.f0s.size();
            applied = p;
            fft = a.fft_size;
        }
        std::printf("%8.0f %8d %6d %6d %10zu %10.4f %12.0f %10.1f\n", fs, applied.winlen, applied.hop, fft, frames,
                    best, frames / best, seconds / best);
    }
    return 0;
}
