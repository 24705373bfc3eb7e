# Most of a translation unit's compile time goes to parsing the Qt and QCoro headers (a test's
# <QtTest> alone pulls in all of QtCore), so each layer parses them once into a precompiled
# header and every test program reuses one. Only outside headers go in: editing a project header
# must not rebuild everything, and each file still includes what it uses.
option(VELORIN_PRECOMPILED_HEADERS "Precompile the Qt, QCoro and standard headers" ON)

# What every layer sees (velorin_base links Qt Core, Network and QCoro).
set(VELORIN_PCH_CORE
  <algorithm> <chrono> <cmath> <exception> <functional> <map> <memory> <optional> <stdexcept>
  <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray>
  <QJsonDocument> <QJsonObject> <QJsonValue> <QList> <QMutex> <QObject> <QPointer>
  <QRandomGenerator> <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl>
  <QVariant> <QVariantList> <QVariantMap>
  <QHostAddress> <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest>
  <QCoro/QCoroTask>)
# Layers that see Qt Gui, Qml and Quick.
set(VELORIN_PCH_QUICK
  <QAbstractListModel> <QColor> <QGuiApplication> <QImage> <QQmlEngine> <QQuickItem>
  <QQuickWindow> <QtQml/qqmlregistration.h>)
# Test programs (they link every layer).
set(VELORIN_PCH_TESTS
  <QtTest> <QSignalSpy> <QTemporaryDir> <QProcess> <QEventLoop> <QElapsedTimer> <QTcpServer>
  <QTcpSocket> <QUrlQuery> <QCoro/QCoroSignal>)

# velorin_precompile(<target> <list variable>...): the target precompiles those headers.
function(velorin_precompile target)
  if(NOT VELORIN_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers)
  foreach(list IN LISTS ARGN)
    list(APPEND headers ${${list}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# velorin_reuse_precompiled(<target> <owner>): the target compiles with the owner's precompiled
# header. Both must be built with the same flags and definitions.
function(velorin_reuse_precompiled target owner)
  if(VELORIN_PRECOMPILED_HEADERS AND TARGET ${owner})
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()

# velorin_precompiled_owner(<target> LINK <library> [OPTIONS <flag>...] HEADERS <list variable>...):
# an object library that only builds a precompiled header, with the flags of a program that links
# <library> and compiles with <flag>s, for such programs to reuse.
function(velorin_precompiled_owner target)
  cmake_parse_arguments(P "" "LINK" "OPTIONS;HEADERS" ${ARGN})
  if(NOT VELORIN_PRECOMPILED_HEADERS OR TARGET ${target})
    return()
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// compiled only for its precompiled header\n")
  add_library(${target} OBJECT ${source})
  target_link_libraries(${target} PRIVATE ${P_LINK})
  target_compile_options(${target} PRIVATE ${P_OPTIONS})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  velorin_precompile(${target} ${P_HEADERS})
endfunction()
