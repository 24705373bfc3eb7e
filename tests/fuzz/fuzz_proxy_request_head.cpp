// Feeds arbitrary bytes to the proxy's request-head parser, which reads what any local process
// may send to the proxy's port, and to the parser of a server's answer head.
// fuzz-covers: src/cache/proxy_http.cpp
#include "cache/proxy_http.h"

#include <cstddef>
#include <cstdint>

using namespace velorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    HttpRequestHead request;
    qsizetype consumed = 0;
    if (parseRequestHead(bytes, request, consumed) == HeadParse::complete) {
        if (consumed < 0 || consumed > bytes.size())
            __builtin_trap();
        (void)request.header("Range");
        (void)forwardedRequestHeaders(request.headers);
        (void)requestsWholeBody(request.header("Range"));
        (void)resolveProxyTarget(QUrl(QStringLiteral("http://127.0.0.1:4533/")), request.target);
    }
    HttpResponseHead response;
    consumed = 0;
    if (parseResponseHead(bytes, response, consumed) == HeadParse::complete && (consumed < 0 || consumed > bytes.size()))
        __builtin_trap();
    return 0;
}
