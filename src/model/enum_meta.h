#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace velorin {

// Names of an enumeration and of its values, in declaration order (the index is the storage format).
template <typename E>
struct EnumMeta;

// Reading a stored index outside the declared range.
class EnumIndexError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

namespace detail {

constexpr std::size_t countEnumNames(std::string_view list)
{
    std::size_t n = 1;
    for (char c : list)
        if (c == ',')
            ++n;
    return n;
}

constexpr bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Splits the stringified value list; a trailing "_" marks a C++ keyword ("delete_" is "delete").
template <std::size_t N>
constexpr std::array<std::string_view, N> splitEnumNames(std::string_view list)
{
    std::array<std::string_view, N> out{};
    std::size_t index = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || list[i] == ',') {
            std::size_t b = start;
            std::size_t e = i;
            while (b < e && isBlank(list[b]))
                ++b;
            while (e > b && isBlank(list[e - 1]))
                --e;
            if (e > b && list[e - 1] == '_')
                --e;
            out[index++] = list.substr(b, e - b);
            start = i + 1;
        }
    }
    return out;
}

} // namespace detail

// Declares `enum class E` and its names from one value list, so the two never drift apart.
#define VELORIN_ENUM(E, ...)                                                                                     \
    enum class E { __VA_ARGS__ };                                                                                \
    template <>                                                                                                  \
    struct EnumMeta<E> {                                                                                         \
        static constexpr std::string_view name = #E;                                                             \
        static constexpr auto values =                                                                           \
            ::velorin::detail::splitEnumNames<::velorin::detail::countEnumNames(#__VA_ARGS__)>(#__VA_ARGS__);    \
    };

template <typename E>
constexpr int enumCount()
{
    return static_cast<int>(EnumMeta<E>::values.size());
}

template <typename E>
constexpr int enumIndex(E value)
{
    return static_cast<int>(value);
}

template <typename E>
constexpr bool isValidEnumIndex(qint64 index)
{
    return index >= 0 && index < enumCount<E>();
}

// Value of a stored index; throws EnumIndexError outside the declared range.
template <typename E>
E enumFromIndex(qint64 index)
{
    if (!isValidEnumIndex<E>(index))
        throw EnumIndexError(std::string("invalid index ") + std::to_string(index) + " for " +
                             std::string(EnumMeta<E>::name));
    return static_cast<E>(index);
}

// The value's name, e.g. "shuffle".
template <typename E>
QString enumName(E value)
{
    const int i = enumIndex(value);
    if (i < 0 || i >= enumCount<E>())
        return QString::number(i);
    const auto n = EnumMeta<E>::values[static_cast<std::size_t>(i)];
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

// The text form used in logs, e.g. "PlayMode.shuffle".
template <typename E>
QString enumText(E value)
{
    const auto n = EnumMeta<E>::name;
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size())) + u'.' + enumName(value);
}

template <typename E>
std::optional<E> enumFromName(QStringView name)
{
    for (int i = 0; i < enumCount<E>(); ++i) {
        const auto n = EnumMeta<E>::values[static_cast<std::size_t>(i)];
        if (name == QLatin1String(n.data(), static_cast<qsizetype>(n.size())))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <typename E>
concept MetaEnum = requires { EnumMeta<E>::values; };

} // namespace velorin
