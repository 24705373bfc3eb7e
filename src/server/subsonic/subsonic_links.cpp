/*
 * Keeps one set of hooks for the whole process, empty until installed. Installing replaces the
 * whole set, not single hooks.
 */
#include "server/subsonic/subsonic_links.h"

namespace velorin {

namespace {

SubsonicFamilyLinks& links()
{
    static SubsonicFamilyLinks installed;
    return installed;
}

} // namespace

void installSubsonicFamilyLinks(SubsonicFamilyLinks newLinks) { links() = std::move(newLinks); }

const SubsonicFamilyLinks& subsonicFamilyLinks() { return links(); }

} // namespace velorin
