/*
 * Derives page colours from a cover. A worker thread decodes the file and pictureSwatches reduces
 * it to at most 16 weighted colours: it samples the pixels, counts them in a 5-bit histogram,
 * filters extremes, merges by median cut if needed and picks one swatch for each of six targets.
 * Back in the coroutine, applySwatches copies the choice into the caller's palette. If the file is
 * missing or the time limit passes, the palette stays as the caller set it.
 */
#include "app/covers/cover_palette_extraction.h"

#include "app/covers/cover_decoder.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <memory>
#include <queue>

namespace velorin {

namespace {

struct Hsl {
    double h = 0, s = 0, l = 0;
};

// Hue in degrees from 0 up to 360, saturation and lightness from 0 to 1. For (255, 0, 128) red is
// the largest channel, (0 - 0.502) / 1 * 60 gives -30.1, and adding 360 makes it 329.9.
Hsl hslOf(QRgb rgb)
{
    const double r = qRed(rgb) / 255.0, g = qGreen(rgb) / 255.0, b = qBlue(rgb) / 255.0;
    const double maxC = std::max({r, g, b}), minC = std::min({r, g, b});
    const double delta = maxC - minC;
    Hsl out;
    out.l = (maxC + minC) / 2.0;
    // Greys leave here with hue and saturation 0; the saturation formula below would divide 0 by 0
    // for black and white.
    if (maxC == minC) {
        out.h = out.s = 0;
    } else {
        if (maxC == r)
            out.h = std::fmod((g - b) / delta, 6.0);
        else if (maxC == g)
            out.h = ((b - r) / delta) + 2.0;
        else
            out.h = ((r - g) / delta) + 4.0;
        out.s = delta / (1.0 - std::abs(2.0 * out.l - 1.0));
    }
    out.h = std::fmod(out.h * 60.0, 360.0);
    if (out.h < 0)
        out.h += 360.0;
    return out;
}

// The default filter: near black, near white and the red I-line do not count.
bool isAllowed(QRgb rgb)
{
    const Hsl hsl = hslOf(rgb);
    const bool black = hsl.l <= 0.05;
    const bool white = hsl.l >= 0.95;
    // Only the duller tones of this hue band are dropped: (255, 128, 0) has hue 30.1 but
    // saturation 1, so it is allowed.
    const bool redILine = hsl.h >= 10.0 && hsl.h <= 37.0 && hsl.s <= 0.82;
    return !black && !white && !redILine;
}

// Colours quantised to 5 bits a channel, as the algorithm's histogram uses them.
int quantize(QRgb rgb) { return ((qRed(rgb) >> 3) << 10) | ((qGreen(rgb) >> 3) << 5) | (qBlue(rgb) >> 3); }
int red5(int c) { return (c >> 10) & 31; }
int green5(int c) { return (c >> 5) & 31; }
int blue5(int c) { return c & 31; }
// Repeats the top bits in the low ones so that the full range is reached: 31 becomes 255 and 0
// stays 0. Colour (200, 100, 50) is stored as 25, 12, 6 and comes back as (206, 99, 49).
int widen(int v) { return (v << 3) | (v >> 2); }
QRgb rgbOf5(int r, int g, int b) { return qRgb(widen(r), widen(g), widen(b)); }

struct Box {
    int lower = 0, upper = 0; // indexes into colours, inclusive
    int minR = 0, maxR = 0, minG = 0, maxG = 0, minB = 0, maxB = 0;
    int population = 0;
    // The bounds are inclusive, so a box of one colour has volume 1 and a box of two different
    // colours at least 2.
    int volume() const { return (maxR - minR + 1) * (maxG - minG + 1) * (maxB - minB + 1); }
};

// Splits the colour list into boxes, each a contiguous range of m_colours, and averages each box
// into one swatch. The list must not be empty.
class MedianCut {
public:
    MedianCut(std::vector<int> colours, const std::vector<int>& histogram) : m_colours(std::move(colours)), m_hist(histogram) {}

    QList<PaletteSwatch> run(int maxColours)
    {
        auto cmp = [](const Box& a, const Box& b) { return a.volume() < b.volume(); };
        std::priority_queue<Box, std::vector<Box>, decltype(cmp)> queue(cmp);
        queue.push(fit(0, int(m_colours.size()) - 1));
        while (int(queue.size()) < maxColours) {
            Box box = queue.top();
            // The top box has the largest volume. If it holds a single colour, so do the rest, and
            // no split is left to make.
            if (box.upper - box.lower + 1 <= 1)
                break;
            queue.pop();
            const int split = splitPoint(box);
            // The two ranges are disjoint and together cover the old box, so no colour is lost or
            // counted twice.
            queue.push(fit(split + 1, box.upper));
            queue.push(fit(box.lower, split));
        }
        QList<PaletteSwatch> out;
        while (!queue.empty()) {
            const Box box = queue.top();
            queue.pop();
            out.append(average(box));
        }
        return out;
    }

private:
    Box fit(int lower, int upper)
    {
        // Minimums start at the highest 5-bit value and maximums at the lowest, so the first
        // colour sets both.
        Box box{lower, upper, 31, 0, 31, 0, 31, 0, 0};
        for (int i = lower; i <= upper; ++i) {
            const int c = m_colours[i];
            box.population += m_hist[c];
            box.minR = std::min(box.minR, red5(c));
            box.maxR = std::max(box.maxR, red5(c));
            box.minG = std::min(box.minG, green5(c));
            box.maxG = std::max(box.maxG, green5(c));
            box.minB = std::min(box.minB, blue5(c));
            box.maxB = std::max(box.maxB, blue5(c));
        }
        return box;
    }

    int splitPoint(const Box& box)
    {
        const int rLen = box.maxR - box.minR, gLen = box.maxG - box.minG, bLen = box.maxB - box.minB;
        // The widest channel is cut; on a tie red goes before green and green before blue.
        int (*channel)(int) = (rLen >= gLen && rLen >= bLen) ? red5 : (gLen >= rLen && gLen >= bLen) ? green5 : blue5;
        // Only this box's own range is reordered, so the indexes held by the other boxes stay
        // valid. Equal channel values are ordered by the whole colour, which makes the result
        // repeatable.
        std::sort(m_colours.begin() + box.lower, m_colours.begin() + box.upper + 1, [channel](int a, int b) {
            return channel(a) != channel(b) ? channel(a) < channel(b) : a < b;
        });
        // The cut falls where half the pixels are reached, not half the colours. With counts 1, 1,
        // 8 the middle is 5, reached at the third colour; the cap at upper - 1 moves the cut to
        // the second, so the upper half is not empty.
        const int mid = box.population / 2;
        int count = 0;
        for (int i = box.lower; i <= box.upper; ++i) {
            count += m_hist[m_colours[i]];
            if (count >= mid)
                return std::min(box.upper - 1, i);
        }
        return box.lower;
    }

    // The mean is weighted by pixel count and rounded in 5-bit steps before it is widened to 8
    // bits.
    PaletteSwatch average(const Box& box) const
    {
        qint64 r = 0, g = 0, b = 0, total = 0;
        for (int i = box.lower; i <= box.upper; ++i) {
            const int c = m_colours[i];
            const int n = m_hist[c];
            total += n;
            r += qint64(n) * red5(c);
            g += qint64(n) * green5(c);
            b += qint64(n) * blue5(c);
        }
        if (total == 0)
            return {};
        return PaletteSwatch{rgbOf5(int(std::lround(double(r) / total)), int(std::lround(double(g) / total)),
                                    int(std::lround(double(b) / total))),
                             int(total)};
    }

    std::vector<int> m_colours;
    // A reference, so the histogram must outlive this object.
    const std::vector<int>& m_hist;
};

struct TargetRange {
    double minS, targetS, maxS, minL, targetL, maxL;
};

// Row t fills chosen[t], so the order of the rows matters.
const TargetRange kTargets[6] = {
    {0.35, 1.0, 1.0, 0.55, 0.74, 1.0}, // light vibrant
    {0.35, 1.0, 1.0, 0.3, 0.5, 0.7},   // vibrant
    {0.35, 1.0, 1.0, 0.0, 0.26, 0.45}, // dark vibrant
    {0.0, 0.3, 0.4, 0.55, 0.74, 1.0},  // light muted
    {0.0, 0.3, 0.4, 0.3, 0.5, 0.7},    // muted
    {0.0, 0.3, 0.4, 0.0, 0.26, 0.45},  // dark muted
};

// The relative luminance of sRGB: each channel is made linear, then weighted by its share of
// perceived brightness.
double luminance(QRgb rgb)
{
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c < 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// Symmetric in its arguments, from 1 for equal luminance to 21 for black against white.
double contrast(QRgb foreground, QRgb background)
{
    const double a = luminance(foreground) + 0.05, b = luminance(background) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

QRgb composite(QRgb foreground, int alpha, QRgb background)
{
    auto mix = [alpha](int f, int b) { return (f * alpha + b * (255 - alpha)) / 255; };
    return qRgb(mix(qRed(foreground), qRed(background)), mix(qGreen(foreground), qGreen(background)),
                mix(qBlue(foreground), qBlue(background)));
}

// The lowest alpha of `foreground` over an opaque background with at least `ratio`; -1 when none.
int minimumAlpha(QRgb foreground, QRgb background, double ratio)
{
    // Full opacity gives the strongest contrast this foreground can reach; if that is too little,
    // no alpha will do.
    if (contrast(foreground, background) < ratio)
        return -1;
    // Halving keeps low too faint and high sufficient, so high is the answer when they are
    // neighbours. White over black at ratio 3 ends with low 89 and high 90. The range of 255 needs
    // 8 halvings, within the limit of 10.
    int low = 0, high = 255;
    for (int i = 0; i < 10 && high - low > 1; ++i) {
        const int mid = (low + high) / 2;
        if (contrast(composite(foreground, mid, background), background) < ratio)
            low = mid;
        else
            high = mid;
    }
    return high;
}

} // namespace

std::optional<PaletteSwatch> PictureSwatches::dominant() const
{
    if (swatches.isEmpty())
        return std::nullopt;
    // On equal populations the earlier swatch wins.
    return *std::max_element(swatches.begin(), swatches.end(),
                             [](const PaletteSwatch& a, const PaletteSwatch& b) { return a.population < b.population; });
}

PictureSwatches pictureSwatches(const QImage& picture)
{
    PictureSwatches out;
    if (picture.isNull())
        return out;
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    constexpr int kArea = 112 * 112;
    if (qint64(image.width()) * image.height() > kArea) {
        // Both sides shrink by the square root of the area ratio and are rounded up: 1000 × 500
        // gives a scale of about 0.158 and 159 × 80, slightly over the area. The fast
        // transformation picks existing pixels rather than blending them into colours the picture
        // lacks.
        const double scale = std::sqrt(double(kArea) / (double(image.width()) * image.height()));
        image = image.scaled(std::max(1, int(std::ceil(image.width() * scale))),
                             std::max(1, int(std::ceil(image.height() * scale))), Qt::IgnoreAspectRatio,
                             Qt::FastTransformation);
    }
    std::vector<int> histogram(1 << 15, 0);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++histogram[quantize(line[x])];
    }
    std::vector<int> colours;
    for (int c = 0; c < int(histogram.size()); ++c) {
        if (histogram[c] == 0)
            continue;
        // The filter judges the widened 5-bit colour, not the original pixels.
        if (!isAllowed(rgbOf5(red5(c), green5(c), blue5(c)))) {
            histogram[c] = 0;
            continue;
        }
        colours.push_back(c);
    }
    constexpr int kMaxColours = 16;
    if (colours.empty())
        return out;
    // Few enough colours are kept exactly; averaging would only blur them.
    if (int(colours.size()) <= kMaxColours) {
        for (int c : colours)
            out.swatches.append(PaletteSwatch{rgbOf5(red5(c), green5(c), blue5(c)), histogram[c]});
    } else {
        out.swatches = MedianCut(colours, histogram).run(kMaxColours);
        // the averaged colours may land on a filtered one
        out.swatches.removeIf([](const PaletteSwatch& s) { return s.population == 0 || !isAllowed(s.rgb); });
    }

    int maxPopulation = 1;
    for (const PaletteSwatch& s : out.swatches)
        maxPopulation = std::max(maxPopulation, s.population);
    // A swatch serves one target only. The lightness ranges overlap, so the earlier row takes a
    // colour that would suit two.
    QList<QRgb> used;
    for (int t = 0; t < 6; ++t) {
        const TargetRange& range = kTargets[t];
        double best = -1;
        std::optional<PaletteSwatch> chosen;
        for (const PaletteSwatch& swatch : out.swatches) {
            const Hsl hsl = hslOf(swatch.rgb);
            if (hsl.s < range.minS || hsl.s > range.maxS || hsl.l < range.minL || hsl.l > range.maxL
                || used.contains(swatch.rgb))
                continue;
            // The weights add up to 1. For the vibrant row a swatch with saturation 0.8, lightness
            // 0.5 and the largest population scores 0.192 + 0.52 + 0.24 = 0.952.
            const double score = 0.24 * (1.0 - std::abs(hsl.s - range.targetS))
                + 0.52 * (1.0 - std::abs(hsl.l - range.targetL)) + 0.24 * (double(swatch.population) / maxPopulation);
            if (score > best) {
                best = score;
                chosen = swatch;
            }
        }
        if (chosen) {
            used.append(chosen->rgb);
            out.chosen[t] = chosen;
        }
    }
    return out;
}

QColor titleColorFor(QRgb background)
{
    const QRgb opaque = background | 0xFF000000u;
    const int light = minimumAlpha(qRgb(255, 255, 255), opaque, 3.0);
    if (light >= 0)
        return QColor::fromRgba(qRgba(255, 255, 255, light));
    // Reached when white has a contrast below 3, so the background's luminance plus 0.05 is above
    // 0.35. Black then has more than 7, and an alpha is found.
    const int dark = minimumAlpha(qRgb(0, 0, 0), opaque, 3.0);
    return QColor::fromRgba(qRgba(0, 0, 0, std::max(0, dark)));
}

// palette.isDark must be set beforehand, since it picks the order of targets. With no background
// found, the palette is left untouched.
void applySwatches(CoverPalette& palette, const PictureSwatches& swatches)
{
    const PaletteTarget darkOrder[] = {PaletteTarget::darkMuted, PaletteTarget::darkVibrant, PaletteTarget::muted,
                                       PaletteTarget::vibrant};
    const PaletteTarget lightOrder[] = {PaletteTarget::lightMuted, PaletteTarget::lightVibrant, PaletteTarget::muted,
                                        PaletteTarget::vibrant};
    std::optional<PaletteSwatch> background;
    for (PaletteTarget target : palette.isDark ? darkOrder : lightOrder) {
        if ((background = swatches.of(target)))
            break;
    }
    if (!background)
        return;
    palette.backgroundColor = QColor::fromRgb(background->rgb);
    if (const auto dominant = swatches.dominant()) {
        // Title and primary colour follow the most frequent swatch, which need not be the one
        // chosen as background.
        palette.titleColor = titleColorFor(dominant->rgb);
        palette.primaryColor = QColor::fromRgb(dominant->rgb);
    }
}

// The palette is held by reference, so it must stay alive until the returned task has ended.
QCoro::Task<> extractCoverPalette(CoverPalette& palette, std::optional<QString> coverFile, int limitMs)
{
    return extractCoverPalette(palette, std::move(coverFile), limitMs,
                               [](const QString& path) { return pictureSwatches(decodeCoverImage(path)); });
}

QCoro::Task<> extractCoverPalette(CoverPalette& palette, std::optional<QString> coverFile, int limitMs,
                                  std::function<PictureSwatches(const QString&)> work)
{
    if (!coverFile)
        co_return;
    // Shared with the worker, which may still be running after this coroutine has given up. The
    // worker holds its own copies of the promise, path and function and does not touch the
    // palette.
    auto promise = std::make_shared<QPromise<PictureSwatches>>();
    QFuture<PictureSwatches> future = promise->future();
    promise->start();
    const QString path = *coverFile;
    QThreadPool::globalInstance()->start([promise, path, work] {
        promise->addResult(work(path));
        promise->finish();
    });
    QFutureWatcher<PictureSwatches> watcher;
    watcher.setFuture(future);
    // The limit also covers the time the job waits for a free thread in the global pool.
    if (!future.isFinished())
        co_await qCoro(&watcher, &QFutureWatcherBase::finished, std::chrono::milliseconds(limitMs));
    // Given up: the worker ends on its own and its answer is dropped.
    if (!future.isFinished() || future.resultCount() == 0)
        co_return;
    applySwatches(palette, future.result());
}

} // namespace velorin
