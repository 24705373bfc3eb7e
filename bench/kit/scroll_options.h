#pragma once

namespace velorin::bench {

class CommandLine;

// The options of a scroll benchmark: --runs N (scrolls, 3 unless given) and --step PX (px scrolled
// a frame).
struct ScrollOptions {
    explicit ScrollOptions(double defaultStep) : step(defaultStep) {}
    void addTo(CommandLine& options);

    int runs = 3;
    double step;
};

// The usage lines of those two options, for a benchmark's own usage text.
#define VELORIN_SCROLL_USAGE "  --runs N   scrolls (3)\n  --step PX  px scrolled a frame\n"

} // namespace velorin::bench
