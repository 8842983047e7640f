/*
 * Runs one HTTP request synchronously through libcurl's multi interface, so a waiting request can
 * be woken and cancelled from another thread. PerformHttpRequest checks the URL and method, copies
 * the process-wide settings under their lock, then builds the header list and options. It hands
 * the easy handle to HttpTransfer::Run, which drives the handle in 100 ms polls and enforces the
 * send and receive time-outs itself. The reply streams into a ReplySink over the caller's buffer.
 * The body, header and progress callbacks refresh its lastActivity, and Run reads that time for
 * the time-outs. Failures are recorded in one atomic last-error code.
 */
#include "update/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace nx::update {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_settingsLock;
HttpClientSettings g_settings;
std::atomic<int> g_lastError{0};

// How often a waiting request looks at its time-outs.
constexpr int kPollMs = 100;

// curl_global_init must run before any handle is made and must not run concurrently; call_once
// runs it exactly once, whichever thread asks first.
void InitialiseLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The reply buffer as it fills. A reply longer than the buffer is cut at
// its end: the write stops the transfer there.
struct ReplySink {
    std::span<uint8_t> reply;
    size_t used = 0;
    Clock::time_point lastActivity = Clock::now();
};

// Copies no more than the space left. For a 10-byte buffer and a 25-byte chunk it takes 10 and
// returns 10, which libcurl treats as a write error and stops the transfer.
size_t WriteReply(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<ReplySink*>(user);
    const size_t bytes = size * count;
    const size_t take = std::min(bytes, sink->reply.size() - sink->used);
    if (take) std::memcpy(sink->reply.data() + sink->used, data, take);
    sink->used += take;
    sink->lastActivity = Clock::now();
    return take;  // fewer than given ends the transfer
}

// Header bytes count as activity for the receive time-out. Returning the full size lets every
// header pass.
size_t ReadHeader(char*, size_t size, size_t count, void* user) {
    static_cast<ReplySink*>(user)->lastActivity = Clock::now();
    return size * count;
}

struct Progress {
    curl_off_t up = 0, down = 0;
    ReplySink* sink = nullptr;
};

int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* p = static_cast<Progress*>(user);
    // The activity time moves only when a byte count changes, so the repeated callbacks of a
    // stalled transfer do not hold off the time-out.
    if (dlnow != p->down || ulnow != p->up) {
        p->down = dlnow;
        p->up = ulnow;
        p->sink->lastActivity = Clock::now();
    }
    return 0;
}

}  // namespace

void HttpCancel::Cancel() {
    // The flag is set before the wake-up, so the woken loop sees it at the top of its next pass.
    cancelled_.store(true);
    std::lock_guard<std::mutex> guard(lock_);
    // Taken under the lock that Detach also takes, so a wake-up never reaches a multi handle that
    // Run has already cleaned up.
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpCancel::Attach(void* multi) {
    std::lock_guard<std::mutex> guard(lock_);
    multi_ = multi;
}

void HttpCancel::Detach() {
    std::lock_guard<std::mutex> guard(lock_);
    multi_ = nullptr;
}

void ResetHttpClient() {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    g_settings = HttpClientSettings();
    g_lastError.store(0);
}

HttpClientSettings CurrentHttpClientSettings() {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    return g_settings;
}

void SetHttpClientSettings(const HttpClientSettings& settings) {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    g_settings = settings;
}

int HttpLastError() { return g_lastError.load(); }

std::string HttpHeaderBlock(size_t bodyLength) {
    return "Content-Length: " + std::to_string(bodyLength) +
           "\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           "\r\nAccept:application/prs.Zorat.v1+json\r\n";
}

// One transfer on a multi handle, so that HttpCancel can wake it.
class HttpTransfer {
public:
    HttpTransfer(CURL* easy, HttpCancel* cancel) : easy_(easy), cancel_(cancel) {}

    // The transfer's result code; cancelled tells whether it was ended by
    // the cancel object.
    CURLcode Run(ReplySink& sink, const HttpClientSettings& settings, size_t bodyLength,
                 const Progress& progress, bool& cancelled) {
        cancelled = false;
        CURLM* multi = curl_multi_init();
        if (!multi) return CURLE_OUT_OF_MEMORY;
        curl_multi_add_handle(multi, easy_);
        if (cancel_) cancel_->Attach(multi);

        CURLcode result = CURLE_OK;
        bool done = false;
        bool connected = false;
        while (!done) {
            // Checked before each perform, so a request started with an already-cancelled object
            // returns before any network work.
            if (cancel_ && cancel_->Cancelled()) {
                cancelled = true;
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) {
                    result = msg->data.result;
                    done = true;
                }
            }
            // When running reaches zero without a DONE message, result keeps its last value.
            if (done || running == 0) break;
            // Send and receive time-outs: no byte moved for that long once
            // the connection stands.
            if (!connected) {
                curl_off_t connectUs = 0;
                curl_easy_getinfo(easy_, CURLINFO_CONNECT_TIME_T, &connectUs);
                if (connectUs > 0) {
                    connected = true;
                    // The activity clock restarts at connection, so time spent resolving and
                    // connecting does not count against the send time-out.
                    sink.lastActivity = Clock::now();
                }
            } else {
                // progress is the same object OnProgress updates, so the upload count here is
                // live. With a 500-byte body and 200 bytes sent, the send limit applies; once all
                // 500 bytes are sent, the receive limit applies.
                const bool sending = progress.up < curl_off_t(bodyLength);
                const int limit = sending ? settings.sendTimeoutMs : settings.receiveTimeoutMs;
                if (limit > 0 && Clock::now() - sink.lastActivity > std::chrono::milliseconds(limit)) {
                    result = CURLE_OPERATION_TIMEDOUT;
                    break;
                }
            }
            // Waits at most kPollMs, or until Cancel wakes the handle, so time-outs are checked
            // about every 100 ms.
            curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
        }
        // Detached before the multi handle is freed, for the reason given at Cancel.
        if (cancel_) cancel_->Detach();
        curl_multi_remove_handle(multi, easy_);
        curl_multi_cleanup(multi);
        return result;
    }

private:
    CURL* easy_;
    HttpCancel* cancel_;
};

int PerformHttpRequest(std::string_view method, const std::string& url, const uint8_t* body,
                       size_t bodyLength, std::span<uint8_t> reply, HttpCancel* cancel) {
    if (url.empty()) {
        g_lastError.store(kHttpErrorEmptyUrl);
        return -1;
    }
    const char* verb = nullptr;
    if (EqualsNoCase(method, "GET"))
        verb = "GET";
    else if (EqualsNoCase(method, "POST"))
        verb = "POST";
    if (!verb) {
        g_lastError.store(kHttpErrorBadMethod);
        return -1;
    }
    InitialiseLibrary();
    CURL* easy = curl_easy_init();
    if (!easy) {
        g_lastError.store(CURLE_FAILED_INIT);
        return -1;
    }
    // A copy, so settings changed during the transfer do not affect it.
    const HttpClientSettings settings = CurrentHttpClientSettings();

    // The header block's lines. Its empty line is not sent: on the wire it
    // would end the header section, and the accept line and the body would
    // be read as a body of the wrong length. "Expect:" keeps libcurl from
    // adding a header of its own.
    curl_slist* headers = nullptr;
    const std::string block = HttpHeaderBlock(bodyLength);
    // Splits the block on CRLF and skips empty pieces. For a body of 12 bytes this gives
    // "Content-Length: 12", the content type and the accept line; the blank line and the end of
    // the block yield nothing.
    for (size_t start = 0; start < block.size();) {
        size_t end = block.find("\r\n", start);
        if (end == std::string::npos) end = block.size();
        if (end > start) headers = curl_slist_append(headers, block.substr(start, end - start).c_str());
        start = end + 2;
    }
    headers = curl_slist_append(headers, "Expect:");

    // With no body, the post fields point to an empty string with size 0, so libcurl never reads
    // from a null pointer.
    static const char kEmpty[] = "";
    ReplySink sink{reply};
    Progress progress;
    progress.sink = &sink;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals, which would disturb other threads of the process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // Setting post fields makes libcurl send the body; the custom request replaces only the verb
    // on the request line.
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bodyLength));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body && bodyLength ? reinterpret_cast<const char*>(body) : kEmpty);
    // libcurl has no time-out of its own for name resolution alone; the
    // connect time-out covers resolving and connecting.
    if (settings.connectTimeoutMs > 0)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteReply);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &progress);

    bool cancelled = false;
    HttpTransfer transfer(easy, cancel);
    const CURLcode code = transfer.Run(sink, settings, bodyLength, progress, cancelled);

    // Both values are read before the easy handle is cleaned up, since they live in it.
    long requestBytes = 0;
    curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);

    // A write error with the buffer exactly full is the intended cut of an over-long reply, so it
    // is not recorded as an error.
    const bool cut = code == CURLE_WRITE_ERROR && sink.used == reply.size();
    if (code != CURLE_OK && !cut) g_lastError.store(int(code));
    if (!cancelled && requestBytes == 0 && status == 0) {
        // Nothing went out: no connection, a bad URL, or no proxy.
        const size_t n = std::min(reply.size(), kNoLinkServer.size());
        std::memcpy(reply.data(), kNoLinkServer.data(), n);
        return 0;
    }
    return int(sink.used);
}

}  // namespace nx::update
