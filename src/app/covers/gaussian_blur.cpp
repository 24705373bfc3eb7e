#include "app/covers/gaussian_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velorin {

namespace {

// The picture is shrunk by a whole factor such that what is left to blur at the shrunk size is
// about this sigma or a little more (pixels of that size): a kernel of a dozen taps.
constexpr double kSmallSigma = 3.0;

// A picture as four planes of floats (premultiplied channels), row by row.
struct Planes {
    int width = 0;
    int height = 0;
    std::array<std::vector<float>, 4> channel;

    Planes(int w, int h) : width(w), height(h)
    {
        for (auto& c : channel)
            c.assign(size_t(w) * size_t(h), 0.0f);
    }
    float at(int c, int x, int y) const { return channel[size_t(c)][size_t(y) * size_t(width) + size_t(x)]; }
};

// Each `factor` × `factor` block averaged into one pixel (the last blocks hold what is left).
Planes shrunk(const QImage& image, int factor)
{
    const int w = image.width(), h = image.height();
    Planes out((w + factor - 1) / factor, (h + factor - 1) / factor);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const size_t row = size_t(y / factor) * size_t(out.width);
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            const size_t at = row + size_t(x / factor);
            out.channel[0][at] += float(qAlpha(p));
            out.channel[1][at] += float(qRed(p));
            out.channel[2][at] += float(qGreen(p));
            out.channel[3][at] += float(qBlue(p));
        }
    }
    for (int sy = 0; sy < out.height; ++sy) {
        const int tall = std::min(factor, h - sy * factor);
        for (int sx = 0; sx < out.width; ++sx) {
            const float count = float(tall * std::min(factor, w - sx * factor));
            const size_t at = size_t(sy) * size_t(out.width) + size_t(sx);
            for (auto& plane : out.channel)
                plane[at] /= count;
        }
    }
    return out;
}

Planes planesOf(const QImage& image)
{
    Planes out(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const size_t row = size_t(y) * size_t(out.width);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            out.channel[0][row + size_t(x)] = float(qAlpha(p));
            out.channel[1][row + size_t(x)] = float(qRed(p));
            out.channel[2][row + size_t(x)] = float(qGreen(p));
            out.channel[3][row + size_t(x)] = float(qBlue(p));
        }
    }
    return out;
}

std::vector<float> kernelFor(double sigma)
{
    const int reach = std::max(1, int(std::ceil(3.0 * sigma)));
    std::vector<float> kernel(size_t(2 * reach + 1));
    double sum = 0;
    for (int i = -reach; i <= reach; ++i) {
        const double k = sigma > 0 ? std::exp(-double(i * i) / (2.0 * sigma * sigma)) : (i == 0 ? 1.0 : 0.0);
        kernel[size_t(i + reach)] = float(k);
        sum += k;
    }
    for (float& k : kernel)
        k = float(k / sum);
    return kernel;
}

// The kernel along each row, the end pixels extended.
void blurRows(Planes& planes, const std::vector<float>& kernel)
{
    const int reach = int(kernel.size() / 2);
    const int width = planes.width;
    std::vector<float> padded(size_t(width + 2 * reach));
    for (auto& plane : planes.channel) {
        for (int y = 0; y < planes.height; ++y) {
            float* row = plane.data() + size_t(y) * size_t(width);
            std::fill(padded.begin(), padded.begin() + reach, row[0]);
            std::copy(row, row + width, padded.begin() + reach);
            std::fill(padded.begin() + reach + width, padded.end(), row[width - 1]);
            for (int x = 0; x < width; ++x) {
                const float* from = padded.data() + x;
                float sum = 0;
                for (size_t t = 0; t < kernel.size(); ++t)
                    sum += kernel[t] * from[t];
                row[x] = sum;
            }
        }
    }
}

// The kernel down each column, the end rows extended; row by row, so memory is read in order.
void blurColumns(Planes& planes, const std::vector<float>& kernel)
{
    const int reach = int(kernel.size() / 2);
    const size_t width = size_t(planes.width);
    std::vector<float> out(width * size_t(planes.height));
    for (auto& plane : planes.channel) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int y = 0; y < planes.height; ++y) {
            float* target = out.data() + size_t(y) * width;
            for (int t = -reach; t <= reach; ++t) {
                const float k = kernel[size_t(t + reach)];
                const float* source = plane.data() + size_t(std::clamp(y + t, 0, planes.height - 1)) * width;
                for (size_t x = 0; x < width; ++x)
                    target[x] += k * source[x];
            }
        }
        plane.swap(out);
    }
}

QRgb pixelOf(float a, float r, float g, float b)
{
    auto byte = [](float v) { return std::clamp(int(std::lround(v)), 0, 255); };
    const int alpha = byte(a);
    // premultiplied: no channel above its alpha
    return qRgba(std::min(byte(r), alpha), std::min(byte(g), alpha), std::min(byte(b), alpha), alpha);
}

// Where an enlarged pixel falls between the centres of two shrunk ones, along one axis.
struct Between {
    int low = 0;
    int high = 0;
    float t = 0;
};

std::vector<Between> placesAlong(int size, int shrunkSize, int factor)
{
    std::vector<Between> places(static_cast<size_t>(size));
    for (int at = 0; at < size; ++at) {
        const double u = (at + 0.5) / factor - 0.5;
        const int base = int(std::floor(u));
        places[size_t(at)] = {std::clamp(base, 0, shrunkSize - 1), std::clamp(base + 1, 0, shrunkSize - 1), float(u - base)};
    }
    return places;
}

// Back to `width` × `height` by linear interpolation between the centres of the shrunk pixels.
QImage enlarged(const Planes& planes, int factor, int width, int height)
{
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    const std::vector<Between> columns = placesAlong(width, planes.width, factor);
    const std::vector<Between> rows = placesAlong(height, planes.height, factor);
    const size_t stride = size_t(planes.width);
    std::array<std::vector<float>, 4> line;
    for (auto& l : line)
        l.resize(stride);
    for (int y = 0; y < height; ++y) {
        const Between& row = rows[size_t(y)];
        // the shrunk row at this height, then across
        for (size_t c = 0; c < 4; ++c) {
            const float* top = planes.channel[c].data() + size_t(row.low) * stride;
            const float* bottom = planes.channel[c].data() + size_t(row.high) * stride;
            for (size_t x = 0; x < stride; ++x)
                line[c][x] = top[x] * (1 - row.t) + bottom[x] * row.t;
        }
        auto* pixels = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const Between& column = columns[size_t(x)];
            std::array<float, 4> v{};
            for (size_t c = 0; c < 4; ++c)
                v[c] = line[c][size_t(column.low)] * (1 - column.t) + line[c][size_t(column.high)] * column.t;
            pixels[x] = pixelOf(v[0], v[1], v[2], v[3]);
        }
    }
    return out;
}

} // namespace

QImage gaussianBlurred(const QImage& source, double sigma)
{
    if (source.isNull() || !(sigma > 0))
        return source;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int factor = std::max(1, std::min({int(sigma / kSmallSigma), image.width(), image.height()}));
    Planes planes = factor > 1 ? shrunk(image, factor) : planesOf(image);
    // What the box average (a box of `factor` pixels) and the linear enlarging (a triangle of
    // `factor` each side) already spread, as variances in pixels of the picture.
    const double spread = factor > 1 ? (double(factor) * factor - 1) / 12.0 + double(factor) * factor / 6.0 : 0.0;
    const double smallSigma = std::sqrt(std::max(0.0, sigma * sigma - spread)) / factor;
    const std::vector<float> kernel = kernelFor(smallSigma);
    blurRows(planes, kernel);
    blurColumns(planes, kernel);
    if (factor > 1)
        return enlarged(planes, factor, image.width(), image.height());
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = pixelOf(planes.at(0, x, y), planes.at(1, x, y), planes.at(2, x, y), planes.at(3, x, y));
    }
    return out;
}

} // namespace velorin
