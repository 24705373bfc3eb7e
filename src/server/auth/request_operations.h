#pragma once

#include "server/http/http_client.h"

#include <QCoro/QCoroTask>

namespace velorin {

// The four request operations every client sends through: each sets the method, the URL,
// the query (appended to the URL's own, in order) and the body, then sends on `client`.
// An empty `url` keeps the one the options already hold (a request from buildRequest).
QCoro::Task<HttpResponse> httpGet(HttpClient& client, QString url, QueryItems query = {},
                                  HttpRequestOptions options = {});
QCoro::Task<HttpResponse> httpPost(HttpClient& client, QString url, QueryItems query = {}, QByteArray body = {},
                                   HttpRequestOptions options = {});
QCoro::Task<HttpResponse> httpPut(HttpClient& client, QString url, QueryItems query = {}, QByteArray body = {},
                                  HttpRequestOptions options = {});
QCoro::Task<HttpResponse> httpDelete(HttpClient& client, QString url, QueryItems query = {},
                                     QByteArray body = {}, HttpRequestOptions options = {});

} // namespace velorin
