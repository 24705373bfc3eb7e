/*
 * Maps each error kind to its default code and English message through a constant table indexed by
 * the enum's position, so table and enum must keep the same order.
 */
#include "server/errors/ms_exception_type.h"

namespace velorin {

namespace {

struct TypeTexts {
    const char* code;
    const char* message;
};

// In declaration order of MSExceptionType.
constexpr TypeTexts kTexts[] = {
    {"CU_0001", "Response parse error"},
    {"SU", "Server error"},
    {"CU_0002", "Invalid username or password"},
    {"SU_0001", "Unknown error"},
    {"CT_0003", "Missing parameter"},
    {"CU_0004", "Client version too low"},
    {"SU_0002", "Server version too low"},
    {"CU_0005", "Unsupported authentication method"},
    {"CU_0006", "Insufficient permissions"},
    {"SU_0003", "Trial expired"},
    {"CU_0007", "Please select the Plex server to connect"},
    {"SU_0004", "Not found"},
    {"CU_0008", "Two-factor authentication required"},
};
// Catches a kind added without a row, but not rows in the wrong order: swapping two still compiles
// and gives each kind the other's texts.
static_assert(std::size(kTexts) == enumCount<MSExceptionType>());

const TypeTexts& textsOf(MSExceptionType type)
{
    // A value cast from a number outside the enum reads the row of unknown ("SU_0001") and not
    // memory past the table.
    const int index = enumIndex(type);
    return kTexts[isValidEnumIndex<MSExceptionType>(index) ? index : enumIndex(MSExceptionType::unknown)];
}

} // namespace

QString msExceptionTypeName(MSExceptionType type) { return enumName(type); }
QString msExceptionDefaultCode(MSExceptionType type) { return QString::fromLatin1(textsOf(type).code); }
QString msExceptionMessage(MSExceptionType type) { return QString::fromLatin1(textsOf(type).message); }

} // namespace velorin
