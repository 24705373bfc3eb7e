/*
 * Supplies the platform's source of system colour schemes, here one whose read returns both
 * schemes empty.
 */
#include "app/theme/dynamic_color_source.h"

namespace velorin {

namespace {

class NoDynamicColors final : public DynamicColorSource {
public:
    SystemColorSchemes read() const override { return {}; }
};

} // namespace

std::unique_ptr<DynamicColorSource> DynamicColorSource::platform()
{
    return std::make_unique<NoDynamicColors>();
}

} // namespace velorin
