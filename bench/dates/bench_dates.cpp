// Date reading as a synchronisation and a database read do it: 100,000 texts of each shape the
// servers and the database write (UTC with a "Z", an offset, no zone, epoch seconds), read into
// local time. Prints min/median/max nanoseconds per value over several runs.
#include "kit/command_line.h"
#include "database/row_values.h"
#include "model/date_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace velorin;

namespace {

constexpr int kValues = 100000;
constexpr int kRuns = 9;

void report(const char* name, const std::function<qint64()>& run)
{
    std::vector<double> perValue;
    qint64 keep = 0;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        keep += run();
        perValue.push_back(double(timer.nsecsElapsed()) / kValues);
    }
    std::sort(perValue.begin(), perValue.end());
    std::printf("%-28s min %7.0f  median %7.0f  max %7.0f ns/value   (%lld)\n", name, perValue.front(),
                perValue[perValue.size() / 2], perValue.back(), keep);
}

} // namespace

constexpr const char* kUsage =
    "usage: bench_dates\n"
    "  Reads 100,000 date texts of each shape the servers and the database write into local time\n  and prints min/median/max nanoseconds per value.\n";

int main(int argc, char** argv)
{
    bench::CommandLine commandLine(kUsage);
    if (int code = 0; !commandLine.read(argc, argv, &code))
        return code;
    QCoreApplication app(argc, argv);
    // Instants spread over 2001-2023, so offsets before and after changes both occur.
    QStringList utc, offset, local, epoch;
    for (int i = 0; i < kValues; ++i) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1000000000LL + qint64(i) * 7213, Qt::UTC);
        utc << at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
        offset << at.addSecs(3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss+01:00"));
        local << at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        epoch << QString::number(at.toSecsSinceEpoch());
    }
    auto reading = [](const QStringList& texts) {
        return [&texts] {
            qint64 sum = 0;
            for (const QString& t : texts)
                if (const auto value = parseDateTimeOrNull(t))
                    sum += value->time().hour();
            return sum;
        };
    };
    report("utc text", reading(utc));
    report("offset text", reading(offset));
    report("zone-less text", reading(local));
    report("epoch seconds", [&] {
        qint64 sum = 0;
        for (const QString& t : epoch)
            if (const auto value = epochSecondsToDateTime(t))
                sum += value->time().hour();
        return sum;
    });
    report("database text round trip", [&] {
        qint64 sum = 0;
        for (const QString& t : utc)
            if (const auto value = parseDateTimeOrNull(t))
                sum += toDateText(*value).size();
        return sum;
    });
    return 0;
}
