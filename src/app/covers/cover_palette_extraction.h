#pragma once

#include "app/router/cover_palette.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velorin {

// One colour of a picture and how many of its sample pixels have it.
struct PaletteSwatch {
    QRgb rgb = 0;
    int population = 0;
};

// The standard swatch targets of the palette algorithm.
enum class PaletteTarget { lightVibrant, vibrant, darkVibrant, lightMuted, muted, darkMuted };

// The swatches of a picture and the one chosen for each target (none where no swatch fits).
struct PictureSwatches {
    QList<PaletteSwatch> swatches;
    std::optional<PaletteSwatch> chosen[6];
    std::optional<PaletteSwatch> of(PaletteTarget target) const { return chosen[int(target)]; }
    std::optional<PaletteSwatch> dominant() const;
};

// The palette algorithm on a picture: sampled down to about 112 × 112, cut into at most 16
// colours by median cut (near black, near white and the red I-line left out), then one swatch
// per target by lightness, saturation and population. Pure: runs on any thread.
PictureSwatches pictureSwatches(const QImage& picture);

// White, or else black, at the lowest opacity that keeps a contrast of at least 3.0 against `background`.
QColor titleColorFor(QRgb background);

// Fills the palette's colours from the picture in the file, on a worker thread: the background
// from the first target with a swatch (dark theme: dark muted, dark vibrant, muted, vibrant;
// light: light muted, light vibrant, muted, vibrant), the title and primary colours from the
// dominant colour. Without a file, with a file that is no picture, without a fitting swatch or
// after `limitMs` the palette keeps no colours.
QCoro::Task<> extractCoverPalette(CoverPalette& palette, std::optional<QString> coverFile, int limitMs = 15000);
// The same with the work on the file given (tests slow it down).
QCoro::Task<> extractCoverPalette(CoverPalette& palette, std::optional<QString> coverFile, int limitMs,
                                  std::function<PictureSwatches(const QString&)> work);

// The colours for a theme from a picture's swatches (what extractCoverPalette sets).
void applySwatches(CoverPalette& palette, const PictureSwatches& swatches);

} // namespace velorin
