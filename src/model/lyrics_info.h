#pragma once

#include <QString>

namespace velorin {

// One lyric search hit, built by the server clients and consumed by the lyrics pipeline.
struct LyricsInfo {
    QString title;
    QString artist;
    QString id;       // the source's id of the lyric (song id for Subsonic and Navidrome)
    QString plugin;   // label of the lyric source, e.g. "Subsonic API"
    QString lyric;    // LRC text when the source has time stamps

    // "LyricsInfo{title: …, artist: …, id: …, plugin: …, lyric: …}"
    QString toString() const;
};

// A lyric with its translation.
struct TranslationLyrics {
    QString lyric;
    QString translation;

    // Latin-letter share of lyric minus that of translation.
    double diffRatio() const;
    // "TranslationLyrics{lyric: …, translation: …, diffRatio: …}"
    QString toString() const;
};

// Letters A-Z and a-z divided by the length after removing white space; 0 for an empty remainder.
double latinLetterShare(const QString& text);

} // namespace velorin
