/*
 * Runs the file transfers on one thread with a libcurl multi handle. add() queues a state under
 * the mutex and wakes the loop in run(), which sets up its curl handle in begin(), lets curl's
 * callbacks sort the body into the file or the held bytes, and settles the result in end().
 * Progress and endings go back as queued calls to deliver(), which finds the FileTransfer by id on
 * this object's own thread. Cancelling is a flag in the shared state that the loop looks at on
 * each turn.
 */
#include "player/downloads/file_transfer_thread.h"

#include "player/downloads/audio_reply_check.h"
#include "server/http/certificate_trust.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velorin {

namespace {

// Bytes the reader takes off the socket at once: at the loopback's speed every read and write
// costs more than its bytes, so they are few and large (1 MiB for each running transfer).
constexpr long kReadBytes = 1024 * 1024;
constexpr auto kProgressEvery = std::chrono::milliseconds(100);

CURLM* multiOf(void* multi) { return static_cast<CURLM*>(multi); }

} // namespace

// What only the download thread touches.
struct FileTransferState::Wire {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string url;
    std::string tlsHost;
    bool tlsHostIsAddress = false;
    char errorText[CURL_ERROR_SIZE] = {};
    int fd = -1;
    bool headSeen = false;
    long status = 0;
    QByteArray contentType;
    bool stopped = false;
    bool writeFailed = false;
    std::chrono::steady_clock::time_point lastProgress{};
    FileTransferThread* thread = nullptr;
    FileTransferState* state = nullptr;

    // The handle goes before the header list, because curl does not copy the list and refers to it
    // until cleanup. The descriptor is still open here only when end() has not taken it.
    ~Wire()
    {
        if (fd >= 0)
            ::close(fd);
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    // The flag makes end() report a failed write; curl itself knows only that its callback refused
    // the data.
    void failWrite(const QString& why)
    {
        writeFailed = true;
        state->result.error = state->request.path + QStringLiteral(": ") + why;
    }

    bool writeAll(const char* data, size_t size)
    {
        // Opened with the first bytes to be written, so an answer without a body ends with no file
        // made or emptied.
        if (fd < 0) {
            fd = ::open(QFile::encodeName(state->request.path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0) {
                failWrite(QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
        }
        // write() may take less than it was given: of 1000 bytes it may accept 400, and the next
        // round offers the other 600. A signal before any byte was taken only repeats the call.
        // Each accepted part is counted at once, so `written` is right even when a later part
        // fails.
        while (size > 0) {
            const ssize_t wrote = ::write(fd, data, size);
            if (wrote < 0) {
                if (errno == EINTR)
                    continue;
                failWrite(QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
            data += wrote;
            size -= size_t(wrote);
            state->written.fetch_add(wrote, std::memory_order_relaxed);
        }
        return true;
    }

    // One piece of the body; false stops the transfer.
    bool take(const char* data, size_t size)
    {
        FileTransferResult& result = state->result;
        // Status and type are read once, with the first body piece, when curl has the answer's
        // headers. A type that rules out audio settles the question before any byte is looked at.
        if (!headSeen) {
            headSeen = true;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            const char* type = nullptr;
            curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
            contentType = type ? QByteArray(type) : QByteArray();
            if (status == 200 && isNonAudioContentType(contentType))
                result.textual = true;
        }
        const auto hold = [&] {
            // Of a piece that goes past the limit only the part that fits is kept: with 60 KiB
            // held and 10 KiB coming, 4 KiB is added. Reaching the limit exactly ends the transfer
            // too.
            const qsizetype room = FileTransfer::kHeldBytes - result.held.size();
            result.held.append(data, qsizetype(std::min<size_t>(size, size_t(std::max<qsizetype>(room, 0)))));
            if (result.held.size() < FileTransfer::kHeldBytes)
                return true;
            // Set before the refusal, so that end() can tell this intended stop from a broken
            // transfer.
            stopped = true;
            return false;
        };
        // a refusal's words, for its message
        if (status != 200)
            return hold();
        // Once the start has shown that this is no text, later pieces skip the checks and go
        // straight to the file.
        if (result.textual == std::optional<bool>(false))
            return writeAll(data, size);
        if (!result.textual) {
            // blanks before the first telling byte are few: they wait in `held`
            result.held.append(data, qsizetype(size));
            result.textual = startsLikeTextDocument(result.held);
            if (!result.textual) {
                if (result.held.size() < FileTransfer::kHeldBytes)
                    return true;
                result.textual = true; // a body of blanks is no song either
            }
            if (result.textual == std::optional<bool>(false)) {
                // `held` already contains the current piece, so writing it alone puts both the
                // waiting blanks and `data` into the file, in order and without a repeat.
                const QByteArray first = std::exchange(result.held, QByteArray());
                return writeAll(first.constData(), size_t(first.size()));
            }
            // a text document: its start is kept for its message
            result.held.truncate(FileTransfer::kHeldBytes);
            stopped = result.held.size() >= FileTransfer::kHeldBytes;
            return !stopped;
        }
        return hold();
    }
};

// Defined here, where Wire is a complete type, because destroying the state destroys its wire.
FileTransferState::FileTransferState() = default;
FileTransferState::~FileTransferState() = default;

namespace {

// Returning less than `bytes` makes curl abort the transfer with a write error; the flags take()
// left tell end() the real reason.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* wire = static_cast<FileTransferState::Wire*>(user);
    const size_t bytes = size * count;
    wire->state->activity.fetch_add(1, std::memory_order_relaxed);
    if (!wire->take(data, bytes))
        return 0;
    const auto now = std::chrono::steady_clock::now();
    // The steps are counted from the last report: with pieces at 0, 40, 80 and 120 ms, those at 0
    // and 120 are reported. The bytes after the last report are covered by the finish.
    if (now - wire->lastProgress >= kProgressEvery) {
        wire->lastProgress = now;
        curl_off_t announced = -1;
        curl_easy_getinfo(wire->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        wire->state->announced.store(announced, std::memory_order_relaxed);
        // The id travels instead of the FileTransfer, which may be destroyed before the queued
        // call runs.
        QMetaObject::invokeMethod(wire->thread, [thread = wire->thread, id = wire->state->id] {
            thread->deliver(id, false);
        }, Qt::QueuedConnection);
    }
    return bytes;
}

// Header lines count as signs of life as well, so `activity` moves before the body starts. Any
// return value but the full size would abort the transfer.
size_t onHeader(char*, size_t size, size_t count, void* user)
{
    static_cast<FileTransferState::Wire*>(user)->state->activity.fetch_add(1, std::memory_order_relaxed);
    return size * count;
}

// curl calls this once the connection is established, TLS included, and just before it sends the
// request.
int onConnected(void* user, char*, char*, int, int)
{
    auto* wire = static_cast<FileTransferState::Wire*>(user);
    wire->state->connected.store(true);
    wire->state->activity.fetch_add(1, std::memory_order_relaxed);
    return CURL_PREREQFUNC_OK;
}

// The errors of one certificate check, as OpenSSL meets them.
struct ChainErrors {
    bool leaf = false;   // about the server's own certificate
    bool other = false;  // about any other certificate of the chain
};
// The verify callback has no argument for our data, so the check in progress leaves its record
// here. It points at a local variable of checkCertificate() and is set only around
// X509_verify_cert().
thread_local ChainErrors* tChainErrors = nullptr;

int noteChainError(int ok, X509_STORE_CTX* context)
{
    if (!ok && tChainErrors) {
        // Depth 0 is the server's own certificate; its issuers follow from 1 upwards.
        if (X509_STORE_CTX_get_error_depth(context) == 0)
            tChainErrors->leaf = true;
        else
            tChainErrors->other = true;
    }
    // go on: every error is seen, and the decision is taken below
    return 1;
}

// The SHA-256 digest as upper-case hex pairs joined by colons, in the form "0A:FF:...". Empty when
// there is no certificate or hashing fails.
QString sha256Of(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!certificate || X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex(':').toUpper());
}

// The server's certificate passes when an authority vouches for it and it names the host;
// failing that, only when the user pinned exactly this certificate for this address and every
// error is about that certificate itself, as the program's other connections decide.
int checkCertificate(X509_STORE_CTX* context, void* user)
{
    auto* wire = static_cast<FileTransferState::Wire*>(user);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context);
    // Addresses and names are matched against different entries of a certificate, so each needs
    // its own call. A mismatch is reported at depth 0 and thus counts as an error of the leaf.
    if (wire->tlsHostIsAddress)
        X509_VERIFY_PARAM_set1_ip_asc(param, wire->tlsHost.c_str());
    else
        X509_VERIFY_PARAM_set1_host(param, wire->tlsHost.c_str(), wire->tlsHost.size());
    ChainErrors errors;
    tChainErrors = &errors;
    X509_STORE_CTX_set_verify_cb(context, noteChainError);
    const int verified = X509_verify_cert(context);
    tChainErrors = nullptr;
    // The callback waves each error through, so a result of 1 alone proves nothing: the two flags
    // must be clear as well.
    if (verified == 1 && !errors.leaf && !errors.other)
        return 1;
    // A self-signed server certificate fails at depth 0 only, so its pin can count. An expired
    // intermediate sets `other`, and then not even a pinned leaf passes. A negative result means
    // that the verification itself could not be carried out.
    if (verified >= 0 && !errors.other
        && certificateTrust().trustsDigest(wire->state->request.url, sha256Of(X509_STORE_CTX_get0_cert(context)))) {
        // The errors waved through are still recorded in the context. OpenSSL hands that code on
        // as the connection's verify result, and curl refuses the peer unless it is X509_V_OK.
        X509_STORE_CTX_set_error(context, X509_V_OK);
        return 1;
    }
    // A refusal must carry an error code, or the connection would fail with a verify result that
    // says all was well.
    if (X509_STORE_CTX_get_error(context) == X509_V_OK)
        X509_STORE_CTX_set_error(context, X509_V_ERR_CERT_REJECTED);
    return 0;
}

// curl calls this after its own TLS set-up, so checkCertificate() takes the place of OpenSSL's
// whole chain verification. `user` is the wire, which has to live as long as the easy handle.
CURLcode prepareTls(CURL*, void* sslContext, void* user)
{
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), checkCertificate, user);
    return CURLE_OK;
}

// A header line as curl takes it: an empty value needs ";" (":" would remove the header).
std::string headerLine(const QByteArray& name, const QByteArray& value)
{
    // Line breaks become spaces, so a value cannot begin a second header line. "X-A" with "b\r\n"
    // gives "X-A: b", and with an empty value "X-A;".
    QByteArray line = name.trimmed();
    QByteArray clean = value;
    clean.replace('\r', ' ').replace('\n', ' ');
    line += clean.trimmed().isEmpty() ? QByteArray(";") : QByteArray(": ") + clean.trimmed();
    return line.toStdString();
}

// False means the transfer never joined the multi handle. The state then has no wire, or one that
// was not added, and the caller finishes it without removing it first.
bool begin(FileTransferState& state, FileTransferThread* thread, CURLM* multi)
{
    auto wire = std::make_unique<FileTransferState::Wire>();
    wire->thread = thread;
    wire->state = &state;
    wire->url = state.request.url.toString(QUrl::FullyEncoded).toStdString();
    wire->tlsHost = state.request.url.host(QUrl::FullyEncoded).toStdString();
    wire->tlsHostIsAddress = !QHostAddress(state.request.url.host()).isNull();
    wire->easy = curl_easy_init();
    if (!wire->easy)
        return false;
    CURL* e = wire->easy;
    bool hasAgent = false;
    for (const auto& [name, value] : state.request.headers) {
        hasAgent = hasAgent || name.compare("User-Agent", Qt::CaseInsensitive) == 0;
        wire->headers = curl_slist_append(wire->headers, headerLine(name, value).c_str());
    }
    curl_easy_setopt(e, CURLOPT_URL, wire->url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Signals concern the whole process, so curl must not use them for its time-outs on this
    // thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // as the program's other connections: no proxy from the environment
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    if (!hasAgent)
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Mozilla/5.0");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, wire->headers);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReadBytes);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, wire->errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, wire.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, wire.get());
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, onConnected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, wire.get());
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // the host is checked with the chain, where a pinned certificate may pass over it
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, prepareTls);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, wire.get());
    // Moving the pointer leaves the Wire at its address, so the raw pointers given to curl above
    // stay valid.
    state.wire = std::move(wire);
    return curl_multi_add_handle(multi, e) == CURLM_OK;
}

// Collects what curl knows, closes the file, picks the ending and frees the wire. The easy handle
// must be out of the multi handle by now, as freeing the wire cleans it up.
void end(FileTransferState& state, CURLcode code)
{
    FileTransferResult& result = state.result;
    FileTransferState::Wire* wire = state.wire.get();
    if (wire && wire->easy) {
        long status = 0;
        curl_easy_getinfo(wire->easy, CURLINFO_RESPONSE_CODE, &status);
        result.status = int(status);
        const char* type = nullptr;
        curl_easy_getinfo(wire->easy, CURLINFO_CONTENT_TYPE, &type);
        result.contentType = type ? QByteArray(type) : QByteArray();
        curl_off_t announced = -1;
        curl_easy_getinfo(wire->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        result.contentLength = announced;
        const char* redirect = nullptr;
        curl_easy_getinfo(wire->easy, CURLINFO_REDIRECT_URL, &redirect);
        if (redirect)
            result.redirect = QUrl::fromEncoded(QByteArray(redirect));
        // Some write errors show up only on close, so it comes before the ending is chosen and can
        // still turn it into writeFailed. The -1 left behind keeps the destructor from closing the
        // descriptor twice.
        if (wire->fd >= 0) {
            const int fd = std::exchange(wire->fd, -1);
            if (::close(fd) != 0 && !wire->writeFailed)
                wire->failWrite(QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    result.written = state.written.load();
    // The order decides. A cancel request wins even over a body that had just completed, and the
    // wire's flags come before curl's code, which for both is a mere write error.
    if (state.cancelRequested.load())
        result.end = FileTransferResult::End::cancelled;
    else if (!wire)
        result.end = FileTransferResult::End::broken;
    else if (wire->writeFailed)
        result.end = FileTransferResult::End::writeFailed;
    else if (wire->stopped)
        result.end = FileTransferResult::End::stopped;
    else if (code == CURLE_OK)
        result.end = FileTransferResult::End::complete;
    else {
        result.end = FileTransferResult::End::broken;
        result.error = QString::fromUtf8(wire->errorText[0] ? wire->errorText : curl_easy_strerror(code));
    }
    // Without a wire there is no error buffer to read, so the text comes from the code alone.
    if (result.end == FileTransferResult::End::broken && result.error.isEmpty())
        result.error = QString::fromUtf8(curl_easy_strerror(code));
    state.wire.reset();
    // Set last, when the result is complete and the wire is gone.
    state.done.store(true);
}

} // namespace

FileTransferThread& FileTransferThread::instance()
{
    static FileTransferThread* thread = [] {
        auto* made = new FileTransferThread();
        // the thread ends with the application object, before the libraries it uses unload
        qAddPostRoutine([] { instance().stop(); });
        return made;
    }();
    return *thread;
}

FileTransferThread::FileTransferThread()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_multi = curl_multi_init();
    m_thread = std::thread([this] { run(); });
}

FileTransferThread::~FileTransferThread()
{
    stop();
}

void FileTransferThread::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
    }
    curl_multi_wakeup(multiOf(m_multi));
    if (m_thread.joinable())
        m_thread.join();
}

void FileTransferThread::add(std::shared_ptr<FileTransferState> state, FileTransfer* handle)
{
    state->id = m_nextId++;
    m_handles.insert(state->id, handle);
    bool stopping = false;
    {
        std::lock_guard lock(m_mutex);
        stopping = m_stopping;
        if (!stopping)
            m_incoming.push_back(state);
    }
    if (stopping) {
        state->cancelRequested.store(true);
        end(*state, CURLE_ABORTED_BY_CALLBACK);
        QMetaObject::invokeMethod(this, [this, id = state->id] { deliver(id, true); }, Qt::QueuedConnection);
        return;
    }
    curl_multi_wakeup(multiOf(m_multi));
}

void FileTransferThread::cancel(const std::shared_ptr<FileTransferState>& state)
{
    state->cancelRequested.store(true);
    curl_multi_wakeup(multiOf(m_multi));
}

void FileTransferThread::forget(quint64 id)
{
    m_handles.remove(id);
}

void FileTransferThread::deliver(quint64 id, bool finished)
{
    QPointer<FileTransfer> handle = finished ? m_handles.take(id) : m_handles.value(id);
    if (!handle)
        return;
    if (finished)
        handle->markFinished();
    else
        emit handle->progressed();
}

void FileTransferThread::run()
{
    CURLM* multi = multiOf(m_multi);
    std::vector<std::shared_ptr<FileTransferState>> active;
    const auto finish = [this](const std::shared_ptr<FileTransferState>& state, CURLcode code) {
        end(*state, code);
        QMetaObject::invokeMethod(this, [this, id = state->id] { deliver(id, true); }, Qt::QueuedConnection);
    };
    const auto drop = [&](std::vector<std::shared_ptr<FileTransferState>>::iterator at, CURLcode code) {
        curl_multi_remove_handle(multi, (*at)->wire->easy);
        finish(*at, code);
        return active.erase(at);
    };
    for (;;) {
        std::vector<std::shared_ptr<FileTransferState>> incoming;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
            incoming.swap(m_incoming);
        }
        for (const auto& state : incoming) {
            if (begin(*state, this, multi))
                active.push_back(state);
            else
                finish(state, CURLE_FAILED_INIT);
        }
        for (auto at = active.begin(); at != active.end();)
            at = (*at)->cancelRequested.load() ? drop(at, CURLE_ABORTED_BY_CALLBACK) : at + 1;
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            const auto at = std::find_if(active.begin(), active.end(),
                                         [easy](const auto& s) { return s->wire && s->wire->easy == easy; });
            if (at != active.end())
                drop(at, code);
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto at = active.begin(); at != active.end();) {
        (*at)->cancelRequested.store(true);
        at = drop(at, CURLE_ABORTED_BY_CALLBACK);
    }
    {
        std::lock_guard lock(m_mutex);
        for (const auto& state : m_incoming) {
            state->cancelRequested.store(true);
            end(*state, CURLE_ABORTED_BY_CALLBACK);
        }
        m_incoming.clear();
    }
}

} // namespace velorin
