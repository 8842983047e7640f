// A small synchronous HTTP client: one request with a form-encoded body, the
// whole reply body collected into a buffer the caller provides. Its only user
// is the update check, which calls it from one thread at a time.
//
// Like the rest of the update subsystem it is a module with process-wide
// settings and one last-error code, not an object. Requests go through
// libcurl; the proxy comes from the user's environment as libcurl reads it
// (http_proxy, https_proxy, no_proxy). https is accepted, with the
// certificate and host name checked.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace nx::update {

// The settings every request uses, as ResetHttpClient leaves them.
struct HttpClientSettings {
    std::string userAgent = "WinHTTP Client/1.0";
    int resolveTimeoutMs = 0;  // 0: none
    int connectTimeoutMs = 60000;
    int sendTimeoutMs = 30000;
    int receiveTimeoutMs = 30000;
};

// What a request that could not be sent leaves at the start of the reply
// buffer (no terminator is written).
inline constexpr std::string_view kNoLinkServer = "NO_LINK_SERVER";

// Last-error codes of our own (the others are libcurl's result codes).
inline constexpr int kHttpErrorEmptyUrl = 3;
inline constexpr int kHttpErrorBadMethod = 87;

// Ends a request that is waiting, from any thread: the request returns
// within a few milliseconds as a request that got no (further) reply. Once
// cancelled it stays cancelled; requests started with it return at once.
class HttpCancel {
public:
    void Cancel();
    bool Cancelled() const { return cancelled_.load(); }

private:
    friend class HttpTransfer;
    void Attach(void* multi);
    void Detach();

    std::atomic<bool> cancelled_{false};
    std::mutex lock_;
    void* multi_ = nullptr;  // the running transfer's multi handle
};

// Restores the settings above and clears the last error.
void ResetHttpClient();
HttpClientSettings CurrentHttpClientSettings();
// Tests shorten the time-outs.
void SetHttpClientSettings(const HttpClientSettings& settings);
int HttpLastError();

// The header block every request carries, as one text: content length, form
// content type, an empty line, the accept line (no blank after its colon).
std::string HttpHeaderBlock(size_t bodyLength);

// Sends one request. method: "GET" or "POST" in any case (sent in upper
// case); url: absolute; body: bodyLength bytes, also the "Content-Length".
// The reply body, whatever the status, is appended to reply from its start.
// Result: the number of reply bytes placed in reply; -1 when the request
// cannot be started (empty URL, unsupported method, no client), the buffer
// untouched; 0 with kNoLinkServer in the buffer when nothing could be sent;
// 0 with the buffer untouched when the request went out but no reply came
// (or the request was cancelled before one came).
//
// A reply longer than the buffer is cut at the buffer's end: the transfer
// stops there and the result is reply.size().
int PerformHttpRequest(std::string_view method, const std::string& url, const uint8_t* body,
                       size_t bodyLength, std::span<uint8_t> reply, HttpCancel* cancel = nullptr);

}  // namespace nx::update
