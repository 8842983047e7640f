/*
 * Turns product rows into update-service requests, turns the replies into list records, and drives
 * a whole check. RunUpdateCheck first adds a placeholder row to the sink for each product. Then,
 * for each row in order, it builds the app key, asks RequestUpdateInfo (which formats the body and
 * hands the reply to ParseUpdateReply), and fills the same index in the sink and in the result.
 * Versions travel as ints: IsHexadecimalRow reads and writes device rows in hexadecimal and the
 * application row in decimal.
 */
#include "update/UpdateCheck.h"

#include <json/json.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <sstream>
#include <vector>

#ifndef NXRB31_VERSION
// Without a build-supplied version the application reads as version 0; ProductRowsToCheck drops a
// row whose version is 0, so the application row is left out when this value is passed as
// appVersion.
#define NXRB31_VERSION "0"
#endif

namespace nx::update {

namespace {

// A member read as text: strings as they are, numbers and booleans in their
// usual form; objects, arrays and a missing member read as empty.
std::string MemberText(const Json::Value& root, const char* name) {
    if (!root.isObject()) return std::string();
    const Json::Value& v = root[name];
    if (v.isString() || v.isNumeric() || v.isBool()) return v.asString();
    return std::string();
}

// Integer members only: text such as "3", a number out of int range, or a missing member gives 0.
int MemberInt(const Json::Value& root, const char* name) {
    if (!root.isObject()) return 0;
    const Json::Value& v = root[name];
    if (v.isInt()) return v.asInt();
    if (v.isNumeric() && v.isConvertibleTo(Json::intValue)) return v.asInt();
    return 0;
}

// Leading digits of text in the base (none gives 0), held within int.
int LeadingNumber(const std::string& text, int base) {
    errno = 0;
    // strtoll stops at the first character that is not a digit of the base, so "0106 rc" in base
    // 16 reads 0x106 = 262. A value larger than int holds is clamped, so "99999999999" gives
    // INT_MAX.
    const long long value = std::strtoll(text.c_str(), nullptr, base);
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The reply as a JSON document (comments allowed); false when it does not
// parse. Nesting is limited so that no reply can exhaust the stack.
bool ParseReply(const char* text, Json::Value& root) {
    // The builder is made once on the first call and reused, and each parse takes a fresh reader
    // from it. With failIfExtra off, text after the first complete value is ignored instead of
    // failing the parse.
    static const Json::CharReaderBuilder builder = [] {
        Json::CharReaderBuilder b;
        b["collectComments"] = true;
        b["allowComments"] = true;
        b["strictRoot"] = false;
        b["failIfExtra"] = false;
        b["stackLimit"] = 200;
        return b;
    }();
    // Parse errors come back as false, and the catch turns an exception from the reader into false
    // as well.
    try {
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        return reader->parse(text, text + std::strlen(text), &root, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

// snprintf cuts output past 31 characters; an int printed with %d or %x fits.
std::string Format(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// Only the model code decides, compared without regard to case, so "nxapp" counts as the
// application too.
bool IsApplicationRow(const UpdateProductRow& row) {
    return ::strcasecmp(row.modelCode.c_str(), kApplicationModelCode) == 0;
}

// Dots are dropped before reading: "1.2.10" gives 1210, "2.0" gives 20, and text starting with a
// non-digit such as "V1.0" gives 0.
int VersionFromText(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c != '.') digits += c;
    return LeadingNumber(digits, 10);
}

int ReadInstalledAppVersion() { return VersionFromText(NXRB31_VERSION); }

std::string BuildAppKey(const UpdateProductRow& row) {
    // The mouse row with its table values gives "nxrb31_2_M31_FW_1".
    if (row.currentVersion == 0) return "NULL";
    return row.vendorWord + Format("_%d", row.kindNumber) + "_" + row.modelCode + "_" + row.typeCode +
           Format("_%d", row.secondNumber);
}

std::string UpdateRequestBody(const UpdateProductRow& row, const std::string& appKey) {
    // The base follows the row: a device at 0x0105 is sent as "version=105", and the application
    // at 105 is also sent as "version=105".
    return "app_key=" + appKey +
           Format(IsHexadecimalRow(row) ? "&version=%x" : "&version=%d", row.currentVersion);
}

std::string InstalledVersionText(const UpdateProductRow& row) {
    // %04x pads device versions to four hex digits (0x105 gives "V0105"); decimal application
    // versions get no padding.
    return Format(IsHexadecimalRow(row) ? "V%04x" : "V%d", row.currentVersion);
}

std::string InitialVersionText(const UpdateProductRow& row) {
    // For the application row this is the table's versionText, not the number it is checked with.
    return IsHexadecimalRow(row) ? InstalledVersionText(row) : row.versionText;
}

UpdateInfoRecord ParseUpdateReply(const UpdateProductRow& row, int result, const char* reply) {
    UpdateInfoRecord record;
    // The raw buffer becomes the name first. A reply that parses replaces it with its "name"
    // member, so only unparsable text keeps it, and RunUpdateCheck compares that text with
    // kNoLinkServer.
    if (result == 0) record.name = reply;

    Json::Value root;
    if (!ParseReply(reply, root)) return record;

    record.path = MemberText(root, "path");
    record.name = MemberText(root, "name");
    record.versionName = MemberText(root, "version_name");
    const std::string version = MemberText(root, "version");
    record.deviceId = MemberInt(root, "device_id");
    record.newVersionText = "V" + version;
    int latest = 0;
    if (IsHexadecimalRow(row)) {
        // A device at 0x0105 that gets "0106" reads 262 > 261 and needs an update, while "0105"
        // leaves it up to date. A missing version reads 0 and never exceeds a nonzero installed
        // version.
        latest = LeadingNumber(version, 16);
    } else {
        latest = LeadingNumber(version, 10);
        // Decimal rows show version_name instead of "V" plus the version.
        record.newVersionText = record.versionName;
    }
    record.installedText = InstalledVersionText(row);
    record.status = latest > row.currentVersion ? kRowNeedUpdate : kRowUpToDate;
    return record;
}

UpdateInfoRecord RequestUpdateInfo(const std::string& baseUrl, const UpdateProductRow& row,
                                   const std::string& appKey, HttpCancel* cancel) {
    if (baseUrl.empty()) {
        // No service configured: unreachable, and nothing goes on the network.
        UpdateInfoRecord record;
        record.name = std::string(kNoLinkServer);
        return record;
    }
    const std::string url = baseUrl + "updates";
    const std::string body = UpdateRequestBody(row, appKey);
    // The buffer is zero-filled, and the span given to the client leaves out the last byte, so the
    // text always ends in a zero.
    std::vector<uint8_t> reply(kUpdateReplyBufferSize, 0);
    ResetHttpClient();
    // The body's terminating zero is sent and counted in the content length.
    const int result =
        PerformHttpRequest("POST", url, reinterpret_cast<const uint8_t*>(body.c_str()), body.size() + 1,
                           std::span<uint8_t>(reply.data(), reply.size() - 1), cancel);
    return ParseUpdateReply(row, result, reinterpret_cast<const char*>(reply.data()));
}

std::vector<UpdateProductRow> ProductRowsToCheck(const std::function<int(uint16_t kind)>& versionOfKind,
                                                 int appVersion) {
    std::vector<UpdateProductRow> rows;
    // Each table row is copied, so kUpdateProducts keeps its zero versions. Without a
    // versionOfKind every device row gets 0 and is dropped.
    for (UpdateProductRow row : kUpdateProducts) {
        row.currentVersion = IsApplicationRow(row) ? appVersion : (versionOfKind ? versionOfKind(row.deviceKind) : 0);
        if (row.currentVersion != 0) rows.push_back(row);
    }
    return rows;
}

UpdateCheckResult RunUpdateCheck(const std::string& baseUrl, const std::vector<UpdateProductRow>& rows,
                                 UpdateCheckSink& sink, HttpCancel* cancel) {
    UpdateCheckResult result;
    sink.SetOverallStatus(kOverallChecking);
    // Placeholder rows go to the sink before any request, so index k means the same row for
    // AddUpdateRow, FillUpdateRow and result.rows.
    for (const UpdateProductRow& row : rows) {
        UpdateInfoRecord record;
        // The application row is named "AP" until its request returns; the fill step below then
        // gives it its display name.
        record.name = IsApplicationRow(row) ? "AP" : row.displayName;
        record.installedText = InitialVersionText(row);
        record.status = kRowUpToDate;
        sink.AddUpdateRow(record);
        result.rows.push_back(record);
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        const UpdateProductRow& row = rows[k];
        UpdateInfoRecord record = RequestUpdateInfo(baseUrl, row, BuildAppKey(row), cancel);
        // This is checked after the request returns. That request's answer is dropped, rows filled
        // so far stay filled, and neither EnableRows nor a final overall status is sent.
        if (cancel && cancel->Cancelled()) {
            result.cancelled = true;
            return result;
        }
        // A record matching the marker counts as a failure and loses its name, so the branch below
        // resets its texts and marks it unknown.
        const bool unreached = ::strcasecmp(record.name.c_str(), kNoLinkServer.data()) == 0;
        if (unreached) {
            ++result.failures;
            record.name.clear();
        }
        // An empty name also comes from a non-zero result with an unparsable reply, or from a
        // parsed reply without "name". Such rows are reset to up to date, whatever version they
        // reported.
        if (record.name.empty()) {
            record.installedText = InitialVersionText(row);
            record.newVersionText.clear();
            // The service could not be asked: never shown as up to date.
            record.status = unreached ? kRowUnknown : kRowUpToDate;
        }
        record.name = row.displayName;
        // An up-to-date row shows no new version.
        if (record.status == kRowUpToDate) record.newVersionText.clear();
        sink.FillUpdateRow(record, k);
        result.rows[k] = record;
    }
    std::vector<bool> enabled;
    bool any = false;
    for (const UpdateInfoRecord& record : result.rows) {
        // Rows with status 1 to 6 or 8 may be ticked; 0, 7 and 9 may not.
        const bool on = record.status != kRowUpToDate && record.status != kRowLess && record.status != kRowUnknown;
        enabled.push_back(on);
        any = any || on;
    }
    sink.EnableRows(enabled);
    // An update on any row wins over failures. With no rows at all, failures (0) equals the row
    // count (0), so an empty check reports no service.
    if (any)
        result.overall = kOverallHaveUpdate;
    else if (result.failures == int(rows.size()))
        result.overall = kOverallNoService;
    else
        result.overall = kOverallUpToDate;
    sink.SetOverallStatus(result.overall);
    return result;
}

}  // namespace nx::update
