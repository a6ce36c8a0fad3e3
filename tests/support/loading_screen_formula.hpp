// The loading screen's formula worked out on the processor, for the tests that check what its pixel
// shader drew: the colour at a texture coordinate of the screen, for a time since the screen was shown,
// with red(x, y) the picture's red channel (0 to 1) at a texture coordinate.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace VorneltTest {

using PictureRed = std::function<double(double x, double y)>;

/// The picture's red at one of the shader's samples of a pixel, and where across the screen it lies.
struct LoadingScreenSample {
    double x;
    double red;
};

/// The samples of the pixel at texture coordinate (u, v) of a screen `width` pixels wide: the radial
/// blur toward (0.5, 0.58). They do not depend on the time.
inline std::vector<LoadingScreenSample> loading_screen_samples(double u, double v, double width,
                                                               const PictureRed &red) {
    const double ox = 0.5, oy = 0.58;
    const int n = static_cast<int>(width * 0.0125);
    std::vector<LoadingScreenSample> samples;
    for(int i = 0; i < 2 * n; i++) {
        const double f = 1 - 11.0 * i / width;
        const double qx = ox + (u - ox) * f, qy = oy + (v - oy) * f;
        samples.push_back({qx, red(qx, qy)});
    }
    return samples;
}

/// The colour (red, green, blue, each 0 to 1) of a pixel of those samples at `elapsed` seconds, with the
/// band crossing the screen in 1.5 × `duration` seconds.
inline std::array<double, 3> loading_screen_color(const std::vector<LoadingScreenSample> &samples, double elapsed,
                                                  double duration) {
    const auto n = static_cast<double>(samples.size() / 2);
    const double period = 1.5 * duration;
    const double sweep = (elapsed - period * std::floor(elapsed / period)) / duration - 0.25;
    const double tint[3] = {0.2, 0.4, 1.0};
    std::array<double, 3> sum{};
    for(std::size_t i = 0; i < samples.size(); i++) {
        const double r = samples[i].red;
        const double d = std::abs(samples[i].x - sweep);
        const double a = std::max(0.09 - d + 0.045 * r, 0.0);
        const double g = a >= 0.09 ? 7 : a * 77.7778;
        const double e = std::max(d - 0.245, 0.0);
        const double b = e >= 0.2 ? 0 : (1 - 5 * e) * 0.05;
        const double intensity = b + g * (1 - b);
        const double weight = 1 - std::max(static_cast<double>(i) / n - 1, 0.0);
        for(int c = 0; c < 3; c++) {
            sum[c] += std::min(weight, std::clamp(intensity * r * tint[c], 0.0, 1.0));
        }
    }
    for(double &c : sum) {
        c = std::clamp(c / n, 0.0, 1.0);
    }
    return sum;
}

inline std::array<double, 3> loading_screen_color(double u, double v, double width, double elapsed, double duration,
                                                  const PictureRed &red) {
    return loading_screen_color(loading_screen_samples(u, v, width, red), elapsed, duration);
}

/// The red channel of a picture of A8R8G8B8 pixels (row by row) as the device's linear filter reads it at
/// a texture coordinate, with the coordinates clamped to the edge.
inline PictureRed bilinear_red(std::vector<std::uint32_t> pixels, unsigned width, unsigned height) {
    return [pixels = std::move(pixels), width, height](double x, double y) {
        const double tx = x * width - 0.5, ty = y * height - 0.5;
        const double fx = std::floor(tx), fy = std::floor(ty);
        const double wx = tx - fx, wy = ty - fy;
        auto red = [&](double column, double row) {
            const auto cx = static_cast<std::size_t>(std::clamp(column, 0.0, width - 1.0));
            const auto cy = static_cast<std::size_t>(std::clamp(row, 0.0, height - 1.0));
            return ((pixels[cy * width + cx] >> 16) & 0xFF) / 255.0;
        };
        return (red(fx, fy) * (1 - wx) + red(fx + 1, fy) * wx) * (1 - wy) +
               (red(fx, fy + 1) * (1 - wx) + red(fx + 1, fy + 1) * wx) * wy;
    };
}

/// A screen pixel (0xRRGGBB) at a position.
struct ScreenPixel {
    unsigned x, y;
    std::uint32_t rgb;
};

/// The time, in whole milliseconds from `first` to `last`, at which the opaque loading screen's formula
/// best explains the pixels, with the largest difference of a channel (0 to 255) at that time and the
/// mean difference of the channels.
struct LoadingScreenFit {
    double elapsed = 0;
    int worst = 256;
    double mean = 256;
};

inline LoadingScreenFit fit_loading_screen_time(const std::vector<ScreenPixel> &pixels, unsigned width, unsigned height,
                                                const PictureRed &red, int first_ms, int last_ms) {
    std::vector<std::vector<LoadingScreenSample>> samples;
    for(const ScreenPixel &pixel : pixels) {
        samples.push_back(loading_screen_samples(static_cast<double>(pixel.x) / width,
                                                 static_cast<double>(pixel.y) / height, width, red));
    }
    LoadingScreenFit best;
    for(int ms = first_ms; ms <= last_ms; ms++) {
        const double elapsed = ms / 1000.0;
        int worst = 0;
        double sum = 0;
        std::size_t i = 0;
        for(; i < pixels.size() && worst < best.worst; i++) {
            const auto color = loading_screen_color(samples[i], elapsed, 4);
            for(int c = 0; c < 3; c++) {
                const int drawn = static_cast<int>((pixels[i].rgb >> (16 - 8 * c)) & 0xFF);
                const double difference = std::abs(drawn - color[c] * 255);
                worst = std::max(worst, static_cast<int>(std::lround(difference)));
                sum += difference;
            }
        }
        if(i == pixels.size() && worst < best.worst) {
            best = {elapsed, worst, sum / static_cast<double>(3 * pixels.size())};
        }
    }
    return best;
}

} // namespace VorneltTest
